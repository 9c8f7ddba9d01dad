#include "Game.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Input.h>
#include <Tesk/Log.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Shader.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>

#include "Battle/Battle.h"
#include "BattleRenderer.h"
#include "Camera.h"
#include "DataFiles.h"
#include "EventLog.h"
#include "Font.h"
#include "Level.h"
#include "MeshObject.h"
#include "Options.h"
#include "Overlay.h"
#include "SceneProgram.h"
#include "Screenshot.h"
#include "TextRenderer.h"

using namespace Tesk;

DemoSession demoSession;

namespace {
const int WINDOW = 0;
const float BATTLE_SOUND_VOLUME = 0.3f;

void createProgram(FileReader& vertexReader, FileReader& fragmentReader) {
  game.structures[0] = new VertexStructure();
  game.structures[1] = new VertexStructure();
  addSceneLayouts(*game.structures[0], *game.structures[1]);
  SceneProgram scene = createSceneProgram(vertexReader, fragmentReader, game.structures);
  game.program = scene.program;
  game.texUnit = scene.texUnit;
  game.pLocation = scene.pLocation;
  game.vLocation = scene.vLocation;
  game.lightPosLocation = scene.lightPosLocation;
}
}  // namespace

void loadText() {
  FontStyle plain;
  game.font14 = Font::load("Data/Fonts/arial", plain, 14);
  game.font24 = Font::load("Data/Fonts/arial", plain, 24);
  game.font34 = Font::load("Data/Fonts/arial", plain, 34);
  game.font44 = Font::load("Data/Fonts/arial", plain, 44);
  game.textRenderer = new TextRenderer();
  game.textRenderer->setProjection(1024, 768);
  game.textRenderer->setFont(game.font44);
}

namespace {

bool playingDemo() { return demoSession.mode == DemoSession::Play || demoSession.mode == DemoSession::TimeDemo; }

}  // namespace

void checkWarOver() {
  const TankSystem& tanks = game.battle->tankSystem;
  if (!game.gameOver && tanks.deserted > 4) {
    game.gameOver = true;
    game.warDuration = game.battle->ticks / (double)TICKS_PER_SECOND;
  }
  if (game.gameOver && game.killed == 0) game.killed = tanks.destroyed;
}

namespace {

void finishDemo(const char* line, int status) {
  demoSession.finished = true;
  demoSession.exitStatus = status;
  std::fputs(line, status == 0 ? stdout : stderr);
  std::fflush(status == 0 ? stdout : stderr);
  System::stop();
}

// A played-back war whose digest after the tick differs from the demo's.
void outOfStep(int64_t tick) {
  char line[128];
  std::snprintf(line, sizeof line, "the demo went out of step at tick %lld\n", (long long)tick);
  finishDemo(line, 1);
}

// After the last tick of a demo played back: the final check and the closing line.
void endPlayback() {
  char line[256];
  const uint64_t digest = gameDigest();
  if (digest != demoSession.demo.finalDigest) {
    outOfStep(game.ticks);
    return;
  }
  if (demoSession.mode == DemoSession::TimeDemo) {
    const double seconds = System::monotonicTime() - demoSession.startedAt;
    std::snprintf(line, sizeof line, "%lld frames, %.2f seconds, %.1f frames per second\n",
                  (long long)demoSession.frames, seconds, seconds > 0 ? demoSession.frames / seconds : 0.0);
  } else {
    std::snprintf(line, sizeof line, "played %lld ticks in step, final digest %016llx\n", (long long)game.ticks,
                  (unsigned long long)digest);
  }
  finishDemo(line, 0);
}

}  // namespace

void frame() {
  SoundOutput::update();
  const double now = System::monotonicTime();
  float blend = 1.0f;
  if (demoSession.mode == DemoSession::TimeDemo) {
    // One tick a frame, as fast as frames are drawn.
    if (demoSession.frames == 0) demoSession.startedAt = now;
    ++demoSession.frames;
    tick();
  } else {
    const double seconds = game.lastFrameTime < 0 ? 0 : now - game.lastFrameTime;
    advanceClock(seconds);
    blend = tickBlend();
  }
  game.lastFrameTime = now;
  if (demoSession.finished) return;
  if (game.battle) playSoundCues(game.battle->sounds);
  drawFrame(gameSeconds(), blend);
  // After the first frame: the rest of the start-up.
  startUpBattle();
}

