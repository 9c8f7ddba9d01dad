/*
 * Checks how a tank decides, steers, aims and fires, mostly by setting its fields by hand and
 * calling update once. Tables of cases sit on both sides of each limit, so that a strict
 * comparison turned into an inclusive one fails a test. Calling the tank's own update instead of
 * battle->step leaves the shells and the other tanks where they are; only the deserter's long
 * drive runs the whole battle. Several tests pass a dt of 0 to see the decisions without any timed
 * turning.
 */
#include "Support/BattleWorld.h"

#include <Tesk/Random.h>

#include <cmath>
#include <vector>

using Tesk::vec3;

namespace {

const float PI = 3.1415927f;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The pool tracks free slots only, so the shells in flight are the rest of its capacity.
int liveShells(const Projectiles& pool) { return pool.capacity - (int)pool.inactiveProjectiles.size(); }

// ---- steering rules ----

struct SteeringCase {
  // Becomes part of the test's name through the generator at the end of the suite, so it may hold
  // only letters, digits and underscores and must be unique within the suite.
  const char* name;
  vec3 from, to, targetSteering;
  vec3 seekExpected, pursueExpected;
};

// gtest finds this by argument-dependent lookup and shows the case's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const SteeringCase& c, std::ostream* os) { *os << c.name; }

class SteeringTest : public ::testing::TestWithParam<SteeringCase> {};

TEST_P(SteeringTest, GivesADirectionOfLengthSpeedOrNothing) {
  const SteeringCase& c = GetParam();
  const vec3 s = seek(c.from, c.to, 0.5f);
  const vec3 p = pursue(c.from, c.to, c.targetSteering, 0.5f);
  ASSERT_TRUE(finite(s));
  ASSERT_TRUE(finite(p));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR((&s.x)[k], (&c.seekExpected.x)[k], 1e-6f);
    EXPECT_NEAR((&p.x)[k], (&c.pursueExpected.x)[k], 1e-6f);
  }
}

// About 0.0447, which makes the expected steering (0.447, 0, 0.224), a vector of length 0.5.
const float lead = 0.5f / std::sqrt(125.0f);  // (10, 0, 5) scaled to 0.5

INSTANTIATE_TEST_SUITE_P(
    Rules, SteeringTest,
    ::testing::Values(
        // Between identical points there is no direction: no steering at all.
        SteeringCase{"IdenticalPoints", vec3(1, 2, 3), vec3(1, 2, 3), vec3(0.25f, 0, 0), vec3(0, 0, 0), vec3(0, 0, 0)},
        SteeringCase{"IdenticalPointsStillTarget", vec3(-4, 2, 9), vec3(-4, 2, 9), vec3(0, 0, 0), vec3(0, 0, 0),
                     vec3(0, 0, 0)},
        SteeringCase{"StraightLine", vec3(0, 0, 0), vec3(3, 0, 4), vec3(0, 0, 0), vec3(0.3f, 0, 0.4f),
                     vec3(0.3f, 0, 0.4f)},
        // 10 away at speed 0.5 takes T = 20: the target is met 20 × 0.25 further on.
        SteeringCase{"PursuitLeadsAMovingTarget", vec3(0, 0, 0), vec3(10, 0, 0), vec3(0, 0, 0.25f),
                     vec3(0.5f, 0, 0), vec3(10 * lead, 0, 5 * lead)}),
    [](const ::testing::TestParamInfo<SteeringCase>& info) { return std::string(info.param.name); });

// ---- the behaviour states ----

using Behaviour = BattleTest;

const vec3 HERE(0, 2, 0);

// A tank at HERE with its turret pointing along -z, so that its turret point
// is exactly HERE + (0, 1, -3).
Tank* tankHere(TestBattle& battle, int side = 0) {
  Tank* tank = battle.addTank(side, HERE);
  // The turret point depends on this angle, so it is fixed here rather than left as spawning set
  // it.
  tank->turretAngle = 0;
  return tank;
}

struct SightCase {
  const char* name;
  std::vector<vec3> enemies;  // side 1, in list order
  int expectedTarget;         // index into enemies, -1 for none
};

void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }

class SightTest : public BattleTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SightTest, PatrolChasesTheNearestEnemyInSight) {
  const SightCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  // At 5 units the friend is nearer than any enemy in the table, so a search that ignored sides
  // would pick it.
  Tank* friendly = battle->addTank(0, vec3(5, 2, 0));
  std::vector<Tank*> enemies;
  for (vec3 p : c.enemies) enemies.push_back(battle->addTank(1, p));
  tank->update(1 / 60.0f);
  EXPECT_EQ(tank->state, c.expectedTarget < 0 ? Patrol : Chase);
  EXPECT_EQ(tank->target, c.expectedTarget < 0 ? nullptr : enemies[c.expectedTarget]);
  EXPECT_NE(tank->target, friendly);
}

