/*
 * Checks one tank's record: its starting values, clamped fractions, orders, turret point and its
 * answer to a contact. Most tests build the tank on the stack and call it directly, with no
 * physics world. A contact reaches it through its callback, which takes the partner's kind and
 * owner pointer, lowers health only for a shell aimed at this tank, and adds an event to the list
 * the test attaches. One test drives that callback from a real world step, and the last deletes
 * bodies through their base pointer.
 */
#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include "Engine/PhysicsWorld.h"
#include "Battle/Tank.h"

using Tesk::vec3;

TEST(TankRecord, NewTankIsAKinematicSphereOfRadiusSixOwnedByItself) {
  Tank tank(1);
  EXPECT_EQ(tank.type, TANK);
  EXPECT_TRUE(tank.ignoreGravity);
  EXPECT_TRUE(tank.fixedRotation);
  EXPECT_TRUE(tank.kinematic);
  EXPECT_TRUE(tank.active);
  EXPECT_EQ(tank.mass, 10.0f);
  EXPECT_EQ(tank.collider.radius, 6.0f);
  EXPECT_EQ(tank.owner, &tank);
  EXPECT_TRUE((bool)tank.callback);
  EXPECT_EQ(tank.side, 1);
  EXPECT_EQ(tank.health, 10);
  EXPECT_EQ(tank.hits, 0);
  EXPECT_EQ(tank.projectileId, -1);
  EXPECT_EQ(tank.state, Patrol);
  EXPECT_EQ(tank.turretAngle, 3.1415927f);
  EXPECT_EQ(tank.waypoint, vec3(25, 8, 15));
  EXPECT_EQ(tank.target, nullptr);
}

