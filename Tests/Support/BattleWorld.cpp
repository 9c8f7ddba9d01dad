/*
 * Builds the battles and the drawing resources that tests run on. The grounds are function
 * statics, made on first use and shared by later calls in the process, so a test must leave them
 * unchanged. BattleTest gives each test a fresh TestBattle on the flat ground, without a window.
 * For drawing, open comes first and drawnTerrain after it; open moves to the run folder because
 * its data paths are relative.
 */
#include "Support/BattleWorld.h"

#include <Tesk/Texture.h>

#include <unistd.h>

#include "Battle/HeightField.h"
#include "Ground.h"
#include "Level.h"
#include "StartUp.h"
#include "MeshObject.h"
#include "SceneProgram.h"
#include "Support/TestSupport.h"

using Tesk::vec3;

HeightField* flatGround() {
  // Two by two samples of height 0 spanning the map: level everywhere on it.
  static HeightField* ground = nullptr;
  const int samples = 4;
  // The () sets the four heights to 0; without it they would be indeterminate.
  if (ground == nullptr) ground = new HeightField(new float[samples](), new vec3[samples], 2, 2, 300, 300, samples);
  return ground;
}

HeightField* gameTerrain() {
  static HeightField* terrain = nullptr;
  if (terrain == nullptr) {
    // A failed chdir leaves terrain null, so the next call tries again.
    if (chdir(TestSupport::runDir().c_str()) != 0) return nullptr;
    terrain = loadGround(TERRAIN_SIZE, STONE_COUNT);
  }
  return terrain;
}

// A failed ASSERT only returns from here, so callers must check for a fatal failure before they
// use the pointers.
void BattleResources::open(int width, int height) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  window = TestSupport::openTestWindow("battle", width, height);
  ASSERT_EQ(0, window);
  addSceneLayouts(meshStructure, instanceStructure);
  topMesh = new MeshObject("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", structures, MAX_TANKS, 8.0f);
  bottomMesh =
      new MeshObject("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", structures, MAX_TANKS, 10.0f);
  flagMesh = new MeshObject("Data/Meshes/flag.obj", "Data/Textures/flag.png", structures, MAX_TANKS, 2.0f);
  projectileMesh = new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", structures, 1, 1.0f);
  particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);
  renderer = new BattleRenderer(structures, bottomMesh, topMesh, flagMesh, projectileMesh, particleTexture);
}

HeightField* BattleResources::drawnTerrain() {
  static HeightField* terrain = nullptr;
  if (terrain == nullptr) {
    MeshObject* stones = nullptr;
    createLevel(structures, 0, 4711, &stones, &terrain);
  }
  return terrain;
}

BattleResources::~BattleResources() {
  // The renderer goes before the meshes and texture it was given. Pointers that open never reached
  // are null, which delete ignores.
  delete renderer;
  delete bottomMesh;
  delete topMesh;
  delete flagMesh;
  delete projectileMesh;
  delete particleTexture;
}

// Members are initialised in declaration order: session before battle, battle before what is taken
// from it.
TestBattle::TestBattle(HeightField* ground)
    : battle(newBattle(session, ground)),
      world(battle->world),
      projectiles(&battle->projectiles),
      tankSystem(&battle->tankSystem) {}

TestBattle::~TestBattle() = default;

void TestBattle::step(float dt) {
  // Only this step's events are kept: a long war reports a great many.
  battle->events.clear();
  stepBattle(session, dt);
}

Tank* TestBattle::addTank(int side, vec3 p) {
  Tank* tank = tankSystem->spawn(side, p, p);
  tank->position = p;
  tank->collider.center = p;
  tank->previousPosition = p;
  return tank;
}

void BattleTest::SetUp() {
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  battle.reset(new TestBattle(flatGround()));
}

void BattleTest::TearDown() { battle.reset(); }