// Sight ends just short of 100 units. Among equal distances the first in the list wins, which
// takes a strict "nearer than" in the search: with 70, 30 and 30 the second entry replaces the
// first and the third does not replace the second.
INSTANTIATE_TEST_SUITE_P(
    Sight, SightTest,
    ::testing::Values(SightCase{"NoEnemy", {}, -1}, SightCase{"JustInSight", {vec3(99.99f, 2, 0)}, 0},
                      SightCase{"ExactlyAtSightRange", {vec3(100, 2, 0)}, -1},
                      SightCase{"NearerLaterEnemy", {vec3(60, 2, 0), vec3(0, 2, -40)}, 1},
                      SightCase{"EqualDistancesTakeTheEarlier", {vec3(30, 2, 0), vec3(-30, 2, 0), vec3(0, 2, 30)}, 0},
                      SightCase{"EqualDistancesBehindAFartherOne", {vec3(70, 2, 0), vec3(0, 2, 30), vec3(-30, 2, 0)},
                                1}),
    [](const ::testing::TestParamInfo<SightCase>& info) { return std::string(info.param.name); });

struct RangeCase {
  const char* name;
  TankState from;
  float distance;
  TankState expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeTest : public BattleTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, AttackRangeIsStrict) {
  const RangeCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  Tank* enemy = battle->addTank(1, HERE + vec3(c.distance, 0, 0));
  // attack supplies the target; the state the case starts from is then forced over whatever attack
  // chose.
  tank->attack(enemy);
  tank->state = c.from;
  // A tank already in motion, so that the stop on entering Attack can be seen.
  tank->velocity = vec3(1, 0, 0);
  tank->update(1 / 60.0f);
  EXPECT_EQ(tank->state, c.expected);
  if (c.from == Chase && c.expected == Attack) {
    // Stopped where the chase ended.
    EXPECT_EQ(tank->velocity, vec3(0, 0, 0));
    EXPECT_EQ(tank->steering, vec3(0, 0, 0));
  }
  if (c.from == Chase && c.expected == Chase) {
    // The steering is half of a pursuit vector of length 0.5.
    EXPECT_NEAR(tank->steering.length(), 0.25f, 1e-6f);  // still pursuing
  }
}

