#pragma once

#include <vector>

#include <Tesk/Math.h>

#include "Battle/BattleEvents.h"
#include "Engine/PhysicsObject.h"

class Projectiles;

// What a tank is doing; the transitions are the behaviour step's.
enum TankState {
  Patrol = 0,
  Chase = 1,
  Attack = 2,
  MoveTo = 3,
  Idle = 4,
  Desert = 5,
};

struct Tank;

// The hits of its own shells that make a tank desert.
const int DESERTION_HITS = 10;
// A tank this many hits or fewer from deserting is near desertion.
const int NEAR_DESERTION_HITS = 2;

// One slot's shell as its collision partners see it (the body's owner).
struct ProjectileRecord {
  int damage = 0;
  Tank* shooter = nullptr;
  PhysicsObject* target = nullptr;
};

// A tank of one side: a kinematic sphere body of radius 6 that the tank
// system integrates itself, with the fields its behaviour works on. The body
// is the tank itself (its owner leads back here), so the physics world and
// the projectile pool hold the same pointer the tank system does.
struct Tank : PhysicsObject {
  Tesk::vec3 steering;  // the steering impulse last applied, already halved
  bool selected = false;
  int health = 10;
  int hits = 0;  // shells of this tank that the projectile pool counted as hits
  int side;      // 0 or 1
  bool deserted = false;
  int projectileId = -1;  // the pool slot of the shell in flight, -1 when none
  float reloadTimer = 0;
  float turretAngle = 3.1415927f;  // turret yaw relative to the hull
  float heading;                   // hull yaw about y
  std::vector<Tank*>* tanks = nullptr;  // every tank of the battle, owned by the tank system
  Tank* target = nullptr;
  float arrivalRadius = 10.0f;
  Tesk::vec3 waypoint = Tesk::vec3(25, 8, 15);
  float speed = 0.5f;
  float cruiseHeight = 8.0f;
  float sightRange = 100.0f;
  float attackRange = 50.0f;
  TankState state = Patrol;
  Projectiles* projectiles = nullptr;  // the shared pool, not owned
  BattleEvents* events = nullptr;      // where its collisions are reported; not owned
  // The pose at the previous tick, for drawing between two ticks.
  Tesk::vec3 previousPosition;
  float previousHeading = 0;
  float previousTurretAngle = 3.1415927f;

  // A new tank of the given side; its heading is drawn from the generator
  // (0 to 3 radians, a whole number).
  explicit Tank(int side);
  // The body's destructor is virtual: deleting a tank through a
  // PhysicsObject pointer destroys it whole.
  ~Tank() override = default;
  Tank(const Tank&) = delete;
  Tank& operator=(const Tank&) = delete;

  // health / 10, clamped to [0, 1].
  float healthFraction() const;
  // hits / 10, clamped to [0, 1].
  float experienceFraction() const;
  // A live tank that has not deserted and whose next one or two hits make
  // it desert (NEAR_DESERTION_HITS): the drawing marks it.
  bool nearDesertion() const;
  void addHit();
  // Deserting takes effect at the next behaviour step.
  void desert();
  // Chase the enemy.
  void attack(Tank* enemy);
  // Drops the target if it is that tank.
  void forget(Tank* tank);
  // Drive to the point, clamped to [-100, 100] in x and z.
  void moveTo(Tesk::vec3 point);
  // 3 units out along the turret's direction, 1 unit above the centre.
  Tesk::vec3 turretPoint() const;
  // The collision handler: reports the contact; a shell aimed at this tank
  // takes its damage.
  void onCollision(COLLIDING_OBJECT type, void* partner);

  // One behaviour step, then one hull-turning step, by dt seconds.
  void update(float dt);
  // The behaviour step of each state.
  void patrol(float dt);
  void chase();
  void attackTarget();
  void driveToWaypoint(float dt);
  void idle(float dt);
  void startDeserting();
  // Looks for the nearest enemy in sight and chases it.
  void lookForEnemy();
  // Turns the hull towards its steering.
  void turnHull(float dt);
  // Turns the turret so that its drawn direction points at p.
  void aimAt(Tesk::vec3 p);
  // Sets steering to s / 2 and adds s / 2 to the body's velocity.
  void applySteering(Tesk::vec3 s);
};

// Steering rules, each a vector of length speed (or zero between identical points).
Tesk::vec3 seek(Tesk::vec3 from, Tesk::vec3 to, float speed);
Tesk::vec3 pursue(Tesk::vec3 from, Tesk::vec3 to, Tesk::vec3 targetSteering, float speed);