void playSoundCues(std::vector<SoundCue>& cues) {
  if (game.soundOn) {
    for (const SoundCue& cue : cues) {
      const bool shot = cue.kind == SoundCue::Shot;
      Sound*& sound = shot ? game.shotSound : game.explosionSound;
      if (sound == nullptr) sound = new Sound(shot ? "Data/Sounds/Shot.wav" : "Data/Sounds/Explosion.wav");
      sound->setVolume(BATTLE_SOUND_VOLUME);
      Mixer::play(sound, cue.pitch);
    }
  }
  cues.clear();
}

void advanceClock(double seconds) {
  // A frame's time is taken from the monotonic clock, so it is never
  // negative; a stall longer than MAX_CATCH_UP is caught up only that far.
  if (!(seconds > 0)) seconds = 0;
  if (seconds > MAX_CATCH_UP) seconds = MAX_CATCH_UP;
  game.clockNanoseconds += (int64_t)std::llround(seconds * 1e9);
  // Whole ticks by integer arithmetic: no rounding drift, however long the run.
  const int64_t due = game.clockNanoseconds * TICKS_PER_SECOND / 1000000000LL;
  while (game.ticks < due && !demoSession.finished) tick();
}

float tickBlend() {
  const int64_t remainder = game.clockNanoseconds * TICKS_PER_SECOND % 1000000000LL;
  return (float)(remainder / 1e9);
}

void tick() {
  const int64_t n = game.ticks + 1;  // the tick being taken, counted from 1
  const DemoTick* recorded = nullptr;
  if (playingDemo()) {
    if (n > (int64_t)demoSession.demo.ticks.size()) {
      endPlayback();
      return;
    }
    recorded = &demoSession.demo.ticks[n - 1];
    for (uint32_t i = 0; i < recorded->actionCount; ++i)
      applyAction(demoSession.demo.actions[recorded->firstAction + i]);
  }

  game.previousCameraPosition = game.cameraPosition;
  game.previousZoom = game.zoom;
  if (game.introTicks < INTRO_TICKS) {
    // The intro: the camera rises; a pause holds it.
    if (!game.paused) {
      ++game.introTicks;
      game.zoom = introZoom(game.introTicks);
    }
    if (game.battle) game.battle->rememberPoses();
  } else {
    moveCamera();
    if (game.battle) {
      if (!game.paused) {
        stepBattle(TICK_SECONDS);
        checkWarOver();
      } else {
        // Nothing moves: drawn between two ticks, everything stands still.
        game.battle->rememberPoses();
      }
    }
  }
  ++game.ticks;

  if (recorded != nullptr) {
    // The camera as it was recorded, whatever the pointer does now.
    game.cameraPosition.x = recorded->cameraX;
    game.cameraPosition.z = recorded->cameraZ;
    game.zoom = recorded->zoom;
    if (recorded->hasDigest && recorded->digest != gameDigest()) {
      outOfStep(n);
      return;
    }
    if (n == (int64_t)demoSession.demo.ticks.size()) endPlayback();
  } else if (demoSession.mode == DemoSession::Record) {
    demoSession.writer.tick(game.cameraPosition.x, game.cameraPosition.z, game.zoom);
    if (n % DIGEST_INTERVAL_TICKS == 0) demoSession.writer.digest(gameDigest());
  }
}

double gameSeconds() {
  if (game.introTicks < INTRO_TICKS) return game.introTicks / (double)TICKS_PER_SECOND;
  const int64_t battleTicks = game.battle ? game.battle->ticks : 0;
  return INTRO_SECONDS + battleTicks / (double)TICKS_PER_SECOND;
}

void togglePause() { game.paused = !game.paused; }

void startNewWar(int seed) {
  log(Info, "Random seed %d", seed);
  // The terrain and its stones stay; the battle starts afresh from the seed.
  Random::restart(seed);
  newBattle(game.heightField);
  game.gameOver = false;
  game.warDuration = 0;
  game.killed = 0;
  game.paused = false;
  skipIntro();
}

