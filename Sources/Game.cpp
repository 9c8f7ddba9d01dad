#include "Game.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundLoader.h>
#include <Tesk/Audio/SoundOutput.h>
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

#include "Camera.h"
#include "DataFiles.h"
#include "Engine/PhysicsWorld.h"
#include "EventLog.h"
#include "Font.h"
#include "Level.h"
#include "MeshObject.h"
#include "Options.h"
#include "Overlay.h"
#include "ParticleRenderer.h"
#include "Projectiles.h"
#include "Screenshot.h"
#include "TankSystem.h"
#include "TextRenderer.h"

using namespace Tesk;

PhysicsWorld physicsWorld;

namespace {
const int WINDOW = 0;
const int STONE_COUNT = 64;
const float LEVEL_SIZE = 300.0f;
const int MAX_TANKS = 20;
const int MAX_PROJECTILES = 1000;
// An expired shell farther than this from its target still counts as a hit.
const float PROJECTILE_DISTANCE_THRESHOLD = 20.0f;
const float SPAWN_INTERVAL = 3.0f;  // seconds between pairs of tanks

// The war theme (a minute, 12 MB) loads on a thread of its own while the rest of
// the start-up runs; the start-up takes it where it plays it.
SoundLoad musicLoad;

void createProgram(FileReader& vertexReader, FileReader& fragmentReader) {
  Shader* vertexShader = new Shader(vertexReader.readAll(), vertexReader.size(), VertexShader);
  Shader* fragmentShader = new Shader(fragmentReader.readAll(), fragmentReader.size(), FragmentShader);

  VertexStructure* vertices = new VertexStructure();
  vertices->add("pos", Float3);
  vertices->add("tex", Float2);
  vertices->add("nor", Float3);
  VertexStructure* instances = new VertexStructure();
  instances->add("M", Float4x4);
  instances->add("N", Float4x4);
  instances->add("tint", Float4);
  game.structures[0] = vertices;
  game.structures[1] = instances;

  game.program = new Program();
  game.program->setVertexShader(vertexShader);
  game.program->setFragmentShader(fragmentShader);
  game.program->link(game.structures, 2);
  game.texUnit = game.program->getTextureUnit("tex");
  game.pLocation = game.program->getConstantLocation("P");
  game.vLocation = game.program->getConstantLocation("V");
  game.lightPosLocation = game.program->getConstantLocation("lightPos");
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

void frame() {
  double elapsed = elapsedAt(System::time());
  double previous = game.lastTime;
  game.lastTime = elapsed;

  SoundOutput::update();

  // The camera moves during a pause too; the battle does not.
  controlCamera(elapsed);
  if (elapsed >= INTRO_SECONDS && !game.paused) stepBattle((float)(elapsed - previous));
  drawFrame(elapsed);
  // After the first frame: the rest of the start-up.
  startUpBattle();
}

double elapsedAt(double now) { return (game.paused ? game.pausedAt : now) - game.startTime; }

void togglePause(double now) {
  if (!game.paused) {
    game.paused = true;
    game.pausedAt = now;
    return;
  }
  // The clock moves on by the length of the pause, as the intro skip moves
  // it, so that the war's time leaves the pause out and the next step is short.
  game.startTime += now - game.pausedAt;
  game.paused = false;
}

void stepBattle(float dt) {
  // The shells first: the world then integrates them once more and reports
  // their contacts.
  if (game.projectiles) game.projectiles->update(dt);
  physicsWorld.Update(dt);
  // The tanks last: they read the hits and damage of this step's contacts.
  if (game.tankSystem) game.tankSystem->update(dt);
}

void drawFrame(double elapsed) {
  Graphics::begin(WINDOW);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  game.program->set();
  Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
  Graphics::setRenderState(BlendingState, true);
  Graphics::setRenderState(DepthTest, true);

  poseCamera();
  Graphics::setMatrix(game.pLocation, game.projection);
  Graphics::setMatrix(game.vLocation, game.view);
  Graphics::setFloat3(game.lightPosLocation, 100, 100, 100);

  setLevelView(game.projection, game.view, System::windowHeight(WINDOW));
  renderLevel(game.texUnit);
  if (game.tankSystem) game.tankSystem->render(game.texUnit, game.view);
  if (game.projectiles) game.projectiles->render(game.vLocation, game.texUnit, game.view);
  if (game.particleRenderer) game.particleRenderer->render(game.texUnit, game.view, game.vLocation);

  drawOverlay(elapsed);

  if (game.screenshotWanted) {
    // Read before the swap, while the back buffer still holds this frame.
    game.screenshotWanted = false;
    saveScreenshot(System::windowWidth(WINDOW), System::windowHeight(WINDOW), timeOfDay());
  }

  Graphics::end(WINDOW);
  Graphics::swapBuffers(WINDOW);
}

void keyDown(int key, int character) {
  switch (key) {
    case KeyA:
      logEvent("CONTROLL");
      // Holding A adds clicked tanks to the selection.
      if (game.tankSystem) game.tankSystem->setControlMode(true);
      break;
    case KeyP: togglePause(System::time()); break;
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
    case KeyA:
      if (game.tankSystem) game.tankSystem->setControlMode(false);
      break;
    case KeyLeft: game.leftKey = false; break;
    case KeyUp: game.upKey = false; break;
    case KeyRight: game.rightKey = false; break;
    case KeyDown: game.downKey = false; break;
    default: break;
  }
}

vec3 pointerDirection() {
  return normalize(unproject((float)game.mouseX, (float)game.mouseY) - game.cameraPosition);
}

void mouseMove(int window, int x, int y, int dx, int dy) {
  // The picture is the 1024 x 768 screen stretched over the window: the
  // pointer is taken back to that screen.
  game.mouseX = x * 1024 / gameOptions.width;
  game.mouseY = y * 768 / gameOptions.height;
  // The tank under the pointer is marked.
  if (game.tankSystem) game.tankSystem->hover(game.cameraPosition, pointerDirection());
}

void mousePress(int window, int button, int x, int y) {
  // The ray comes from the last pointer position the motion events left, not
  // from the press event's own coordinates.
  if (button == 0) {
    if (elapsedAt(System::time()) < INTRO_SECONDS) skipIntro(game.paused ? game.pausedAt : System::time());
    if (game.tankSystem) game.tankSystem->select(game.cameraPosition, pointerDirection());
  } else if (button == 1) {
    if (game.tankSystem) game.tankSystem->command(game.cameraPosition, pointerDirection());
  }
}

void mouseRelease(int window, int button, int x, int y) {}

void mouseScroll(int window, int delta) { scrollCamera(delta); }

bool parseSeed(const char* text, int* seed) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  *seed = (int)value;
  return true;
}

int chooseSeed(double now) {
  const char* text = std::getenv("BRASTEL_SEED");
  int seed = 0;
  if (gameOptions.seedGiven) {
    seed = gameOptions.seed;
  } else if (text == nullptr) {
    seed = (int)((long long)(now * 100) % 2147483647LL);
  } else if (!parseSeed(text, &seed)) {
    error("BRASTEL_SEED must be a whole number between %d and %d, not \"%s\".", INT_MIN, INT_MAX, text);
  }
  log(Info, "Random seed %d", seed);
  return seed;
}

// What the intro's first frame does not show -- the tanks' meshes, the tank
// system, the shells with their smoke, the explosions' renderer -- is made
// after that frame has been presented, so that the window shows the game
// sooner. The battle needs them only when the intro ends.
void startUpBattle() {
  if (game.tankSystem) return;
  game.projectileMesh =
      new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", game.structures, 1, 1.0f);
  game.particleTexture = new Texture("Data/Textures/particle.png", true);
  game.particleRenderer = new ParticleRenderer(game.structures);
  game.projectiles = new Projectiles(MAX_PROJECTILES, PROJECTILE_DISTANCE_THRESHOLD, game.particleTexture,
                                     game.projectileMesh, game.structures, &physicsWorld);
  game.tankTopMesh =
      new MeshObject("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", game.structures, MAX_TANKS, 8.0f);
  game.tankBottomMesh = new MeshObject("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", game.structures,
                                       MAX_TANKS, 10.0f);
  game.flagMesh = new MeshObject("Data/Meshes/flag.obj", "Data/Textures/flag.png", game.structures, MAX_TANKS, 2.0f);
  game.tankSystem = new TankSystem(&physicsWorld, game.particleRenderer, game.tankBottomMesh, game.tankTopMesh,
                                   game.flagMesh, vec3(-100, 6, -100), vec3(-100, 6, 100), vec3(100, 6, -100),
                                   vec3(100, 6, 100), SPAWN_INTERVAL, game.projectiles, game.structures,
                                   game.heightField);
}

void startUp() {
  startUpIntro();
  startUpBattle();
}

void startUpIntro() {
  // The seed is chosen first, so that a bad BRASTEL_SEED ends the program
  // before any window or sound thread exists; it is applied in its place.
  const int seed = chooseSeed(System::time());
  startLoading(musicLoad, "Data/Sounds/WarTheme.wav");
  // The terrain's maps are decoded and its grids built meanwhile; initLevel
  // takes them in its place.
  prepareLevel(LEVEL_SIZE);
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
  // Full screen, the window is the display's size.
  if (System::windowWidth(WINDOW) > 0) {
    gameOptions.width = System::windowWidth(WINDOW);
    gameOptions.height = System::windowHeight(WINDOW);
  }

  // Muted, the mixer still takes the sounds, but nothing plays them.
  Mixer::init();
  SoundOutput::failureAdvice = "Start the game with --mute to play without sound.";
  if (!gameOptions.mute) SoundOutput::start();

  FileReader vertexReader("shader.vert");
  FileReader fragmentReader("shader.frag");
  createProgram(vertexReader, fragmentReader);

  game.stones = new MeshObject("Data/Meshes/stone.obj", "Data/Textures/stone.png", game.structures, STONE_COUNT, 1.0f);

  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareLess);
  Graphics::setTextureAddressing(game.texUnit, U, Repeat);
  Graphics::setTextureAddressing(game.texUnit, V, Repeat);

  game.cameraPosition = vec3(0, 0.5f, 0);
  game.zoom = 0.5f;

  Random::init(seed);

  initLevel(game.structures, game.stones, STONE_COUNT, &game.heightField, LEVEL_SIZE);

  loadText();

  // The music plays for the whole war: at its end it starts again.
  game.music = finishLoading(musicLoad);
  Mixer::play(game.music, 1.0f, true);

  vertexReader.close();
  fragmentReader.close();
  System::setCallback(frame);
  game.startTime = System::time();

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
  return 0;
}
