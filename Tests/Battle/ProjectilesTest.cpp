#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/ParticleSystem.h"
#include "Battle/Projectiles.h"
#include "Battle/Tank.h"
#include "Engine/PhysicsWorld.h"
#include "Session/Session.h"
#include "Support/BattleWorld.h"
#include "Support/ShellPool.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const float DT = 1.0f / 60;

// The pool's free slots, in order.
std::set<int> freeSlots(const Projectiles& pool) {
  std::set<int> slots;
  for (int i = 0; i < pool.capacity; ++i) {
    if (pool.inactiveProjectiles.count(i)) slots.insert(i);
  }
  return slots;
}


TEST_F(ProjectilePool, EverySlotStartsFreeWithAnInactiveShellBodyInTheWorld) {
  makePool(6);
  ASSERT_EQ(world.currentDynamicObjects, 6);
  EXPECT_EQ(freeSlots(*pool), (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(pool->inactiveProjectiles.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const PhysicsObject* body = pool->bodies[i];
    EXPECT_EQ(world.dynamicObjects[i], body);
    EXPECT_FALSE(body->active);
    EXPECT_EQ(body->type, PROJECTILE);
    EXPECT_TRUE(body->ignoreGravity);
    EXPECT_TRUE(body->fixedRotation);
    EXPECT_FALSE(body->kinematic);
    EXPECT_EQ(body->mass, 0.01f);
    EXPECT_EQ(body->collider.radius, 0.05f);
    EXPECT_EQ(body->owner, &pool->records[i]);
    EXPECT_EQ(pool->timeToLive[i], 0.0f);
    // No slot has flown yet, so none has a trail.
    EXPECT_EQ(pool->trails[i], nullptr);
  }
}

TEST_F(ProjectilePool, ShotsTakeTheSmallestFreeSlotAndReuseEndedOnes) {
  makePool(8);
  Tank* shooter = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));

  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 0);
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 1);
  EXPECT_EQ(pool->timeToLive[1], 3.0f);
  EXPECT_EQ(pool->records[1].damage, 1);
  EXPECT_EQ(pool->records[1].shooter, shooter);
  EXPECT_EQ(pool->records[1].target, target);
  EXPECT_EQ(pool->targets[1], target);
  EXPECT_EQ(pool->shooters[1], shooter);
  EXPECT_TRUE(live(0));
  EXPECT_TRUE(live(1));

  // A slot's first shot makes its trail of 100 particles, all waiting.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(pool->trails[i], nullptr);
    EXPECT_EQ(pool->trails[i]->count, 100);
    for (float ttl : pool->trails[i]->timeToLive) EXPECT_LE(ttl, 0.0f);
  }
  EXPECT_EQ(pool->trails[2], nullptr);

  pool->kill(0, false);
  EXPECT_FALSE(live(0));
  // A shell ended twice in one tick (its target's contact, then its time)
  // frees its slot once.
  pool->kill(0, false);
  EXPECT_EQ(pool->inactiveProjectiles.size(), 7u);
  ParticleSystem* firstTrail = pool->trails[0];
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 0);
  // A reused slot keeps its trail.
  EXPECT_EQ(pool->trails[0], firstTrail);
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 2);
  EXPECT_EQ(freeSlots(*pool), (std::set<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(pool->inactiveProjectiles.size(), 5u);
}

TEST_F(ProjectilePool, FullPoolStopsTheProgram) {
  EXPECT_DEATH(
      {
        makePool(2);
        Tank* target = addTank(1, vec3(40, 6, 0));
        for (int i = 0; i < 3; ++i) pool->fire(vec3(0, 7, 0), target, 1.0f, 1, nullptr);
      },
      "inactiveProjectiles.size\\(\\) > 0");
}

// The shell leaves along the line to its target at the given speed, its nose
// (the mesh's +x) turned onto that line. Standing on its target it has no
// line yet and leaves upwards; straight along -x the turn has no axis.
TEST_F(ProjectilePool, ShellLeavesTowardsItsTargetNoseFirst) {
  struct Case {
    vec3 offset;     // target - muzzle
    vec3 direction;  // expected direction of flight
  };
  const Case cases[] = {
      {vec3(0, 0, 40), vec3(0, 0, 1)},         {vec3(30, 0, 40), vec3(0.6f, 0, 0.8f)},
      {vec3(0, -3, 4), vec3(0, -0.6f, 0.8f)},  {vec3(25, 0, 0), vec3(1, 0, 0)},
      {vec3(-25, 0, 0), vec3(-1, 0, 0)},       {vec3(-25, 1e-6f, 0), vec3(-1, 0, 0)},
      {vec3(0, 0, 0), vec3(0, 1, 0)},          {vec3(1e-9f, 0, 0), vec3(0, 1, 0)},
  };
  makePool(1);
  Tank* target = addTank(1, vec3(0, 6, 0), false);
  for (const Case& c : cases) {
    const vec3 muzzle = target->position - c.offset;
    const int slot = pool->fire(muzzle, target, 2.0f, 1, nullptr);
    PhysicsObject* body = pool->bodies[slot];
    SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y << ", " << c.offset.z);
    EXPECT_EQ(body->position, muzzle);
    EXPECT_EQ(body->collider.center, muzzle);
    EXPECT_NEAR(body->velocity.x, 2 * c.direction.x, 1e-5f);
    EXPECT_NEAR(body->velocity.y, 2 * c.direction.y, 1e-5f);
    EXPECT_NEAR(body->velocity.z, 2 * c.direction.z, 1e-5f);
    const PhysicsOrientation q = body->orientation;
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
    // The drawing matrix carries the nose (+x) onto the direction at half size.
    const vec4 nose = body->GetMatrix() * vec4(1, 0, 0, 0);
    EXPECT_NEAR(nose.x, 0.5f * c.direction.x, 1e-5f);
    EXPECT_NEAR(nose.y, 0.5f * c.direction.y, 1e-5f);
    EXPECT_NEAR(nose.z, 0.5f * c.direction.z, 1e-5f);
    pool->kill(slot, false);
  }
}

