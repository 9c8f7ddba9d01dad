#include "Game.h"

#include <cstdio>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Graphics.h>
#include <Tesk/Input.h>
#include <Tesk/System.h>

#include "Battle/Battle.h"
#include "BattleRenderer.h"
#include "Level.h"
#include "Overlay.h"
#include "PlayerInput.h"
#include "Screenshot.h"
#include "StartUp.h"

using namespace Tesk;

namespace {
const int WINDOW = 0;
}  // namespace

void frame() {
  if (runningGame == nullptr) return;
  Game& game = *runningGame;
  Session& session = game.session;
  SoundOutput::update();
  const double now = System::monotonicTime();
  float blend = 1.0f;
  if (session.demo.mode == DemoSession::TimeDemo) {
    // One tick a frame, as fast as frames are drawn.
    if (session.demo.frames == 0) session.demo.startedAt = now;
    ++session.demo.frames;
    tick(session, game.view, game.input);
  } else {
    const double seconds = session.lastFrameTime < 0 ? 0 : now - session.lastFrameTime;
    advanceClock(session, game.view, game.input, seconds);
    blend = tickBlend(session);
  }
  session.lastFrameTime = now;
  if (session.demo.finished) return;
  ageNotices(game.notices, now);
  drawFrame(game, gameSeconds(session), blend);
  // After the first frame: the rest of the start-up.
  startUpBattle(game);
}

void beginSceneFrame(const Assets& assets, View& view, float blend) {
  poseCamera(view, blend);
  beginScene(assets.scene, view.projection, view.view);
}

void drawFrame(Game& game, double elapsed, float blend) {
  Assets& assets = game.assets;
  View& view = game.view;
  Session& session = game.session;
  // The window as it is now: it may have been resized or made full screen.
  const int width = System::windowWidth(WINDOW), height = System::windowHeight(WINDOW);
  if (width > 0 && height > 0 && (width != view.viewWidth || height != view.viewHeight)) {
    view.viewWidth = width;
    view.viewHeight = height;
    Graphics::changeResolution(width, height);
  }
  // A size the player gave the window is kept once it has stood a moment.
  noteWindowSize(game.settings, game.notices, width, height, System::isFullscreen(WINDOW),
                 System::monotonicTime());
  beginSceneFrame(assets, view, blend);

  setLevelView(view.projection, view.view, System::windowHeight(WINDOW));
  renderLevel(assets.scene.texUnit);
  if (assets.battleRenderer && session.battle)
    assets.battleRenderer->render(*session.battle, blend, assets.scene.texUnit, view.view);

  OverlayModel overlay = overlayModel(session, game.input, elapsed);
  addNotices(overlay, game.notices, view);
  drawOverlay(assets, view, overlay);

  if (game.input.screenshotWanted) {
    // Read before the swap, while the back buffer still holds this frame.
    game.input.screenshotWanted = false;
    std::string message;
    const std::string saved =
        saveScreenshot(System::windowWidth(WINDOW), System::windowHeight(WINDOW), timeOfDay(), &message);
    showNotice(game.notices, saved.empty() ? message : "Screenshot saved");
  }

  Graphics::end(WINDOW);
  Graphics::swapBuffers(WINDOW);
}

int runGame(Game& game) {
  startUpIntro(game);
  // The callbacks act on this game.
  runningGame = &game;
  System::setCallback(frame);
  // A button's release does nothing, so none is registered for it.
  Keyboard::the()->keyDown = keyDown;
  Keyboard::the()->keyUp = keyUp;
  Mouse::the()->move = mouseMove;
  Mouse::the()->press = mousePress;
  Mouse::the()->scroll = mouseScroll;
  System::start();
  saveWaitingSize(game.settings, game.notices);
  DemoSession& demo = game.session.demo;
  if (demo.mode == DemoSession::Record) {
    const uint64_t digest = gameDigest(game.session);
    if (!demo.writer.finish(game.session.ticks, digest)) {
      std::fprintf(stderr, "Could not write the demo %s; nothing was kept.\n", demo.writer.error.c_str());
      return 1;
    }
    std::printf("recorded %lld ticks to %s, final digest %016llx\n", (long long)game.session.ticks,
                demo.path.c_str(), (unsigned long long)digest);
    if (demo.writer.replaced) std::printf("It replaces the earlier demo of that name.\n");
  }
  return demo.exitStatus;
}
