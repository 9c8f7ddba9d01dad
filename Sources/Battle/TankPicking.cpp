// The player's hand: a ray from the camera picks a tank, marks it under the
// pointer, selects it on a left click and gives the selection its orders on
// a right click.
#include <algorithm>
#include <cmath>

#include "Battle/TankSystem.h"

using namespace Tesk;

void TankSystem::setControlMode(bool on) { controlMode = on; }

Tank* TankSystem::pick(vec3 origin, vec3 direction) {
  // The first tank in list order whose sphere the ray meets, not the
  // nearest: exploding and deserted tanks can be picked too.
  for (Tank* tank : tanks) {
    if (tank == nullptr) continue;
    const vec3 l = tank->collider.center - origin;
    const float r = tank->collider.radius;
    const float m = dot(l, direction);
    const float q = dot(l, l) - m * m;
    // Written so that a ray with a NaN in it misses every tank.
    if (!(q <= r * r)) continue;
    const float h = sqrtf(r * r - q);
    // A sphere wholly behind the origin is missed; one around the origin
    // (m - h < 0 < m + h) is hit.
    if (m - h < 0 && m + h < 0) continue;
    return tank;
  }
  return nullptr;
}

void TankSystem::hover(vec3 origin, vec3 direction) { hovered = pick(origin, direction); }

void TankSystem::select(vec3 origin, vec3 direction) {
  Tank* picked = pick(origin, direction);
  const bool selectable = picked != nullptr && !picked->deserted;
  if (controlMode) {
    // Adding: a tank clicked twice is listed twice and takes every order twice.
    if (selectable) {
      picked->selected = true;
      selection.push_back(picked);
    }
    return;
  }
  for (Tank* tank : selection)
    if (tank != nullptr) tank->selected = false;
  selection.clear();
  if (selectable) {
    picked->selected = true;
    selection.push_back(picked);
  }
}

void TankSystem::command(vec3 origin, vec3 direction) {
  Tank* picked = pick(origin, direction);
  for (Tank* tank : selection) {
    if (tank == nullptr || tank->deserted) continue;
    if (picked != nullptr) {
      // Friends that have not deserted, the tank itself included, are left alone.
      if (picked->side != tank->side || picked->deserted) {
        tank->attack(picked);
        if (events != nullptr) events->push_back(BattleEvent{BattleEvent::OrderAttack, picked->position});
      }
      continue;
    }
    // The point where the ray reaches this tank's own height. A ray that
    // never gets there (parallel to the ground, or pointing away from that
    // height) gives no order rather than a point at infinity or behind the eye.
    if (direction.y == 0) continue;
    const float t = (tank->position.y - origin.y) / direction.y;
    if (!(t >= 0) || !std::isfinite(t)) continue;
    const vec3 point = origin + direction * t;
    tank->moveTo(point);
    // Reported as clicked; moveTo keeps the waypoint on the map.
    if (events != nullptr) events->push_back(BattleEvent{BattleEvent::OrderMove, point});
  }
}

bool insideBox(const ScreenBox& box, vec3 point) {
  const vec3 l = point - box.origin;
  vec3 middle(0, 0, 0);
  for (const vec3& corner : box.corners) middle = middle + corner;
  if (!(dot(l, middle) > 0)) return false;
  for (int i = 0; i < 4; ++i) {
    // Each side's plane through the eye; its normal turned towards the
    // box's middle, so that the corners may go round either way.
    vec3 normal = cross(box.corners[i], box.corners[(i + 1) % 4]);
    const float towardsMiddle = dot(normal, middle);
    if (!(towardsMiddle != 0)) return false;  // no area, or not a number
    if (towardsMiddle < 0) normal = normal * -1.0f;
    if (dot(normal, l) < 0) return false;
  }
  return true;
}

namespace {
// A tank a box or a double click takes: on the field, drawn, and not deserted.
bool boxSelectable(const Tank* tank, const std::vector<Explosion*>& explosions, size_t i) {
  return tank != nullptr && explosions[i] == nullptr && tank->health > 0 && !tank->deserted;
}
}  // namespace

void TankSystem::takeSelection(const Tank* const* chosen, int count) {
  if (!controlMode) {
    for (Tank* tank : selection)
      if (tank != nullptr) tank->selected = false;
    selection.clear();
  }
  for (int k = 0; k < count; ++k) {
    Tank* tank = const_cast<Tank*>(chosen[k]);
    if (std::find(selection.begin(), selection.end(), tank) != selection.end()) continue;
    tank->selected = true;
    selection.push_back(tank);
  }
}

void TankSystem::selectInBox(const ScreenBox& box) {
  const Tank* chosen[MAX_TANKS];
  int count = 0;
  for (size_t i = 0; i < tanks.size() && count < MAX_TANKS; ++i)
    if (boxSelectable(tanks[i], explosions, i) && insideBox(box, tanks[i]->collider.center)) chosen[count++] = tanks[i];
  takeSelection(chosen, count);
}

void TankSystem::selectSide(vec3 origin, vec3 direction, const ScreenBox& view) {
  const Tank* picked = pick(origin, direction);
  if (picked == nullptr || picked->deserted) return;
  const Tank* chosen[MAX_TANKS];
  int count = 0;
  for (size_t i = 0; i < tanks.size() && count < MAX_TANKS; ++i) {
    const Tank* tank = tanks[i];
    if (tank == nullptr || tank->side != picked->side) continue;
    // The tank clicked on is taken as a click takes it, in view or not.
    if (tank == picked || (boxSelectable(tank, explosions, i) && insideBox(view, tank->collider.center)))
      chosen[count++] = tank;
  }
  takeSelection(chosen, count);
}

void TankSystem::keepGroup(int group) {
  if (group <= 0 || group >= GROUP_COUNT) return;
  std::vector<Tank*>& kept = groups[group];
  kept.clear();
  for (Tank* tank : selection)
    if (tank != nullptr && std::find(kept.begin(), kept.end(), tank) == kept.end()) kept.push_back(tank);
}

void TankSystem::recallGroup(int group) {
  if (group <= 0 || group >= GROUP_COUNT) return;
  std::vector<Tank*>& kept = groups[group];
  // Deserting is for good: a deserter leaves its group.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [](const Tank* t) { return t->deserted; }), kept.end());
  if (kept.empty()) return;
  takeSelection(kept.data(), (int)kept.size());
}
