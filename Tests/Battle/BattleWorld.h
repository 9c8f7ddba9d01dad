#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

#include <memory>
#include <string>

#include "Engine/PhysicsWorld.h"
#include "ParticleRenderer.h"
#include "Projectiles.h"
#include "Tank.h"
#include "TankSystem.h"

class MeshObject;
struct HeightField;
namespace Tesk {
class Texture;
}

// The resources a battle draws on, made once per test process: a window with
// its GL context (the pool, the meshes and the tank system own GL buffers),
// the game's two vertex layouts, the tank and shell meshes and the particle
// texture. The working directory is the game's run folder, for Data/.
struct BattleResources {
  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  MeshObject* bottomMesh = nullptr;
  MeshObject* topMesh = nullptr;
  MeshObject* flagMesh = nullptr;
  MeshObject* projectileMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  // Level ground at height 0 over the whole 300 x 300 map.
  HeightField* flatGround = nullptr;
  // The game's terrain (with its stones), built on first use.
  HeightField* terrain = nullptr;

  BattleResources() = default;
  // Deletes what open made (the terrain's level stays: it is the game's).
  ~BattleResources();
  BattleResources(const BattleResources&) = delete;
  BattleResources& operator=(const BattleResources&) = delete;

  // Opens the window and loads everything; the GL context stays current.
  void open(int width = 320, int height = 240);
  HeightField* gameTerrain();
};

// One battle in the game's own state: the game's physics world, a pool of
// 1000 shells, a particle renderer and the tank system with the game's spawn
// segments and interval, stepped by the game's stepBattle. Only one exists at
// a time; its end takes every body it registered out of the world again.
struct Battle {
  PhysicsWorld& world;
  ParticleRenderer particleRenderer;
  Projectiles* projectiles = nullptr;
  TankSystem* tankSystem = nullptr;

  Battle(BattleResources& resources, HeightField* ground);
  ~Battle();
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  // One frame of battle as the game runs it after the intro.
  void step(float dt);
  // A live tank of the side at p (on the ground the tank system keeps it on),
  // appended to the list and registered like a spawned one.
  Tank* addTank(int side, Tesk::vec3 p);
};

// The gtest fixture: resources opened for the test, a battle on level ground.
class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  BattleResources resources;
  std::unique_ptr<Battle> battle;
  TankSystem* system() { return battle->tankSystem; }
};

// Steps a fixed dt that is exact in binary, so that timers reach 0 exactly.
const float EXACT_DT = 0.25f;