// At exactly 50 units neither state gives way to the other, so a tank standing on the limit does
// not flip between chasing and attacking.
INSTANTIATE_TEST_SUITE_P(Ranges, RangeTest,
                         ::testing::Values(RangeCase{"ChaseAtExactly50KeepsChasing", Chase, 50, Chase},
                                           RangeCase{"ChaseJustInsideAttacks", Chase, 49.99f, Attack},
                                           RangeCase{"AttackAtExactly50KeepsAttacking", Attack, 50, Attack},
                                           RangeCase{"AttackJustOutsideChases", Attack, 50.01f, Chase}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

struct LostTargetCase {
  const char* name;
  TankState state;
  // None is a null target, Deserted a listed tank that has given up, and Unlisted a tank that
  // exists but is not in the battle's list.
  enum { None, Deserted, Unlisted } target;
};

void PrintTo(const LostTargetCase& c, std::ostream* os) { *os << c.name; }

class LostTargetTest : public BattleTest, public ::testing::WithParamInterface<LostTargetCase> {};

TEST_P(LostTargetTest, ReturnsToPatrolWithoutFiring) {
  const LostTargetCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  // Made directly rather than through addTank, which is what keeps it off the list. It stands
  // where the listed enemy stands, 10 units away and well inside attack range, so only its missing
  // entry can hold back the shot.
  Tank outsider(1);  // a tank that is not in the battle's list
  outsider.position = HERE + vec3(10, 0, 0);
  // Present in every case: even with an enemy this close, the update that loses the target must
  // end in Patrol and not pick a new one at once.
  Tank* listed = battle->addTank(1, HERE + vec3(10, 0, 0));
  tank->state = c.state;
  tank->target = c.target == LostTargetCase::None ? nullptr : c.target == LostTargetCase::Unlisted ? &outsider : listed;
  if (c.target == LostTargetCase::Deserted) listed->deserted = true;
  tank->update(1 / 60.0f);
  EXPECT_EQ(tank->state, Patrol);
  EXPECT_EQ(tank->projectileId, -1);
  // Counting the pool as well catches a shell that was fired without being noted in projectileId.
  EXPECT_EQ(liveShells(*battle->projectiles), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lost, LostTargetTest,
    ::testing::Values(LostTargetCase{"ChaseWithoutTarget", Chase, LostTargetCase::None},
                      LostTargetCase{"ChaseADeserter", Chase, LostTargetCase::Deserted},
                      LostTargetCase{"AttackWithoutTarget", Attack, LostTargetCase::None},
                      LostTargetCase{"AttackADeserter", Attack, LostTargetCase::Deserted},
                      LostTargetCase{"AttackATankNoLongerListed", Attack, LostTargetCase::Unlisted}),
    [](const ::testing::TestParamInfo<LostTargetCase>& info) { return std::string(info.param.name); });

TEST_F(Behaviour, FiresOneShellAtATimeAndReloadsForOneSecond) {
  Tank* tank = tankHere(*battle);
  Tank* enemy = battle->addTank(1, HERE + vec3(30, 0, 0));
  tank->attack(enemy);
  tank->state = Attack;
  Projectiles& pool = *battle->projectiles;

  // The first step fires from 7 units towards the target, 1 unit up.
  tank->update(EXACT_DT);
  // Fatal on failure, because the id is used as an index into the pool below.
  ASSERT_GE(tank->projectileId, 0);
  const int first = tank->projectileId;
  EXPECT_EQ(tank->reloadTimer, 1.0f);
  EXPECT_EQ(pool.bodies[first]->position, HERE + vec3(7, 1, 0));
  EXPECT_EQ(pool.targets[first], enemy);
  EXPECT_EQ(pool.shooters[first], tank);

  // While the shell flies nothing more is fired, however long it takes.
  for (int step = 0; step < 12; ++step) {
    tank->update(EXACT_DT);
    EXPECT_EQ(liveShells(pool), 1);
    EXPECT_EQ(tank->projectileId, first);
  }
  // Its end lets the tank fire at the next step: the reload has long run out.
  pool.kill(first, false);
  // kill reports back to the shooter; a tank whose id was not reset here would never fire again.
  EXPECT_EQ(tank->projectileId, -1);
  tank->update(EXACT_DT);
  ASSERT_GE(tank->projectileId, 0);
  EXPECT_EQ(liveShells(pool), 1);

  // A shell that ends at once still leaves the tank waiting one second.
  pool.kill(tank->projectileId, false);
  // The shot set the timer to 1, and the steps take it to 0.75, 0.5, 0.25 and exactly 0, so the
  // fourth one fires. A dt that is inexact in binary could leave a remainder and delay the shot by
  // a step.
  const std::vector<bool> firesAt = {false, false, false, true};  // 0.25 s steps
  for (size_t step = 0; step < firesAt.size(); ++step) {
    tank->update(EXACT_DT);
    EXPECT_EQ(tank->projectileId >= 0, firesAt[step]) << "step " << step;
  }
}

struct ArrivalCase {
  const char* name;
  float distance;  // from the turret point to the waypoint
  bool deserted;
  TankState expected;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class ArrivalTest : public BattleTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(ArrivalTest, ArrivesOnlyInsideTheRadiusAndStillSteersThere) {
  const ArrivalCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  tank->deserted = c.deserted;
  const vec3 turretPoint = HERE + vec3(0, 1, -3);
  ASSERT_EQ(tank->turretPoint(), turretPoint);
  // Offset along x alone, so the whole steering shows in its x component.
  tank->waypoint = turretPoint + vec3(c.distance, 0, 0);
  tank->state = MoveTo;
  tank->update(0);  // no turret spin: the turret point stays put
  EXPECT_EQ(tank->state, c.expected);
  // Expected in the arriving cases too: the steering is worked out before the state changes. It
  // enters the velocity undiminished although dt is 0, so it is not scaled by time.
  EXPECT_NEAR(tank->steering.x, 0.25f, 1e-6f);
  EXPECT_NEAR(tank->velocity.x, 0.25f, 1e-6f);
}

// The radius of 10 is exclusive. Inside it a deserter goes to Idle instead of Patrol, as it must
// not start looking for enemies again.
INSTANTIATE_TEST_SUITE_P(Arrivals, ArrivalTest,
                         ::testing::Values(ArrivalCase{"ExactlyAtTheRadius", 10, false, MoveTo},
                                           ArrivalCase{"InsideReturnsToPatrol", 9.99f, false, Patrol},
                                           ArrivalCase{"DeserterInsideIdles", 9.99f, true, Idle},
                                           ArrivalCase{"DeserterAtTheRadiusDrivesOn", 10, true, MoveTo}),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

TEST_F(Behaviour, WanderDrawsZThenXAndClampsAfterSteering) {
  // A seed whose two draws differ and whose x draw lands beyond the map edge
  // from x = 95, so that the order and the clamp both show.
  int seed = 1, r1 = 0, r2 = 0;
  for (;; ++seed) {
    Tesk::Random::restart(seed);
    r1 = Tesk::Random::get(-20, 20);
    r2 = Tesk::Random::get(-20, 20);
    // With the turret point at x = 95, a draw of 10 or more lands at 105 or beyond and must be cut
    // to 100. Equal draws would hide a swap of x and z.
    if (r1 != r2 && r2 >= 10) break;
  }
  Tank* tank = battle->addTank(0, vec3(95, 2, 0));
  tank->turretAngle = 0;
  const vec3 p = tank->turretPoint();
  tank->waypoint = p;  // arrived
  // Restarted after the tank is made, so that the update gets r1 and r2 as its first two numbers
  // whatever spawning drew.
  Tesk::Random::restart(seed);
  tank->update(0);
  const vec3 drawn(p.x + r2, 1, p.z + r1);
  // Aims at the point as drawn, with x still beyond 100; steering towards the clamped waypoint
  // would give a slightly different vector.
  const vec3 expectedSteering = seek(p, drawn, 0.5f) * 0.5f;
  EXPECT_NEAR(tank->steering.x, expectedSteering.x, 1e-6f);
  EXPECT_NEAR(tank->steering.y, expectedSteering.y, 1e-6f);
  EXPECT_NEAR(tank->steering.z, expectedSteering.z, 1e-6f);
  EXPECT_EQ(tank->waypoint, vec3(100, 1, p.z + r1));
  // Far from its waypoint the tank draws nothing.
  tank->waypoint = vec3(-50, 8, -50);
  // The third number of the sequence, provided the first update drew exactly two. Below, two draws
  // are made by hand and the second update must leave this same number next in line.
  const int next = Tesk::Random::get();
  Tesk::Random::restart(seed);
  Tesk::Random::get(-20, 20);
  Tesk::Random::get(-20, 20);
  tank->update(0);
  EXPECT_EQ(Tesk::Random::get(), next);
}

struct DesertCase {
  const char* name;
  float x;
  float expectedX;
};

void PrintTo(const DesertCase& c, std::ostream* os) { *os << c.name; }

class DesertTest : public BattleTest, public ::testing::WithParamInterface<DesertCase> {};

TEST_P(DesertTest, HeadsForTheFarEdgeAtItsOwnX) {
  const DesertCase& c = GetParam();
  Tank* tank = battle->addTank(0, vec3(c.x, 2, 10));
  tank->turretAngle = 0;
  tank->selected = true;
  // Only changes the state. The deserted mark, the deselection and the waypoint come with the next
  // update, which is why they are checked after it.
  tank->desert();
  EXPECT_EQ(tank->state, Desert);
  tank->update(0);
  EXPECT_TRUE(tank->deserted);
  EXPECT_FALSE(tank->selected);
  EXPECT_EQ(tank->state, MoveTo);
  // The x coordinate is cut to a whole number towards zero, so -37.6 becomes -37 and not -38.
  EXPECT_EQ(tank->waypoint, vec3(c.expectedX, 8, 100));
}

INSTANTIATE_TEST_SUITE_P(Deserters, DesertTest,
                         ::testing::Values(DesertCase{"NegativeXTruncatesUp", -37.6f, -37},
                                           DesertCase{"PositiveXTruncatesDown", 37.6f, 37},
                                           DesertCase{"Centre", 0.4f, 0}),
                         [](const ::testing::TestParamInfo<DesertCase>& info) { return std::string(info.param.name); });

TEST_F(Behaviour, DeserterIdlesAtTheEdgeSpinningItsTurret) {
  // Puts the next spawn far beyond the test's time, so no enemy turns up to shoot the deserter.
  system()->spawnTimer = 1e9f;  // this tank alone
  Tank* tank = battle->addTank(0, vec3(20, 2, 30));
  tank->desert();
  float lastZ = tank->position.z;
  // Gives the drive at most 1800 steps, or 30 s, so a tank that never arrives fails the check
  // below instead of looping forever.
  for (int step = 0; step < 60 * 30 && tank->state != Idle; ++step) {
    battle->step(1 / 60.0f);
    ASSERT_TRUE(finite(tank->position));
    lastZ = tank->position.z;
  }
  ASSERT_EQ(tank->state, Idle);
  // The waypoint is at z = 100, the radius is 10 and the turret point is 3 units from the tank, so
  // it should stop at about 87 or beyond; 80 leaves some room.
  EXPECT_GT(lastZ, 80.0f);
  const float turret = tank->turretAngle;
  const vec3 steering = tank->steering;
  battle->step(1.0f);
  // An idle turret turns π/10 per second, one full turn in 20 s.
  EXPECT_NEAR(tank->turretAngle - turret, PI / 10, 1e-4f);
  EXPECT_EQ(tank->steering, steering);
  EXPECT_EQ(tank->state, Idle);
}

struct TurnCase {
  const char* name;
  vec3 steering;
  float heading;
  float expected;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TurnTest : public BattleTest, public ::testing::WithParamInterface<TurnCase> {};

// Half a turn per second over 0.25 s makes a step of π/4. Steering along +x asks for a heading of
// π/2: from 0.29 away the hull lands exactly on it, from 0.31 away it takes the full step, so the
// snap limit lies between the two.
TEST_P(TurnTest, HullTurnsHalfATurnPerSecondWithoutWrapping) {
  const TurnCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  tank->state = Idle;  // steers nothing: the hull follows the steering as it stands
  tank->steering = c.steering;
  tank->heading = c.heading;
  tank->update(EXACT_DT);
  EXPECT_NEAR(tank->heading, c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurnTest,
    ::testing::Values(TurnCase{"NoSteeringNoTurn", vec3(0, 0, 0), 1.0f, 1.0f},
                      TurnCase{"TurnsUpTowardsPlusX", vec3(1, 0, 0), 0.0f, PI / 4},
                      TurnCase{"TurnsDownTowardsMinusX", vec3(-1, 0, 0), 0.0f, -PI / 4},
                      TurnCase{"SnapsWhenClose", vec3(1, 0, 0), PI / 2 - 0.29f, PI / 2},
                      TurnCase{"JustOutsideTheSnapTurns", vec3(1, 0, 0), PI / 2 - 0.31f, PI / 2 - 0.31f + PI / 4},
                      // From 3.0 to about -3.13 the short way crosses ±π; the hull turns the long way.
                      TurnCase{"TurnsTheLongWay", vec3(-0.01f, 0, -1), 3.0f, 3.0f - PI / 4}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

struct AimCase {
  const char* name;
  float heading, turretAngle;
  vec3 offset;  // of the aimed-at point from the tank
};

void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class AimTest : public BattleTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimTest, DrawnTurretPointsAtThePoint) {
  const AimCase& c = GetParam();
  Tank* tank = tankHere(*battle);
  tank->heading = c.heading;
  tank->turretAngle = c.turretAngle;
  tank->aimAt(HERE + c.offset);
  const float world = tank->heading + tank->turretAngle;
  // The turret is drawn at the sum of both angles, and at a sum of 0 it points along -z. Comparing
  // directions instead of angles accepts results that differ by whole turns. For a point along +z
  // the sum must be π, so a hull at 2 needs a turret angle of about 1.14.
  const vec3 drawn(-std::sin(world), 0, -std::cos(world));
  // Height plays no part in the aim: the offset (3, 7, 4) counts as (0.6, 0, 0.8).
  const vec3 flat = Tesk::normalize(vec3(c.offset.x, 0, c.offset.z));
  EXPECT_NEAR(drawn.x, flat.x, 1e-5f);
  EXPECT_NEAR(drawn.z, flat.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Aims, AimTest,
                         ::testing::Values(AimCase{"PlusX", 0, PI, vec3(10, 0, 0)},
                                           AimCase{"PlusZTurnedHull", 2, 0.5f, vec3(0, 0, 10)},
                                           AimCase{"BehindLeft", -1, 7, vec3(-5, 0, -5)},
                                           AimCase{"AboveAndAhead", 3, -2, vec3(3, 7, 4)}),
                         [](const ::testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

TEST_F(Behaviour, AimingAtItsOwnPositionLeavesTheTurret) {
  Tank* tank = tankHere(*battle);
  tank->turretAngle = 1.25f;
  tank->aimAt(HERE);
  // There is no direction to a point at distance zero, so the angle must stay exactly as it was,
  // hence no tolerance.
  EXPECT_EQ(tank->turretAngle, 1.25f);
  // A chase onto the same spot neither steers nor breaks the numbers.
  Tank* enemy = battle->addTank(1, HERE);
  tank->attack(enemy);
  tank->update(1 / 60.0f);
  // Distance 0 is inside the attack range, so a single update already ends the chase.
  EXPECT_EQ(tank->state, Attack);
  EXPECT_TRUE(std::isfinite(tank->turretAngle));
  EXPECT_TRUE(finite(tank->velocity));
}

}  // namespace