// A shell on its way passes through a tank it was not fired at: that tank
// reports the contact and keeps its health, the shell flies on. Touching its
// target ends it with a hit for its shooter.
TEST_F(ProjectilePool, ShellFliesThroughOtherTanksAndEndsOnItsTarget) {
  makePool(4);
  Tank* shooter = addTank(0, vec3(-60, 6, 0));
  Tank* bystander = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));
  const int slot = fire(vec3(-3, 6, 0), target, shooter);
  PhysicsObject* body = pool->bodies[slot];

  events.clear();
  world.Update(DT);
  EXPECT_EQ(reportedEvents(), "Collision with 1\n");
  EXPECT_TRUE(live(slot));
  EXPECT_EQ(bystander->health, 10);
  EXPECT_EQ(shooter->hits, 0);
  EXPECT_EQ(shooter->projectileId, slot);

  body->position = body->collider.center = vec3(35, 6, 0);
  events.clear();
  world.Update(DT);
  EXPECT_EQ(reportedEvents(), "Collision with 1\n");
  EXPECT_FALSE(live(slot));
  EXPECT_EQ(pool->inactiveProjectiles.count(slot), 1u);
  EXPECT_EQ(target->health, 9);
  EXPECT_EQ(bystander->health, 10);
  EXPECT_EQ(shooter->hits, 1);
  EXPECT_EQ(shooter->projectileId, -1);
}

// When its time is up a shell ends; farther than the distance threshold from
// its target it counts as a hit, within it as a miss.
TEST_F(ProjectilePool, ExpiredShellCountsByItsDistanceFromTheTarget) {
  struct Case {
    float distance;
    const char* reported;  // the events of the shell's end
    int hits;
  };
  const Case cases[] = {
      {30.0f, "Hit\n", 1},
      {20.5f, "Hit\n", 1},
      {20.0f, "ShellExpired\n", 0},
      {5.0f, "ShellExpired\n", 0},
      {0.0f, "ShellExpired\n", 0},
  };
  makePool(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance);
    Tank* shooter = addTank(0, vec3(0, 6, 0), false);
    Tank* target = addTank(1, vec3(40, 6, 0), false);
    const int slot = fire(vec3(3, 7, 0), target, shooter);
    pool->timeToLive[slot] = 0;
    pool->bodies[slot]->position = target->position + vec3(0, 0, c.distance);
    events.clear();
    pool->update(DT);
    EXPECT_EQ(reportedEvents(), c.reported);
    EXPECT_FALSE(live(slot));
    EXPECT_EQ(shooter->hits, c.hits);
    EXPECT_EQ(shooter->projectileId, -1);
    EXPECT_EQ(target->health, 10);
  }
}

// Left to fly, a shell whose target runs away faster than it flies ends far
// from it after three seconds; one at a target out of the world's reach
// circles it and ends within the threshold.
TEST_F(ProjectilePool, ShellsEndAfterThreeSeconds) {
  struct Case {
    const char* name;
    vec3 targetVelocity;  // units per second
    const char* reported;  // the events of the shell's end
    int hits;
  };
  const Case cases[] = {
      {"fleeing target", vec3(0, 0, 80), "Hit\n", 1},
      {"standing target", vec3(0, 0, 0), "ShellExpired\n", 0},
  };
  makePool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tank* shooter = addTank(0, vec3(0, 6, 0), false);
    Tank* target = addTank(1, vec3(40, 6, 0), false);
    shooter->turretAngle = -1.5707964f;
    const int slot = fire(shooter->turretPoint(), target, shooter);
    int steps = 0;
    events.clear();
    while (live(slot) && steps < 400) {
      target->position += c.targetVelocity * DT;
      step();
      ++steps;
    }
    EXPECT_EQ(reportedEvents(), c.reported);
    // 3 s of 1/60 s steps, and the step that sees the time run out.
    EXPECT_NEAR(steps, 181, 1);
    EXPECT_EQ(shooter->hits, c.hits);
    EXPECT_EQ(shooter->projectileId, -1);
  }
}

