/*
 * Turns the run's state into what the overlay draws: overlayModel copies the session and input
 * into a fresh model, addNotices adds to it, and drawOverlay passes it on with the fonts and
 * window size.
 */
#include "Game/Hud.h"

#include "Battle/Battle.h"
#include "Game/Assets.h"
#include "Game/Notices.h"
#include "Session/Camera.h"
#include "Session/Session.h"

using namespace Tesk;

OverlayModel overlayModel(const Session& session, const Input& input, double elapsed) {
  OverlayModel model;
  model.intro = elapsed < INTRO_SECONDS;
  // Each time is cut to whole seconds before subtracting: with an 8 second intro, 75.9 gives 67.
  // During the intro the result is negative.
  model.warSeconds = (int)elapsed - (int)INTRO_SECONDS;
  if (session.battle) {
    model.destroyed = session.battle->tankSystem.destroyed;
    model.deserted = session.battle->tankSystem.deserted;
  }
  model.gameOver = session.gameOver;
  model.warDuration = session.warDuration;
  model.killed = session.killed;
  model.recordLine = session.recordLine.c_str();
  model.newWarOffered = !playingDemo(session.demo);
  model.endLine = session.endLine.c_str();
  model.paused = session.paused;
  model.helpShown = session.helpShown || (input.replayHelpShown && playingDemo(session.demo));
  model.replay = playingDemo(session.demo);
  model.dragging = input.dragging && !playingDemo(session.demo);
  model.boxX0 = (float)input.pressX;
  model.boxY0 = (float)input.pressY;
  model.boxX1 = (float)input.mouseX;
  model.boxY1 = (float)input.mouseY;
  return model;
}

void addNotices(OverlayModel& model, const Notices& notices, const View& view) {
  model.notice = notices.text.c_str();
  for (const Notices::Marker& m : notices.markers) {
    if (model.markCount == OverlayModel::MAX_MARKS) break;
    const vec4 clip = view.projection * (view.view * vec4(m.position.x, m.position.y, m.position.z, 1));
    // At or behind the eye w is not positive, and dividing by it would fail or mirror the point.
    if (clip.w <= 0) continue;
    // The range -1 to 1 becomes pixels: 0.5 in a 1024 wide window gives 768. A point off to the
    // side is kept, with coordinates outside the window.
    const float x = (clip.x / clip.w + 1) / 2 * view.viewWidth;
    // Clip y grows upwards but window y downwards, hence the 1 minus.
    const float y = (1 - clip.y / clip.w) / 2 * view.viewHeight;
    model.marks[model.markCount++] = OverlayModel::Mark{x, y, m.attack};
  }
}

// Only pointers are copied, so the assets must outlive the result.
OverlayText overlayText(const Assets& assets) {
  OverlayText text;
  text.renderer = assets.textRenderer;
  text.font14 = assets.font14;
  text.font24 = assets.font24;
  text.font34 = assets.font34;
  text.font44 = assets.font44;
  return text;
}

void drawOverlay(const Assets& assets, const View& view, const OverlayModel& model) {
  drawOverlay(overlayText(assets), view.viewWidth, view.viewHeight, model);
}
