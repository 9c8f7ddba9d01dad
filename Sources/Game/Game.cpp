#include "Game/Game.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Graphics.h>
#include <Tesk/Input.h>
#include <Tesk/RenderTarget.h>
#include <Tesk/System.h>

#include "Battle/Battle.h"
#include "Draw/BattleRenderer.h"
#include "Draw/Screenshot.h"
#include "Draw/TerrainRenderer.h"
#include "Game/Hud.h"
#include "Game/PlayerInput.h"
#include "Game/ScreenshotFiles.h"
#include "Game/Signals.h"
#include "Game/StartUp.h"
#include "Session/WarRecording.h"

using namespace Tesk;

namespace {
const int WINDOW = 0;
// How long a frame sleeps, waiting for the window system, while the window
// is iconified: the loop wakes ten times a second to look again.
const double ICONIFIED_WAIT_SECONDS = 0.1;
// How often the heap that is free is handed back to the system.
const double HEAP_HAND_BACK_SECONDS = 5.0;

// The driver allocates and frees megabytes a frame, which the C library
// keeps to hand out again: megabytes of it lie free between frames. Every
// few seconds the free pages are handed back (half a millisecond here), so
// that the game holds about what it uses.
void handBackFreeHeap(Game& game, double now) {
  if (game.heapHandedBackAt >= 0 && now - game.heapHandedBackAt < HEAP_HAND_BACK_SECONDS) return;
  game.heapHandedBackAt = now;
  malloc_trim(0);
}
}  // namespace

void frame(void* running) {
  // A signal to end: the loop stops as for Escape.
  if (endingSignal() != 0) {
    System::stop();
    return;
  }
  Game& game = *static_cast<Game*>(running);
  Session& session = game.session;
  // What the writer thread did since the last frame: what it has to say
  // (a file that could not be written) is shown in this one.
  collectWrites(game.writes);
  SoundOutput::update();
  if (System::isIconified(WINDOW)) {
    // Nothing can be seen: the war waits, nothing is drawn, and the loop
    // sleeps until the window system has news. The time away is not caught
    // up once the window is back: its first frame feeds the clock nothing.
    session.lastFrameTime = -1;
    const double waitFrom = System::monotonicTime();
    System::waitForEvents(ICONIFIED_WAIT_SECONDS);
    // A time demo's rate is of the frames it drew in the time it spent
    // drawing them: the time away moves its start on by as much.
    if (session.demo.mode == DemoSession::TimeDemo && session.demo.frames > 0)
      session.demo.startedAt += System::monotonicTime() - waitFrom;
    return;
  }
  // The pointer scrolls at an edge only while it is over the window and the
  // window has the keyboard: left through an edge, it scrolls nothing.
  game.input.pointerInWindow = System::pointerInWindow(WINDOW);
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
  // A war that ended in these ticks goes into the player's record, and its
  // demo ends a few seconds later; the writer thread writes them.
  keepWar(session, game.folders, game.writes);
  if (session.demo.finished) {
    // The demo has said its last line: the run ends as for Escape.
    System::stop();
    return;
  }
  ageNotices(game.notices, now);
  drawFrame(game, gameSeconds(session), blend);
  // After the first frame: the rest of the start-up.
  startUpBattle(game);
  handBackFreeHeap(game, now);
}

namespace {

bool sameMatrix(const mat4& a, const mat4& b) { return memcmp(&a, &b, sizeof(mat4)) == 0; }

// A target of the window's size, made when missing or anew when the
// window's size changed (the old one goes in the context it was made in).
void sizeTarget(RenderTarget*& target, const View& view, bool antialiasing) {
  if (target != nullptr && target->width == view.viewWidth && target->height == view.viewHeight) return;
  Graphics::begin(WINDOW);
  delete target;
  target = new RenderTarget(view.viewWidth, view.viewHeight, 24, antialiasing, Target32Bit, 8, WINDOW);
}

// Whether this frame's ground is kept: when the camera, the window and the
// ground are those of the last frame, it is drawn over the kept picture,
// or, when none is kept yet, draws its ground to keep it.
void chooseStillGround(Assets& assets, const View& view) {
  assets.keepingGround = assets.groundRestored = false;
  Assets::GroundKey key;
  key.projection = view.projection;
  key.view = view.view;
  key.width = view.viewWidth;
  key.height = view.viewHeight;
  key.revision = assets.level.revision;
  const Assets::GroundKey& last = assets.lastGround;
  const bool still = sameMatrix(key.projection, last.projection) && sameMatrix(key.view, last.view) &&
                     key.width == last.width && key.height == last.height && key.revision == last.revision;
  assets.lastGround = key;
  if (!still || !assets.keepStillGround || assets.multisampled) {
    assets.groundKept = false;
    return;
  }
  sizeTarget(assets.groundPicture, view, false);
  if (assets.groundKept)
    assets.groundRestored = true;
  else
    assets.keepingGround = true;
}

}  // namespace

void beginSceneFrame(Assets& assets, View& view, float blend) {
  poseCamera(view, blend);
  if (assets.multisampled) sizeTarget(assets.sceneTarget, view, true);
  chooseStillGround(assets, view);
  beginScene(assets.scene, view.projection, view.view, assets.multisampled ? assets.sceneTarget : nullptr,
             assets.groundRestored ? assets.groundPicture : nullptr);
}

