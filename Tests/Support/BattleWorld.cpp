/*
 * Builds a battle that runs without a window and lets tests step it tick by tick. The grounds are
 * made on first use and kept for later calls, while each fixture test gets a fresh TestBattle on
 * the flat one.
 */
#include "Support/BattleWorld.h"

#include <unistd.h>

#include "Battle/HeightField.h"
#include "Support/Processes.h"
#include "World/Terrain.h"

using Tesk::vec3;

HeightField* flatGround() {
  // Two by two samples of height 0 spanning the map: level everywhere on it.
  static HeightField* ground = nullptr;
  const int samples = 4;
  // 2 x 2 gives the 4 samples; the trailing () zeroes the heights.
  if (ground == nullptr) ground = new HeightField(new float[samples](), new vec3[samples], 2, 2, 300, 300, samples);
  return ground;
}

HeightField* gameTerrain() {
  static HeightField* terrain = nullptr;
  if (terrain == nullptr) {
    // On failure terrain stays null, so the next call tries again.
    if (chdir(TestSupport::runDir().c_str()) != 0) return nullptr;
    terrain = loadGround(TERRAIN_SIZE, STONE_COUNT);
  }
  return terrain;
}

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
  // Position, collider and previous position are made to agree, so the tank shows no movement
  // before its first step.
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