void centreCamera() {
  // The point the camera looks at on the ground lies (1 - zoom) times its
  // height ahead of it towards +z.
  const float height = 10.0f * (1.0f - game.zoom) + 150.0f * game.zoom;
  game.cameraPosition.x = 0;
  game.cameraPosition.z = -height * (1.0f - game.zoom);
}

void stepBattle(float dt) {
  if (game.battle) game.battle->step(dt);
}

uint64_t gameDigest() {
  Digest d;
  d.add(game.battle ? game.battle->digest() : (uint64_t)0);
  d.add(game.ticks);
  d.add(game.introTicks);
  d.add(game.paused);
  d.add(game.gameOver);
  return d.value;
}

const char* gameVersion() { return BRASTEL_VERSION; }

void drawFrame(double elapsed, float blend) {
  // The window as it is now: it may have been resized or made full screen.
  const int width = System::windowWidth(WINDOW), height = System::windowHeight(WINDOW);
  if (width > 0 && height > 0 && (width != game.viewWidth || height != game.viewHeight)) {
    game.viewWidth = width;
    game.viewHeight = height;
    Graphics::changeResolution(width, height);
  }
  Graphics::begin(WINDOW);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  game.program->set();
  Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
  Graphics::setRenderState(BlendingState, true);
  Graphics::setRenderState(DepthTest, true);

  poseCamera(blend);
  Graphics::setMatrix(game.pLocation, game.projection);
  Graphics::setMatrix(game.vLocation, game.view);
  Graphics::setFloat3(game.lightPosLocation, 100, 100, 100);

  setLevelView(game.projection, game.view, System::windowHeight(WINDOW));
  renderLevel(game.texUnit);
  if (game.battleRenderer && game.battle) game.battleRenderer->render(*game.battle, blend, game.texUnit, game.view);

  drawOverlay(elapsed);

  if (game.screenshotWanted) {
    // Read before the swap, while the back buffer still holds this frame.
    game.screenshotWanted = false;
    saveScreenshot(System::windowWidth(WINDOW), System::windowHeight(WINDOW), timeOfDay());
  }

  Graphics::end(WINDOW);
  Graphics::swapBuffers(WINDOW);
}

void applyAction(const PlayerAction& action) {
  TankSystem* tanks = game.battle ? &game.battle->tankSystem : nullptr;
  switch (action.kind) {
    case PlayerAction::Hover:
      if (tanks) tanks->hover(action.origin, action.direction);
      break;
    case PlayerAction::Select:
      if (tanks) tanks->select(action.origin, action.direction);
      break;
    case PlayerAction::Command:
      if (tanks) tanks->command(action.origin, action.direction);
      break;
    case PlayerAction::ControlOn:
      logEvent("CONTROLL");
      // Holding A adds clicked tanks to the selection.
      if (tanks) tanks->setControlMode(true);
      break;
    case PlayerAction::ControlOff:
      if (tanks) tanks->setControlMode(false);
      break;
    case PlayerAction::Pause: togglePause(); break;
    case PlayerAction::SkipIntro: skipIntro(); break;
    case PlayerAction::NewWar: startNewWar(action.seed); break;
  }
  if (demoSession.mode == DemoSession::Record) demoSession.writer.action(action);
}

namespace {

// The player's own input: acted on unless a demo plays, whose recorded
// actions stand in for it.
void act(PlayerAction::Kind kind) {
  if (playingDemo()) return;
  applyAction(PlayerAction{kind, vec3(), vec3()});
}
void actAlongPointer(PlayerAction::Kind kind) {
  if (playingDemo()) return;
  applyAction(PlayerAction{kind, game.eye, pointerDirection()});
}

}  // namespace

void keyDown(int key, int character) {
  switch (key) {
    case KeyA: act(PlayerAction::ControlOn); break;
    case KeyP: act(PlayerAction::Pause); break;
    case KeyReturn:
      // A new war once the last one is over, from a seed of the clock.
      if (game.gameOver && !playingDemo()) {
        applyAction(PlayerAction{PlayerAction::NewWar, vec3(), vec3(),
                                 clockSeed(System::time())});
      }
      break;
    case KeyHome:
      if (!playingDemo()) centreCamera();
      break;
    case KeyM: Mixer::setMuted(!Mixer::isMuted()); break;
    case KeyF1: game.helpShown = !game.helpShown; break;
    case KeyF11: System::setFullscreen(WINDOW, !System::isFullscreen(WINDOW)); break;
    case KeyF12: game.screenshotWanted = true; break;
    case KeyLeft: game.leftKey = true; break;
    case KeyUp: game.upKey = true; break;
    case KeyRight: game.rightKey = true; break;
    case KeyDown: game.downKey = true; break;
    default: break;
  }
}