TEST(TankRecord, HeadingIsAWholeNumberOfRadiansFromZeroToThree) {
  bool seen[4] = {false, false, false, false};
  // The fixed seed makes the 200 headings repeatable, so whether all four values turn up does not
  // vary between runs.
  Tesk::Random::init(7);
  for (int i = 0; i < 200; ++i) {
    Tank tank(0);
    const int h = (int)tank.heading;
    // The cast drops any fraction, so equality here proves the heading is whole. The two range
    // checks must stop the test on failure because h then indexes seen.
    ASSERT_EQ((float)h, tank.heading);
    ASSERT_GE(h, 0);
    ASSERT_LE(h, 3);
    seen[h] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

TEST(TankRecord, FractionsAreClampedToZeroAndOne) {
  struct Case {
    int health, hits;
    float healthFraction, experienceFraction;
  };
  // Both fractions are tenths: health 7 gives 0.7 and 5 hits give 0.5. Health -3 and 15 and hits
  // -1 and 12 lie outside 0 to 10 and pin both ends of each clamp.
  const Case cases[] = {
      {10, 0, 1.0f, 0.0f},  {7, 5, 0.7f, 0.5f},   {0, 10, 0.0f, 1.0f},
      {-3, 12, 0.0f, 1.0f}, {15, -1, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Tank tank(0);
    tank.health = c.health;
    tank.hits = c.hits;
    EXPECT_FLOAT_EQ(tank.healthFraction(), c.healthFraction) << "health " << c.health;
    EXPECT_FLOAT_EQ(tank.experienceFraction(), c.experienceFraction) << "hits " << c.hits;
  }
}

TEST(TankRecord, ExperienceStaysFullAfterMoreThanTenHits) {
  Tank tank(0);
  for (int i = 0; i < 10; ++i) tank.addHit();
  EXPECT_EQ(tank.experienceFraction(), 1.0f);
  tank.addHit();
  tank.addHit();
  // The count itself is not capped; only the fraction stops at 1.
  EXPECT_EQ(tank.hits, 12);
  EXPECT_EQ(tank.experienceFraction(), 1.0f);
}

TEST(TankRecord, MoveToClampsTheWaypointToTheBattlefield) {
  struct Case {
    vec3 point, waypoint;
  };
  // Only x and z are limited, to -100 and 100; y passes through, even when it is -7. Points inside
  // or exactly on the edge come back unchanged.
  const Case cases[] = {
      {vec3(150, 3, -250), vec3(100, 3, -100)},
      {vec3(-101, -7, 100.5f), vec3(-100, -7, 100)},
      {vec3(12.5f, 8, -40), vec3(12.5f, 8, -40)},
      {vec3(100, 0, -100), vec3(100, 0, -100)},
  };
  for (const Case& c : cases) {
    Tank tank(0);
    tank.moveTo(c.point);
    EXPECT_EQ(tank.waypoint, c.waypoint);
    EXPECT_EQ(tank.state, MoveTo);
  }
}

TEST(TankRecord, AttackForgetAndDesert) {
  Tank tank(0), enemy(1), other(1);
  tank.attack(&enemy);
  EXPECT_EQ(tank.target, &enemy);
  EXPECT_EQ(tank.state, Chase);
  // Forgetting a tank that is not the current target must leave the chase alone.
  tank.forget(&other);
  EXPECT_EQ(tank.target, &enemy);
  EXPECT_EQ(tank.state, Chase);
  tank.forget(&enemy);
  EXPECT_EQ(tank.target, nullptr);
  tank.desert();
  EXPECT_EQ(tank.state, Desert);
}

TEST(TankRecord, TurretPointIsThreeUnitsOutAlongTheTurretAndOneUp) {
  struct Case {
    float angle;
    vec3 offset;
  };
  // The offset is (-3 sin a, 1, -3 cos a): angle 0 points along -z, and a quarter turn along -x.
  const Case cases[] = {
      {3.1415927f, vec3(0, 1, 3)},
      {0.0f, vec3(0, 1, -3)},
      {1.5707964f, vec3(-3, 1, 0)},
  };
  for (const Case& c : cases) {
    Tank tank(0);
    tank.position = vec3(10, 6, -20);
    tank.turretAngle = c.angle;
    const vec3 p = tank.turretPoint() - tank.position;
    EXPECT_NEAR(p.x, c.offset.x, 1e-5f) << "angle " << c.angle;
    EXPECT_NEAR(p.y, c.offset.y, 1e-5f) << "angle " << c.angle;
    EXPECT_NEAR(p.z, c.offset.z, 1e-5f) << "angle " << c.angle;
  }
}

TEST(TankRecord, OnlyAShellAimedAtTheTankTakesItsDamage) {
  Tank tank(0), other(1);
  // The first number is the damage and the last pointer the tank aimed at: damage 3 takes health
  // from 10 to 7. In atOther this tank is only the middle pointer, so it loses nothing.
  ProjectileRecord atTank{1, &other, &tank};
  ProjectileRecord atTankHard{3, &other, &tank};
  ProjectileRecord atOther{1, &tank, &other};
  BattleEvents events;
  tank.events = &events;
  struct Case {
    COLLIDING_OBJECT type;
    void* partner;
    int health;
  };
  const Case cases[] = {
      {PROJECTILE, &atTank, 9},
      {PROJECTILE, &atTankHard, 7},
      {PROJECTILE, &atOther, 10},
      {PROJECTILE, nullptr, 10},
      // Another tank's owner is the tank itself, not a shell's record.
      {TANK, &other, 10},
  };
  for (const Case& c : cases) {
    // Health and events are reset for each case, so neither damage nor reports add up across the
    // table.
    tank.health = 10;
    tank.position = vec3(1, 2, 3);
    events.clear();
    tank.callback(c.type, c.partner);
    // Every contact is reported, with the partner's kind, where the tank is.
    ASSERT_EQ(events.size(), 1u) << c.type;
    EXPECT_EQ(events[0].kind, BattleEvent::Collision);
    EXPECT_EQ(events[0].other, (int)c.type);
    EXPECT_EQ(events[0].position, vec3(1, 2, 3));
    EXPECT_EQ(tank.health, c.health);
  }
}

TEST(TankRecord, AShellPassingThroughAnotherTankOnlyReportsTheContact) {
  PhysicsWorld world;
  Tank bystander(0), target(1);
  // With radius 6, the bystander overlaps the shell at x = 1, while the target at x = 40 is far
  // out of reach. The collider's centre is set along with the position because they are separate
  // fields.
  bystander.position = bystander.collider.center = vec3(0, 6, 0);
  target.position = target.collider.center = vec3(40, 6, 0);
  ProjectileRecord record{1, nullptr, &target};
  PhysicsObject shell(PROJECTILE, true, true, false, 0.01f);
  shell.collider.radius = 0.05f;
  shell.owner = &record;
  int shellContacts = 0;
  shell.callback = [&](COLLIDING_OBJECT, void*) { ++shellContacts; };
  shell.position = shell.collider.center = vec3(1, 6, 0);
  world.AddDynamicObject(&bystander);
  world.AddDynamicObject(&target);
  world.AddDynamicObject(&shell);

  BattleEvents events;
  bystander.events = &events;
  target.events = &events;
  world.Update(1.0f / 60);
  // Both tanks write to this one list, so a single entry shows that the target reported nothing.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, BattleEvent::Collision);
  EXPECT_EQ(events[0].other, (int)PROJECTILE);
  EXPECT_EQ(bystander.health, 10);
  EXPECT_EQ(target.health, 10);
  EXPECT_EQ(shellContacts, 1);
}

// A body type that counts its destructions.
struct CountedBody : PhysicsObject {
  static int destroyed;
  CountedBody() : PhysicsObject(TANK, true, true, true, 10) {}
  // The override compiles only while PhysicsObject's destructor is virtual, which deleting through
  // the base pointer depends on.
  ~CountedBody() override { ++destroyed; }
};
int CountedBody::destroyed = 0;

TEST(TankRecord, DeletingThroughTheBodyPointerDestroysTheWholeObject) {
  CountedBody::destroyed = 0;
  PhysicsObject* body = new CountedBody();
  delete body;
  EXPECT_EQ(CountedBody::destroyed, 1);

  // A tank deleted as a body: its bound callback goes with it.
  PhysicsObject* tank = new Tank(0);
  // The owner is an untyped pointer, so the body is cast back to Tank before its address is
  // compared.
  EXPECT_EQ(tank->owner, static_cast<void*>(static_cast<Tank*>(tank)));
  delete tank;
}
