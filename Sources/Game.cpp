#include "Game.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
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
#include "Engine/PhysicsWorld.h"
#include "Font.h"
#include "Level.h"
#include "MeshObject.h"
#include "Overlay.h"
#include "ParticleRenderer.h"
#include "TextRenderer.h"

using namespace Tesk;

PhysicsWorld physicsWorld;

Program* program = nullptr;
int texUnit = 0;
int pLocation = -1, vLocation = -1, lightPosLocation = -1;
VertexStructure* structures[2] = {nullptr, nullptr};
MeshObject* stones = nullptr;
MeshObject* projectileMesh = nullptr;
MeshObject* tankTopMesh = nullptr;
MeshObject* tankBottomMesh = nullptr;
MeshObject* flagMesh = nullptr;
Texture* particleTexture = nullptr;
ParticleRenderer* particleRenderer = nullptr;
HeightField* heightField = nullptr;
Sound* music = nullptr;

namespace {
const int WINDOW = 0;
const int STONE_COUNT = 64;
const float LEVEL_SIZE = 300.0f;
const int MAX_TANKS = 20;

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
  structures[0] = vertices;
  structures[1] = instances;

  program = new Program();
  program->setVertexShader(vertexShader);
  program->setFragmentShader(fragmentShader);
  program->link(structures, 2);
  texUnit = program->getTextureUnit("tex");
  pLocation = program->getConstantLocation("P");
  vLocation = program->getConstantLocation("V");
  lightPosLocation = program->getConstantLocation("lightPos");
}

void loadText() {
  FontStyle plain;
  font14 = Font::load("Data/Fonts/arial", plain, 14);
  font24 = Font::load("Data/Fonts/arial", plain, 24);
  font34 = Font::load("Data/Fonts/arial", plain, 34);
  font44 = Font::load("Data/Fonts/arial", plain, 44);
  textRenderer = new TextRenderer();
  textRenderer->setProjection(1024, 768);
  textRenderer->setFont(font44);
}
}  // namespace

void frame() {
  double elapsed = System::time() - startTime;
  double previous = lastTime;
  lastTime = elapsed;

  SoundOutput::update();

  Graphics::begin(WINDOW);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  program->set();
  Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
  Graphics::setRenderState(BlendingState, true);
  Graphics::setRenderState(DepthTest, true);

  controlCamera(elapsed);
  poseCamera();
  Graphics::setMatrix(pLocation, projection);
  Graphics::setMatrix(vLocation, view);
  Graphics::setFloat3(lightPosLocation, 100, 100, 100);

  if (elapsed >= INTRO_SECONDS) {
    float dt = (float)(elapsed - previous);
    // The projectile pool advances here, before the physics world.
    physicsWorld.Update(dt);
    // The tank system advances here, after the physics world.
  }

  renderLevel(texUnit);
  // The tanks, then the shells with their smoke, are drawn here.
  particleRenderer->render(texUnit, view, vLocation);

  drawOverlay(elapsed);

  Graphics::end(WINDOW);
  Graphics::swapBuffers(WINDOW);
}

void keyDown(int key, int character) {
  switch (key) {
    case KeyA:
      log(Info, "CONTROLL");
      // Holding A adds clicked tanks to the selection (the tank system's control mode).
      break;
    case KeyLeft: leftKey = true; break;
    case KeyUp: upKey = true; break;
    case KeyRight: rightKey = true; break;
    case KeyDown: downKey = true; break;
    default: break;
  }
}

void keyUp(int key, int character) {
  switch (key) {
    case KeyLeft: leftKey = false; break;
    case KeyUp: upKey = false; break;
    case KeyRight: rightKey = false; break;
    case KeyDown: downKey = false; break;
    default: break;
  }
}

void mouseMove(int window, int x, int y, int dx, int dy) {
  mouseX = x;
  mouseY = y;
  // The ray through the pointer marks the tank under it (tank system hover).
}

void mousePress(int window, int button, int x, int y) {
  if (button == 0) {
    if (System::time() - startTime < INTRO_SECONDS) skipIntro(System::time());
    // Then the tank under the pointer is selected.
  } else if (button == 1) {
    // The selected tanks are ordered to the tank or point under the pointer.
  }
}

void mouseRelease(int window, int button, int x, int y) {}

void mouseScroll(int window, int delta) { scrollCamera(delta); }

void startUp() {
  System::setName("Brastel!");
  initDisplays();
  WindowOptions options;
  options.title = "Brastel!";
  options.width = 1024;
  options.height = 768;
  options.x = 100;
  options.y = 0;
  options.targetDisplay = -1;
  options.mode = 0;
  options.depthBufferBits = 16;
  options.stencilBufferBits = 8;
  System::createWindow(options);

  Mixer::init();
  SoundOutput::start();

  FileReader vertexReader("shader.vert");
  FileReader fragmentReader("shader.frag");
  createProgram(vertexReader, fragmentReader);

  stones = new MeshObject("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, STONE_COUNT, 1.0f);
  projectileMesh =
      new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", structures, 1, 1.0f);
  particleTexture = new Texture("Data/Textures/particle.png", true);
  particleRenderer = new ParticleRenderer(structures);
  // The pool of 1000 projectiles is created here, with the particle texture,
  // the projectile mesh, the structures and the physics world.

  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareLess);
  Graphics::setTextureAddressing(texUnit, U, Repeat);
  Graphics::setTextureAddressing(texUnit, V, Repeat);

  cameraPosition = vec3(0, 0.5f, 0);
  zoom = 0.5f;

  Random::init((int)((long long)(System::time() * 100) % 2147483647LL));

  initLevel(structures, stones, STONE_COUNT, &heightField, LEVEL_SIZE);

  loadText();

  tankTopMesh =
      new MeshObject("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", structures, MAX_TANKS, 8.0f);
  tankBottomMesh = new MeshObject("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", structures,
                                  MAX_TANKS, 10.0f);
  flagMesh = new MeshObject("Data/Meshes/flag.obj", "Data/Textures/flag.png", structures, MAX_TANKS, 2.0f);
  // The tank system is created here, with the spawn points (-100, 6, -100),
  // (-100, 6, 100), (100, 6, -100), (100, 6, 100) and a spawn interval of 3 s.

  music = new Sound("Data/Sounds/WarTheme.wav");
  Mixer::play(music, 1.0f);

  vertexReader.close();
  fragmentReader.close();
  System::setCallback(frame);
  startTime = System::time();

  Keyboard::the()->keyDown = keyDown;
  Keyboard::the()->keyUp = keyUp;
  Mouse::the()->move = mouseMove;
  Mouse::the()->press = mousePress;
  Mouse::the()->release = mouseRelease;
  Mouse::the()->scroll = mouseScroll;
}

int runGame() {
  startUp();
  System::start();
  return 0;
}