void drawGround(Assets& assets) {
  if (assets.groundRestored) return;
  renderLevel(assets.level, assets.scene.texUnit);
  if (!assets.keepingGround) return;
  assets.groundKept = Graphics::copyWindowToRenderTarget(assets.groundPicture);
  // A driver that cannot copy the window's picture draws every frame whole.
  if (!assets.groundKept) assets.keepStillGround = false;
}

void endScene(Assets& assets) {
  if (assets.multisampled && assets.sceneTarget != nullptr) Graphics::resolveRenderTarget(assets.sceneTarget);
}

void drawScene(Game& game, float blend) {
  Assets& assets = game.assets;
  View& view = game.view;
  Session& session = game.session;
  // The stones of a new war, once, from its first frame: before the scene
  // begins, which looks whether the ground is the last frame's.
  showWarStones(assets.level, session.stones, session.stonesPlaced);
  beginSceneFrame(assets, view, blend);
  drawSceneContents(game, blend);
}

void drawSceneContents(Game& game, float blend) {
  Assets& assets = game.assets;
  View& view = game.view;
  Session& session = game.session;
  setLevelView(assets.level, view.projection, view.view, System::windowHeight(WINDOW));
  if (assets.battleRenderer) assets.battleRenderer->setCamera(view.projection, System::windowHeight(WINDOW));
  drawGround(assets);
  if (assets.battleRenderer && session.battle)
    assets.battleRenderer->render(*session.battle, blend, assets.scene.texUnit, view.view);
  endScene(assets);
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
  noteWindowSize(game.settings, game.notices, game.writes, width, height, System::isFullscreen(WINDOW),
                 System::monotonicTime());
  drawScene(game, blend);

  OverlayModel overlay = overlayModel(session, game.input, elapsed);
  addNotices(overlay, game.notices, view);
  drawOverlay(assets, view, overlay);

  if (game.input.screenshotWanted) {
    // Read before the swap, while the back buffer still holds this frame;
    // encoded and written on the writer thread.
    game.input.screenshotWanted = false;
    keepScreenshot(game.writes, game.notices, game.folders,
                   readFramePixels(System::windowWidth(WINDOW), System::windowHeight(WINDOW)), timeOfDay());
  }

  Graphics::end(WINDOW);
  Graphics::swapBuffers(WINDOW);
}

namespace {

// The end of a run, as the player left it or as a signal or a lost X
// server ended it: the demo being recorded is finished up to the last tick
// and every write given is done. The status the run ends with.
int keepWhatTheRunKeeps(Game& game) {
  DemoSession& demo = game.session.demo;
  int status = demo.exitStatus;
  if (demo.mode == DemoSession::TimeDemo && !demo.finished) reportPartialTimeDemo(demo, game.session.ticks);
  if (demo.warDemos) {
    // The war so far, its aftermath included, is the last war's demo.
    finishWarDemo(game.session, game.writes);
  } else if (demo.mode == DemoSession::Record) {
    if (!finishRunDemo(game.session, game.writes)) {
      std::fprintf(stderr, "Could not write the demo %s; nothing was kept.\n", demo.writer.error.c_str());
      status = 1;
    } else {
      std::printf("recorded %lld ticks to %s, final digest %016llx\n", (long long)game.session.ticks,
                  demo.path.c_str(), (unsigned long long)recordedDigest(game.session));
      if (demo.writer.replaced) std::printf("It replaces the earlier demo of that name.\n");
    }
  }
  stopWriterThread(game.writes);
  std::fflush(stdout);
  return status;
}

// The X server is gone: the run is kept as at its end, then the engine
// ends the process with its line and status 1.
void keepAtConnectionLoss(void* game) { keepWhatTheRunKeeps(*static_cast<Game*>(game)); }

}  // namespace

int runGame(Game& game) {
  startUpIntro(game);
  // From the first frame on, the player's files are written on a thread of
  // the game's, the demo's bytes among them.
  startWriterThread(game.writes);
  game.session.demo.writer.thread = &game.writes;
  System::setConnectionLostCallback(keepAtConnectionLoss, &game);
  // The callbacks act on this game: the engine hands it to them.
  System::setCallback(frame, &game);
  Keyboard& keyboard = *Keyboard::the();
  keyboard.user = &game;
  keyboard.keyDownFor = keyDown;
  keyboard.keyUpFor = keyUp;
  Mouse& mouse = *Mouse::the();
  mouse.user = &game;
  mouse.moveFor = mouseMove;
  mouse.pressFor = mousePress;
  mouse.releaseFor = mouseRelease;
  mouse.scrollFor = mouseScroll;
  System::start();
  // The loop is over: nothing calls into this game any more.
  System::setCallback(nullptr);
  keyboard = Keyboard();
  mouse.user = nullptr;
  mouse.moveFor = nullptr;
  mouse.pressFor = nullptr;
  mouse.releaseFor = nullptr;
  mouse.scrollFor = nullptr;
  saveWaitingSize(game.settings, game.notices, game.writes);
  const int status = keepWhatTheRunKeeps(game);
  System::setConnectionLostCallback(nullptr, nullptr);
  game.session.demo.writer.thread = nullptr;
  return status;
}
