#include "Game/Notices.h"

#include "Session/Session.h"

using namespace Tesk;

namespace {
// Several selected tanks ordered to the same tank, or to the same ground
// (each at its own height), show one mark.
const float SAME_MARK = 3.0f;
}  // namespace

void showNotice(Notices& notices, const std::string& text, double seconds) {
  notices.text = text;
  notices.textShownAt = -1;
  notices.textSeconds = seconds;
}

void markOrder(Notices& notices, const vec3& position, bool attack) {
  // A mark shown a while ago belongs to an earlier order.
  if (notices.markersShownAt >= 0) notices.markers.clear();
  notices.markersShownAt = -1;
  for (const Notices::Marker& m : notices.markers) {
    const vec3 d = m.position - position;
    if (m.attack == attack && d.x * d.x + d.z * d.z < SAME_MARK * SAME_MARK) return;
  }
  notices.markers.push_back(Notices::Marker{position, attack});
}

void markOrderEvent(const BattleEvent& event, void* notices) {
  markOrder(*static_cast<Notices*>(notices), event.position, event.kind == BattleEvent::OrderAttack);
}

void sayDesertion(const BattleEvent& event, void* notices) {
  showNotice(*static_cast<Notices*>(notices), desertionLine(event.side, event.deserters));
}

void ageNotices(Notices& notices, double now) {
  if (!notices.text.empty()) {
    if (notices.textShownAt < 0) notices.textShownAt = now;
    if (now - notices.textShownAt >= notices.textSeconds) notices.text.clear();
  }
  if (!notices.markers.empty()) {
    if (notices.markersShownAt < 0) notices.markersShownAt = now;
    if (now - notices.markersShownAt >= NOTICE_SECONDS) notices.markers.clear();
  }
}