void keyUp(int key, int character) {
  switch (key) {
    case KeyA: act(PlayerAction::ControlOff); break;
    case KeyLeft: game.leftKey = false; break;
    case KeyUp: game.upKey = false; break;
    case KeyRight: game.rightKey = false; break;
    case KeyDown: game.downKey = false; break;
    default: break;
  }
}

vec3 pointerDirection() { return normalize(unproject((float)game.mouseX, (float)game.mouseY) - game.eye); }

void mouseMove(int window, int x, int y, int dx, int dy) {
  game.mouseX = x;
  game.mouseY = y;
  // The tank under the pointer is marked.
  actAlongPointer(PlayerAction::Hover);
}

void mousePress(int window, int button, int x, int y) {
  // A click acts where it happens, also when no motion event has told the
  // game where the pointer is (right after the window appears, or after the
  // pointer was moved only once).
  game.mouseX = x;
  game.mouseY = y;
  if (button == 0) {
    if (game.introTicks < INTRO_TICKS) act(PlayerAction::SkipIntro);
    actAlongPointer(PlayerAction::Select);
  } else if (button == 1) {
    actAlongPointer(PlayerAction::Command);
  }
}

void mouseRelease(int window, int button, int x, int y) {}

void mouseScroll(int window, int delta) {
  if (playingDemo()) return;
  scrollCamera(delta);
}

bool parseSeed(const char* text, int* seed) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  *seed = (int)value;
  return true;
}

int clockSeed(double now) { return (int)((long long)(now * 100) % 2147483647LL); }

int chooseSeed(double now) {
  const char* text = std::getenv("BRASTEL_SEED");
  int seed = 0;
  if (gameOptions.seedGiven) {
    seed = gameOptions.seed;
  } else if (text == nullptr) {
    seed = clockSeed(now);
  } else if (!parseSeed(text, &seed)) {
    error("BRASTEL_SEED must be a whole number between %d and %d, not \"%s\".", INT_MIN, INT_MAX, text);
  }
  log(Info, "Random seed %d", seed);
  return seed;
}

// What the intro's first frame does not show -- the tanks' and shells'
// meshes and the battle's renderer -- is made after that frame has been
// presented, so that the window shows the game sooner. The battle needs them
// drawn only when the intro ends.
void startUpBattle() {
  if (game.battleRenderer) return;
  game.projectileMesh =
      new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", game.structures, 1, 1.0f);
  game.particleTexture = new Texture("Data/Textures/particle.png", true);
  game.tankTopMesh =
      new MeshObject("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", game.structures, MAX_TANKS, 8.0f);
  game.tankBottomMesh = new MeshObject("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", game.structures,
                                       MAX_TANKS, 10.0f);
  game.flagMesh = new MeshObject("Data/Meshes/flag.obj", "Data/Textures/flag.png", game.structures, MAX_TANKS, 2.0f);
  game.battleRenderer = new BattleRenderer(game.structures, game.tankBottomMesh, game.tankTopMesh, game.flagMesh,
                                           game.projectileMesh, game.particleTexture);
}

Battle* newBattle(HeightField* ground) {
  delete game.battle;
  game.battle = new Battle(ground);
  return game.battle;
}

void startUp() {
  startUpIntro();
  startUpBattle();
}

void createLevel(VertexStructure** structures, int texUnit, int seed, MeshObject** stones, HeightField** heightField) {
  *stones = new MeshObject("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, STONE_COUNT, 1.0f);
  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareLess);
  Graphics::setTextureAddressing(texUnit, U, Repeat);
  Graphics::setTextureAddressing(texUnit, V, Repeat);
  Random::init(seed);
  initLevel(structures, *stones, STONE_COUNT, heightField, TERRAIN_SIZE);
}