// A shell whose target left the battle ends at its next update without a
// hit, whether its time is up or not.
TEST_F(ProjectilePool, ShellOfARemovedTargetEndsWithoutAHit) {
  const float timesLeft[] = {2.5f, 0.0f};
  makePool(2);
  for (float timeLeft : timesLeft) {
    SCOPED_TRACE(testing::Message() << "time left " << timeLeft);
    Tank* shooter = addTank(0, vec3(0, 6, 0));
    Tank* target = addTank(1, vec3(40, 6, 0));
    const int slot = fire(vec3(3, 7, 0), target, shooter);
    pool->timeToLive[slot] = timeLeft;
    world.RemoveDynamicObject(target);
    pool->forgetTank(target);
    EXPECT_EQ(pool->targets[slot], nullptr);
    EXPECT_TRUE(live(slot));
    events.clear();
    pool->update(DT);
    EXPECT_EQ(reportedEvents(), "");
    EXPECT_FALSE(live(slot));
    EXPECT_EQ(shooter->hits, 0);
    EXPECT_EQ(shooter->projectileId, -1);
    world.RemoveDynamicObject(shooter);
  }
}

TEST_F(ProjectilePool, ForgettingATankClearsItAsShooterAndAsTargetEverywhere) {
  makePool(4);
  Tank* a = addTank(0, vec3(0, 6, 0));
  Tank* b = addTank(1, vec3(40, 6, 0));
  Tank* c = addTank(1, vec3(-40, 6, 0));
  const int aAtB = pool->fire(vec3(3, 7, 0), b, 1.0f, 1, a);
  const int bAtA = pool->fire(vec3(37, 7, 0), a, 1.0f, 1, b);
  const int cAtB = pool->fire(vec3(-37, 7, 0), b, 1.0f, 1, c);
  pool->forgetTank(a);
  EXPECT_EQ(pool->shooters[aAtB], nullptr);
  EXPECT_EQ(pool->targets[aAtB], b);
  EXPECT_EQ(pool->shooters[bAtA], b);
  EXPECT_EQ(pool->targets[bAtA], nullptr);
  EXPECT_EQ(pool->shooters[cAtB], c);
  EXPECT_EQ(pool->targets[cAtB], b);
}

// A shell whose shooter was dropped flies without the climb of the arc and
// still ends on its target, but reports to nobody.
TEST_F(ProjectilePool, ShellOfADroppedShooterStillFliesAndEndsUnreported) {
  struct Case {
    bool dropped;
    int hits;
  };
  const Case cases[] = {{false, 1}, {true, 0}};
  makePool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped ? "dropped" : "kept");
    Tank* shooter = addTank(0, vec3(0, 6, 0));
    Tank* target = addTank(1, vec3(40, 6, 0));
    shooter->turretAngle = -1.5707964f;
    const vec3 muzzle = shooter->turretPoint();
    const int slot = fire(vec3(muzzle.x, 6, muzzle.z), target, shooter);
    if (c.dropped) pool->dropShooter(slot);
    pool->update(DT);
    const vec3 v = pool->bodies[slot]->velocity;
    if (c.dropped) {
      EXPECT_EQ(v.y, 0.0f);
    } else {
      EXPECT_GT(v.y, 9.0f);
    }
    int steps = 1;
    while (live(slot) && steps < 200) {
      world.Update(DT);
      if (live(slot)) pool->update(DT);
      ++steps;
    }
    EXPECT_FALSE(live(slot));
    EXPECT_LT(steps, 180);
    EXPECT_EQ(target->health, 9);
    EXPECT_EQ(shooter->hits, c.hits);
    // Nobody told the dropped shooter that its shot is over.
    EXPECT_EQ(shooter->projectileId, c.dropped ? slot : -1);
    world.RemoveDynamicObject(shooter);
    world.RemoveDynamicObject(target);
  }
}

// The game's battle step advances the pool before the world: a shell is
// steered and integrated by the pool, then integrated once more by the world,
// so it covers about twice its speed times dt per frame.
TEST_F(ProjectilePool, TheGamesBattleStepMovesShellsBeforeTheWorld) {
  Session session;
  Battle* battle = newBattle(session, flatGround());
  battle->tankSystem.spawnTimer = 1e9f;
  Tank* target = addTank(1, vec3(40, 7, 0), false);
  battle->world.AddDynamicObject(target);
  const int slot = battle->projectiles.fire(vec3(0, 7, 0), target, 1.0f, 1, nullptr);
  stepBattle(session, DT);
  const PhysicsObject* body = battle->projectiles.bodies[slot];
  // 20 units a second towards the target, damped by 2 % at each of the two
  // integrations.
  EXPECT_NEAR(body->position.x, 20 * DT * 0.98f + 20 * DT * 0.98f * 0.98f, 1e-5f);
  EXPECT_EQ(body->position.y, 7.0f);
  EXPECT_NEAR(body->velocity.x, 20 * 0.98f * 0.98f, 1e-4f);
  battle->world.RemoveDynamicObject(target);
}


}  // namespace
