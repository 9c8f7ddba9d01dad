#pragma once

#include <gtest/gtest.h>

// X11 and GL headers after gtest.
#include <Tesk/Math.h>

#include <memory>
#include <string>

#include "Battle/Battle.h"
#include "Battle/Projectiles.h"
#include "Battle/Tank.h"
#include "Battle/TankSystem.h"
#include "Engine/PhysicsWorld.h"
#include "Session/Session.h"

struct HeightField;

// Level ground at height 0 over the whole 300 x 300 map, made once.
HeightField* flatGround();
// The game's terrain, made once without a window the way a battle without
// one gets it (the stones' random draws included).
HeightField* gameTerrain();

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