void startUpIntro() {
  // The seed is chosen first, so that a bad BRASTEL_SEED ends the program
  // before any window or sound thread exists; it is applied in its place. A
  // demo played back brings its own.
  const int seed = playingDemo() ? demoSession.demo.seed : chooseSeed(System::time());
  if (playingDemo()) log(Info, "Random seed %d", seed);
  if (demoSession.mode == DemoSession::Record &&
      !demoSession.writer.open(demoSession.path.c_str(), gameVersion(), seed)) {
    std::fprintf(stderr, "Cannot record the demo \"%s\": %s.\n", demoSession.path.c_str(), std::strerror(errno));
    std::exit(1);
  }
  // The terrain's maps are decoded and its grids built meanwhile; initLevel
  // takes them in its place.
  prepareLevel(TERRAIN_SIZE);
  // The sound server's connection is made meanwhile too; SoundOutput::start
  // takes it (or reports why there is none) in its place.
  if (!gameOptions.mute) SoundOutput::prepare();

  System::setName("Brastel!");
  initDisplays();
  WindowOptions options;
  options.title = "Brastel!";
  options.width = gameOptions.width;
  options.height = gameOptions.height;
  options.x = 100;
  options.y = 0;
  options.targetDisplay = -1;
  options.mode = 0;
  options.depthBufferBits = 16;
  options.stencilBufferBits = 8;
  options.fullscreen = gameOptions.fullscreen;
  options.className = "Brastel";  // the desktop entry's StartupWMClass
  options.instanceName = "brastel";
  WindowIcons icons;
  loadWindowIcons(&icons);
  options.icons = icons.icons;
  options.iconCount = icons.count;
  System::createWindow(options);
  // One frame per vertical blank where the driver offers it; BRASTEL_VSYNC=0
  // (for measuring) and a time demo draw as fast as they can.
  const char* vsync = std::getenv("BRASTEL_VSYNC");
  const bool noVsync = (vsync != nullptr && std::strcmp(vsync, "0") == 0) || demoSession.mode == DemoSession::TimeDemo;
  System::setSwapInterval(WINDOW, noVsync ? 0 : 1);

  // Muted, the mixer still takes the sounds, but nothing plays them.
  Mixer::init();
  SoundOutput::failureAdvice = "Start the game with --mute to play without sound.";
  if (!gameOptions.mute) {
    SoundOutput::start();
    game.soundOn = true;
  }

  FileReader vertexReader("shader.vert");
  FileReader fragmentReader("shader.frag");
  createProgram(vertexReader, fragmentReader);

  game.cameraPosition = vec3(0, 0.5f, 0);
  game.zoom = 0.5f;

  createLevel(game.structures, game.texUnit, seed, &game.stones, &game.heightField);
  newBattle(game.heightField);

  loadText();

  // The music plays for the whole war: at its end it starts again. The war
  // theme (a minute, 11 MiB of samples) is read from the disk as it plays.
  char problem[Sound::PROBLEM_SIZE];
  game.music = SoundStream::openWav("Data/Sounds/WarTheme.wav", true, problem);
  if (game.music == nullptr) error("%s", problem);
  Mixer::play(game.music);

  vertexReader.close();
  fragmentReader.close();
  System::setCallback(frame);
  // The intro starts from the ground.
  game.zoom = game.previousZoom = introZoom(0);

  Keyboard::the()->keyDown = keyDown;
  Keyboard::the()->keyUp = keyUp;
  Mouse::the()->move = mouseMove;
  Mouse::the()->press = mousePress;
  Mouse::the()->release = mouseRelease;
  Mouse::the()->scroll = mouseScroll;
}

int runGame() {
  startUpIntro();
  System::start();
  if (demoSession.mode == DemoSession::Record) {
    const uint64_t digest = gameDigest();
    if (!demoSession.writer.finish(game.ticks, digest)) {
      std::fprintf(stderr, "Could not write the demo \"%s\" whole.\n", demoSession.path.c_str());
      return 1;
    }
    std::printf("recorded %lld ticks to %s, final digest %016llx\n", (long long)game.ticks,
                demoSession.path.c_str(), (unsigned long long)digest);
  }
  return demoSession.exitStatus;
}
