#include "Support/BattleWorld.h"

#include <Tesk/Random.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Battle/Explosion.h"
#include "Battle/HeightField.h"

using Tesk::vec3;

namespace {

using TankSystemTest = BattleTest;

// Tanks that never notice each other, so that nothing but the test changes
// the list.
void blind(TankSystem* system) {
  for (Tank* tank : system->tanks) tank->sightRange = 0;
}

bool inWorld(const PhysicsWorld& world, const PhysicsObject* body) {
  for (int k = 0; k < world.currentDynamicObjects; ++k)
    if (world.dynamicObjects[k] == body) return true;
  return false;
}

// Steps until the tank at index i has been removed (its explosion burnt
// out); returns the number of steps, or -1 after a simulated minute.
int stepUntilRemoved(TestBattle& battle, const Tank* tank, float dt = EXACT_DT) {
  for (int step = 1; step <= (int)(60 / dt); ++step) {
    battle.step(dt);
    const std::vector<Tank*>& tanks = battle.tankSystem->tanks;
    if (std::find(tanks.begin(), tanks.end(), tank) == tanks.end()) return step;
  }
  return -1;
}

TEST_F(TankSystemTest, FirstPairAfterThreeSecondsThenAPairEveryThreeUntilTwenty) {
  TankSystem* s = system();
  EXPECT_EQ(s->spawnTimer, 3.0f);
  // Steps of 0.25 s: the timer reaches 0 before the 13th update, and every
  // 12 updates after a pair.
  std::vector<int> countAfter(200, 0);
  for (int update = 1; update < (int)countAfter.size(); ++update) {
    s->update(EXACT_DT);
    blind(s);
    countAfter[update] = (int)s->tanks.size();
  }
  struct Expect {
    int update, tanks;
  };
  for (Expect e : {Expect{12, 0}, Expect{13, 2}, Expect{24, 2}, Expect{25, 4}, Expect{37, 6}, Expect{109, 18},
                   Expect{120, 18}, Expect{121, 20}, Expect{133, 20}, Expect{199, 20}})
    EXPECT_EQ(countAfter[e.update], e.tanks) << "after update " << e.update;
  // Full: the timer ran out and is not reset while there is no room.
  EXPECT_LT(s->spawnTimer, 0.0f);
  for (size_t i = 0; i < s->tanks.size(); ++i) EXPECT_EQ(s->tanks[i]->side, (int)i % 2);
}

struct LimitCase {
  const char* name;
  int present;
  int expected;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class SpawnLimitTest : public BattleTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(SpawnLimitTest, PairsOnlyWhileEighteenOrFewer) {
  const LimitCase& c = GetParam();
  TankSystem* s = system();
  for (int i = 0; i < c.present; ++i) battle->addTank(i % 2, vec3(-90 + 9 * i, 2, 0));
  blind(s);
  s->spawnTimer = 0;
  s->update(EXACT_DT);
  EXPECT_EQ((int)s->tanks.size(), c.expected);
  EXPECT_EQ(s->spawnTimer, c.expected > c.present ? 3.0f - EXACT_DT : -EXACT_DT);
}

INSTANTIATE_TEST_SUITE_P(Limits, SpawnLimitTest,
                         ::testing::Values(LimitCase{"Empty", 0, 2}, LimitCase{"Eighteen", 18, 20},
                                           LimitCase{"Nineteen", 19, 19}, LimitCase{"Twenty", 20, 20}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST_F(TankSystemTest, FullListRefillsOnTheUpdateAfterRoomIsMade) {
  TankSystem* s = system();
  for (int i = 0; i < 20; ++i) battle->addTank(i % 2, vec3(-90 + 9 * i, 2, 0));
  blind(s);
  s->spawnTimer = 3;
  // Four full seconds: the timer runs out, nothing spawns.
  for (int step = 0; step < 16; ++step) battle->step(EXACT_DT);
  ASSERT_EQ(s->tanks.size(), 20u);
  Tank* first = s->tanks[0];
  Tank* second = s->tanks[1];
  first->health = 0;
  second->health = 0;
  ASSERT_GT(stepUntilRemoved(*battle, second), 0);
  EXPECT_EQ(s->tanks.size(), 18u);
  battle->step(EXACT_DT);
  EXPECT_EQ(s->tanks.size(), 20u);
  EXPECT_EQ(s->spawnTimer, 3.0f - EXACT_DT);
}

class SpawnPlaceTest : public BattleTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpawnPlaceTest, PairsStandOnOppositeEdgesOnTheGround) {
  HeightField* terrain = gameTerrain();
  Tesk::Random::restart(GetParam());
  battle.reset();  // one battle at a time
  battle.reset(new TestBattle(terrain));
  TankSystem* s = system();
  s->spawnTimer = 0;
  s->update(1 / 60.0f);
  ASSERT_EQ(s->tanks.size(), 2u);
  for (Tank* tank : s->tanks) {
    const vec3 p = tank->position;
    EXPECT_NEAR(p.x, tank->side == 0 ? -100.0f : 100.0f, 1e-4f);
    EXPECT_GE(p.z, -100.0f);
    EXPECT_LE(p.z, 100.0f);
    // The spawn height 6 is replaced by the ground's + 2 in the same update.
    EXPECT_EQ(p.y, terrain->heightAt(p.x, p.z) + 2.0f);
    EXPECT_EQ(tank->collider.center, p);
    EXPECT_TRUE(inWorld(battle->world, tank));
    EXPECT_EQ(tank->tanks, &s->tanks);
    EXPECT_EQ(tank->projectiles, battle->projectiles);
    EXPECT_EQ(tank->state, Patrol);
  }
  EXPECT_EQ(s->explosions, std::vector<Explosion*>(2, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpawnPlaceTest, ::testing::Values(1, 42, 2026, 777777));

TEST_F(TankSystemTest, DyingTankExplodesWithSoundAndIsRemovedAfterTheBurst) {
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* tank = battle->addTank(0, vec3(10, 2, 10));
  tank->turretAngle = 0;
  const vec3 turretPoint = tank->turretPoint();
  tank->health = 0;
  battle->step(1 / 60.0f);

  ASSERT_EQ(s->tanks.size(), 1u);
  Explosion* explosion = s->explosions[0];
  ASSERT_NE(explosion, nullptr);
  EXPECT_EQ(s->destroyed, 1);
  EXPECT_EQ(explosion->count, 200);
  EXPECT_EQ(explosion->emitterHalfSize, 3.0f);
  EXPECT_EQ(explosion->gravity, 10.0f);
  EXPECT_EQ(explosion->emitMin, turretPoint - vec3(3, 3, 3));
  EXPECT_EQ(explosion->size, 7.0f);
  EXPECT_TRUE(explosion->spawned);  // advanced in the update that started it
  // The explosion, for the game to play: one, at the turret point, at a
  // pitch from 0.5 to 2.
  std::vector<BattleEvent> explosions;
  for (const BattleEvent& e : battle->battle->events)
    if (e.kind == BattleEvent::Explosion) explosions.push_back(e);
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(explosions[0].position, turretPoint);
  EXPECT_GE(explosions[0].pitch, 0.5f);
  EXPECT_LE(explosions[0].pitch, 2.0f);

  // It stays in the list and in the world, unmoved, until the burst is
  // over (about a second), and leaves on the update after that.
  const vec3 where = tank->position;
  tank->velocity = vec3(5, 0, 0);
  int steps = 1;
  for (; steps < 120 && !s->tanks.empty(); ++steps) {
    EXPECT_TRUE(inWorld(battle->world, tank));
    EXPECT_EQ(tank->position, where);
    const bool burntOut = explosion->isFinished();
    battle->step(1 / 60.0f);
    EXPECT_EQ(s->tanks.empty(), burntOut);
  }
  EXPECT_GT(steps, 60);
  EXPECT_LT(steps, 70);
  EXPECT_TRUE(s->tanks.empty());
  EXPECT_TRUE(s->explosions.empty());
  EXPECT_FALSE(inWorld(battle->world, tank));
  EXPECT_EQ(s->destroyed, 1);
}

TEST_F(TankSystemTest, ExplodingTankNeitherMovesNorFires) {
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* tank = battle->addTank(0, vec3(10, 2, 10));
  Tank* enemy = battle->addTank(1, vec3(30, 2, 10));
  tank->attack(enemy);
  tank->state = Attack;
  tank->health = 0;
  tank->velocity = vec3(5, 0, 0);
  const vec3 where = tank->position;
  for (int step = 0; step < 30; ++step) {
    battle->step(1 / 60.0f);
    ASSERT_EQ(s->tanks[0], tank);
    EXPECT_EQ(tank->position, where);
    EXPECT_EQ(tank->projectileId, -1);
  }
}

struct DesertionCase {
  const char* name;
  int hits;
  int health;
  int expectedDeserted;
  int expectedDestroyed;
  bool expectedFlag;
};

void PrintTo(const DesertionCase& c, std::ostream* os) { *os << c.name; }

class DesertionTest : public BattleTest, public ::testing::WithParamInterface<DesertionCase> {};

TEST_P(DesertionTest, TenthHitDesertsUnlessTheTankDiesInTheSameFrame) {
  const DesertionCase& c = GetParam();
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* tank = battle->addTank(0, vec3(0, 2, 0));
  tank->hits = c.hits;
  tank->health = c.health;
  battle->step(1 / 60.0f);
  EXPECT_EQ(s->deserted, c.expectedDeserted);
  EXPECT_EQ(s->destroyed, c.expectedDestroyed);
  EXPECT_EQ(tank->deserted, c.expectedFlag);
  // Counted once only.
  battle->step(1 / 60.0f);
  EXPECT_EQ(s->deserted, c.expectedDeserted);
}

INSTANTIATE_TEST_SUITE_P(
    Desertions, DesertionTest,
    ::testing::Values(DesertionCase{"NineHits", 9, 10, 0, 0, false}, DesertionCase{"TenHits", 10, 10, 1, 0, true},
                      DesertionCase{"ElevenHits", 11, 3, 1, 0, true},
                      DesertionCase{"TenthHitInTheFrameOfDeath", 10, 0, 0, 1, false},
                      DesertionCase{"TenthHitAndOverkill", 10, -2, 0, 1, false}),
    [](const ::testing::TestParamInfo<DesertionCase>& info) { return std::string(info.param.name); });

struct DeserterDeathCase {
  const char* name;
  int stepsAsDeserter;  // behaviour steps between deserting and dying
};

void PrintTo(const DeserterDeathCase& c, std::ostream* os) { *os << c.name; }

class DeserterDeathTest : public BattleTest, public ::testing::WithParamInterface<DeserterDeathCase> {};

TEST_P(DeserterDeathTest, DestroyedDeserterIsNoLongerCounted) {
  const DeserterDeathCase& c = GetParam();
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* deserter = battle->addTank(0, vec3(0, 2, 0));
  battle->addTank(1, vec3(50, 2, -50))->hits = 10;  // a second deserter that lives on
  deserter->hits = 10;
  battle->step(1 / 60.0f);
  ASSERT_EQ(s->deserted, 2);
  for (int step = 0; step < c.stepsAsDeserter; ++step) battle->step(1 / 60.0f);
  // Killed: the counters change in the update that starts the explosion,
  // also when that comes before the deserter's next behaviour step.
  deserter->health = 0;
  battle->step(1 / 60.0f);
  EXPECT_EQ(s->deserted, 1);
  EXPECT_EQ(s->destroyed, 1);
  ASSERT_GT(stepUntilRemoved(*battle, deserter), 0);
  EXPECT_EQ(s->deserted, 1);
  EXPECT_EQ(s->destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(Deaths, DeserterDeathTest,
                         ::testing::Values(DeserterDeathCase{"InTheNextFrame", 0},
                                           DeserterDeathCase{"AfterDriving", 30}),
                         [](const ::testing::TestParamInfo<DeserterDeathCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(TankSystemTest, RemovalVisitsTheTankThatMovesIntoItsPlace) {
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* dying = battle->addTank(0, vec3(-60, 2, 0));
  Tank* next = battle->addTank(1, vec3(0, 2, 60));
  Tank* last = battle->addTank(0, vec3(60, 2, 0));
  blind(s);
  dying->health = 0;
  // Every update steps both survivors once, also the one in which the tank
  // before them leaves the list.
  bool removed = false;
  for (int step = 0; step < 40 && !removed; ++step) {
    const float nextTimer = next->reloadTimer, lastTimer = last->reloadTimer;
    battle->step(EXACT_DT);
    removed = s->tanks.size() == 2;
    EXPECT_EQ(next->reloadTimer, nextTimer - EXACT_DT) << "update " << step;
    EXPECT_EQ(lastTimer - last->reloadTimer, EXACT_DT) << "update " << step;
  }
  ASSERT_TRUE(removed);
  EXPECT_EQ(s->tanks, (std::vector<Tank*>{next, last}));
}

class RemovedTargetTest : public BattleTest, public ::testing::WithParamInterface<TankState> {};

TEST_P(RemovedTargetTest, EveryReferenceIsDroppedAndTheHunterPatrols) {
  const TankState state = GetParam();
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  Tank* hunter = battle->addTank(0, vec3(0, 2, 0));
  // Far enough for a chase to last through the victim's explosion.
  Tank* victim = battle->addTank(1, vec3(state == Chase ? 90 : 40, 2, 0));
  Tank* bystander = battle->addTank(0, vec3(-60, 2, 0));
  bystander->sightRange = 0;
  // Shells in flight both ways.
  hunter->attack(victim);
  hunter->state = Attack;
  hunter->update(0);
  victim->attack(hunter);
  victim->state = Attack;
  victim->update(0);
  ASSERT_GE(hunter->projectileId, 0);
  ASSERT_GE(victim->projectileId, 0);
  hunter->state = state;
  // The player has the victim selected (twice) and under the pointer.
  s->selection = {victim, bystander, victim};
  s->hovered = victim;

  victim->health = 0;
  ASSERT_GT(stepUntilRemoved(*battle, victim, 1 / 60.0f), 0);

  EXPECT_EQ(hunter->target, nullptr);
  EXPECT_EQ(hunter->state, state);  // not stepped since the removal
  EXPECT_EQ(s->selection, std::vector<Tank*>{bystander});
  EXPECT_EQ(s->hovered, nullptr);
  const Projectiles& pool = *battle->projectiles;
  for (int i = 0; i < pool.capacity; ++i) {
    EXPECT_NE(pool.shooters[i], victim) << "slot " << i;
    EXPECT_NE(pool.targets[i], victim) << "slot " << i;
  }
  battle->step(1 / 60.0f);
  EXPECT_EQ(hunter->state, Patrol);
  EXPECT_EQ(hunter->target, nullptr);
}

INSTANTIATE_TEST_SUITE_P(States, RemovedTargetTest, ::testing::Values(Chase, Attack),
                         [](const ::testing::TestParamInfo<TankState>& info) {
                           return std::string(info.param == Chase ? "Chase" : "Attack");
                         });

}  // namespace
