#pragma once

#include <gtest/gtest.h>

// X11 and GL headers after gtest.
#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

#include <memory>
#include <string>

#include "Battle/Battle.h"
#include "Battle/Projectiles.h"
#include "Battle/Tank.h"
#include "Battle/TankSystem.h"
#include "BattleRenderer.h"
#include "Session.h"
#include "Engine/PhysicsWorld.h"

class MeshObject;
struct HeightField;
namespace Tesk {
class Texture;
}

// Level ground at height 0 over the whole 300 x 300 map, made once.
HeightField* flatGround();
// The game's terrain, made once without a window the way a battle without
// one gets it (the stones' random draws included).
HeightField* gameTerrain();

// What drawing a battle takes, made once per test process: a window with its
// GL context, the game's two vertex layouts, the tank and shell meshes, the
// particle texture and the battle's renderer. The working directory is the
// game's run folder, for Data/. The battle's rules need none of it.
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
  BattleRenderer* renderer = nullptr;

  BattleResources() = default;
  // Deletes what open made (the terrain's level stays: it is the game's).
  ~BattleResources();
  BattleResources(const BattleResources&) = delete;
  BattleResources& operator=(const BattleResources&) = delete;
  // Opens the window and loads everything; the GL context stays current.
  void open(int width = 320, int height = 240);
  // The game's terrain made as the game makes it, for drawing (its level
  // answers normalAt); built once per process, with the window open.
  HeightField* drawnTerrain();
};

// A session's battle (made by newBattle) as the tests use it: its world,
// pool and tank system at hand, stepped by the game's stepBattle. Its end
// deletes the battle with the session.
struct TestBattle {
  Session session;
  Battle* battle;
  PhysicsWorld& world;
  Projectiles* projectiles;
  TankSystem* tankSystem;

  explicit TestBattle(HeightField* ground);
  ~TestBattle();
  TestBattle(const TestBattle&) = delete;
  TestBattle& operator=(const TestBattle&) = delete;

  // One tick of battle as the game runs it after the intro; the battle's
  // events are this tick's.
  void step(float dt);
  // A live tank of the side at p (on the ground the tank system keeps it on),
  // appended to the list and registered like a spawned one.
  Tank* addTank(int side, Tesk::vec3 p);
};

// The gtest fixture: a battle on level ground, without a window.
class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TestBattle> battle;
  TankSystem* system() { return battle->tankSystem; }
};

// Steps a fixed dt that is exact in binary, so that timers reach 0 exactly.
const float EXACT_DT = 0.25f;
