/*
 * Builds and takes apart the world that battle tests run in. open creates the window and loads
 * what is drawn, Battle hangs a shell pool, a particle renderer and a tank system into the game's
 * global state, and step hands a frame to the game's own stepBattle. The resources must be opened
 * before a Battle is made and must outlive it, because the battle works with their meshes, texture
 * and structures.
 */
#include "BattleWorld.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Texture.h>

#include <unistd.h>

#include "Game.h"
#include "GameState.h"
#include "HeightField.h"
#include "Level.h"
#include "MeshObject.h"
#include "Support/TestSupport.h"

using Tesk::vec3;

namespace {
const int MAX_TANKS = 20;
}

void BattleResources::open(int width, int height) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  // The Data/ paths below are relative, so the directory has to change before the first load.
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  window = TestSupport::openTestWindow("battle", width, height);
  ASSERT_EQ(0, window);
  TestSupport::addGameLayouts(meshStructure, instanceStructure);
  // Shots and explosions start sounds; the mixer takes them without an output.
  Tesk::Mixer::init();
  topMesh = new MeshObject("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", structures, MAX_TANKS, 8.0f);
  bottomMesh =
      new MeshObject("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", structures, MAX_TANKS, 10.0f);
  flagMesh = new MeshObject("Data/Meshes/flag.obj", "Data/Textures/flag.png", structures, MAX_TANKS, 2.0f);
  projectileMesh = new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", structures, 1, 1.0f);
  particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);

  // Two by two samples of height 0 spanning the map: level everywhere on it.
  const int samples = 4;
  // The trailing () zeroes the four heights; without it they would be indeterminate.
  flatGround = new HeightField(new float[samples](), new vec3[samples], 2, 2, 300, 300, samples);
}

BattleResources::~BattleResources() {
  delete bottomMesh;
  delete topMesh;
  delete flagMesh;
  delete projectileMesh;
  delete particleTexture;
  delete flatGround;
  delete terrain;
}

HeightField* BattleResources::gameTerrain() {
  if (terrain == nullptr) {
    MeshObject* stones = new MeshObject("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, 64, 1.0f);
    initLevel(structures, stones, 64, &terrain, 300.0f);
  }
  return terrain;
}

Battle::Battle(BattleResources& resources, HeightField* ground)
    : world(physicsWorld), particleRenderer(resources.structures) {
  projectiles =
      new Projectiles(1000, 20.0f, resources.particleTexture, resources.projectileMesh, resources.structures, &world);
  tankSystem = new TankSystem(&world, &particleRenderer, resources.bottomMesh, resources.topMesh, resources.flagMesh,
                              vec3(-100, 6, -100), vec3(-100, 6, 100), vec3(100, 6, -100), vec3(100, 6, 100), 3.0f,
                              projectiles, resources.structures, ground);
  // step passes on only dt, so the game's state has to point at this battle's objects.
  game.projectiles = projectiles;
  game.particleRenderer = &particleRenderer;
  game.tankSystem = tankSystem;
}

Battle::~Battle() {
  resetGame();
  delete tankSystem;  // unregisters its tanks
  // The bodies are listed in the pool, so they leave the world before the pool is deleted.
  for (PhysicsObject* body : projectiles->bodies) world.RemoveDynamicObject(body);
  delete projectiles;
}

void Battle::step(float dt) { stepBattle(dt); }

Tank* Battle::addTank(int side, vec3 p) {
  Tank* tank = tankSystem->spawn(side, p, p);
  tank->position = p;
  tank->collider.center = p;
  return tank;
}

void BattleTest::SetUp() {
  resources.open();
  // A failed ASSERT in open returns from open only; without this check a battle would be built on
  // missing resources.
  if (HasFatalFailure()) return;
  battle.reset(new Battle(resources, resources.flatGround));
}

void BattleTest::TearDown() { battle.reset(); }
