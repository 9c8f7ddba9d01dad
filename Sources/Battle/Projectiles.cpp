#include "Battle/Projectiles.h"

#include <cassert>

#include <Tesk/Random.h>

#include "Engine/PhysicsWorld.h"
#include "Battle/ParticleSystem.h"

using Tesk::vec3;
using Tesk::vec4;

namespace {

const float LIFETIME = 3.0f;
const float HOMING_SPEED = 20.0f;
const float CLIMB_SPEED = 10.0f;

// d normalised, or the fallback when d has no direction (a shell standing
// exactly on its target): normalising a zero vector would put NaN into the
// body, its matrix and the instance records.
vec3 directionOr(vec3 d, vec3 fallback) {
  const float length = d.length();
  if (!(length > 1e-6f)) return fallback;
  return d * (1.0f / length);
}

// The rotation that turns +x onto the unit vector n, real part first.
PhysicsOrientation turnXOnto(vec3 n) {
  PhysicsOrientation q;
  vec3 axis = vec3(1, 0, 0).cross(n);
  const float axisLength = axis.length();
  if (!(axisLength > 1e-6f)) {
    // n is +x or -x: no axis to turn about. +x needs no turn; -x is half a
    // turn about y (any axis across x would do).
    if (n.x < 0) {
      q.w = 0;
      q.y = 1;
    }
    return q;
  }
  axis *= 1.0f / axisLength;
  // Rounding can push n.x a hair past 1, where acos gives NaN.
  const float c = n.x > 1.0f ? 1.0f : (n.x < -1.0f ? -1.0f : n.x);
  const float half = Tesk::acos(c) * 0.5f;
  const float s = Tesk::sin(half);
  q.w = Tesk::cos(half);
  q.x = axis.x * s;
  q.y = axis.y * s;
  q.z = axis.z * s;
  return q;
}

}  // namespace

void FreeSlots::insert(int slot) {
  if (free[slot]) return;
  free[slot] = 1;
  ++freeCount;
}

void FreeSlots::erase(int slot) {
  if (!free[slot]) return;
  free[slot] = 0;
  --freeCount;
}

int FreeSlots::smallest() const {
  // The shells in flight are few and hold the smallest slots, so the first
  // free one is found after a few steps.
  for (size_t i = 0; i < free.size(); ++i) {
    if (free[i]) return (int)i;
  }
  return -1;
}

Projectiles::Projectiles(int capacity, float distanceThreshold, PhysicsWorld* world)
    : capacity(capacity),
      distanceThreshold(distanceThreshold),
      timeToLive(capacity, 0.0f),
      records(capacity),
      shooters(capacity, nullptr),
      bodies(capacity, nullptr),
      trails(capacity, nullptr),
      targets(capacity, nullptr),
      inactiveProjectiles(capacity),
      previousPositions(capacity),
      world(world) {
  for (int i = 0; i < capacity; ++i) {
    inactiveProjectiles.insert(i);
    PhysicsObject* body = new PhysicsObject(PROJECTILE, true, true, false, 0.01f);
    body->collider.radius = 0.05f;
    body->owner = &records[i];
    body->active = false;
    body->callback = [this, i](COLLIDING_OBJECT, void* partner) {
      // Only the body the shell flies at ends it; anything else it passes
      // through.
      if (partner != nullptr && targets[i] != nullptr && partner == targets[i]->owner) kill(i, true);
    };
    bodies[i] = body;
    world->AddDynamicObject(body);
  }
}

Projectiles::~Projectiles() {
  for (PhysicsObject* body : bodies) {
    world->RemoveDynamicObject(body);
    delete body;
  }
  for (ParticleSystem* trail : trails) delete trail;
}
int Projectiles::fire(vec3 position, PhysicsObject* target, float speed, int damage, Tank* shooter) {
  assert(inactiveProjectiles.size() > 0);

  // The pitch is drawn here, in the battle's order, whether or not anyone
  // listens; the game plays the shot.
  const float pitch = Tesk::Random::get(50, 200) / 100.0f;
  if (events != nullptr) {
    BattleEvent shot{BattleEvent::ShotFired, position};
    shot.pitch = pitch;
    events->push_back(shot);
  }

  const int i = inactiveProjectiles.smallest();
  // Fired from the target's own position the shell has no direction yet: it
  // starts upwards, as the arc would take it anyway.
  const vec3 n = directionOr(target->position - position, vec3(0, 1, 0));

  // A slot's smoke trail is made at its first shot: most of the thousand
  // slots never fly.
  if (trails[i] == nullptr)
    trails[i] = new ParticleSystem(100, position, vec3(0, 10, 0), 10.0f, 0.3f, vec4(0.5f, 0.5f, 0.5f, 1),
                                   vec4(0.5f, 0.5f, 0.5f, 0), 0.0f);

  PhysicsObject* body = bodies[i];
  body->position = position;
  body->collider.center = position;
  previousPositions[i] = position;
  body->active = true;
  body->velocity = n * speed;
  body->orientation = turnXOnto(n);

  timeToLive[i] = LIFETIME;
  records[i] = ProjectileRecord{damage, shooter, target};
  targets[i] = target;
  inactiveProjectiles.erase(i);
  shooters[i] = shooter;
  return i;
}

void Projectiles::update(float dt) {
  for (int i = 0; i < capacity; ++i) {
    PhysicsObject* body = bodies[i];
    if (!body->active) continue;
    if (timeToLive[i] > 0) {
      ParticleSystem* trail = trails[i];
      trail->setPosition(body->position);
      trail->setVelocity(vec3(0, 1, 0));
      trail->update(dt);
      if (targets[i] != nullptr) {
        const vec3 P = body->position;
        const vec3 T = targets[i]->position;
        const float d1 = (P - T).length();
        // On the target itself the shell keeps its heading.
        vec3 v = directionOr(T - P, directionOr(body->velocity, vec3(0, 1, 0))) * HOMING_SPEED;
        if (shooters[i] != nullptr) {
          // Climbs fast while far and flattens out as it closes in. A target
          // on the shooter's own turret point gives no arc rather than an
          // infinite one.
          const float d2 = (shooters[i]->turretPoint() - T).length();
          if (d2 > 0) v.y += CLIMB_SPEED * d1 / d2;
        }
        body->velocity = v;
      } else {
        kill(i, false);
      }
      body->Integrate(dt);
      timeToLive[i] -= dt;
    } else if (targets[i] == nullptr) {
      kill(i, false);
    } else {
      const float d = (body->position - targets[i]->position).length();
      const bool hit = d > distanceThreshold;
      if (events != nullptr)
        events->push_back(BattleEvent{hit ? BattleEvent::Hit : BattleEvent::ShellExpired, body->position});
      kill(i, hit);
    }
  }
}

void Projectiles::kill(int slot, bool notify) {
  bodies[slot]->active = false;
  inactiveProjectiles.insert(slot);
  Tank* shooter = shooters[slot];
  if (shooter != nullptr) {
    shooter->projectileId = -1;
    if (notify) shooter->addHit();
  }
}

void Projectiles::dropShooter(int slot) { shooters[slot] = nullptr; }

void Projectiles::forgetTank(PhysicsObject* tank) {
  for (int i = 0; i < capacity; ++i) {
    if (shooters[i] != nullptr && static_cast<PhysicsObject*>(shooters[i]) == tank) shooters[i] = nullptr;
    if (targets[i] == tank) targets[i] = nullptr;
  }
}

void Projectiles::rememberPoses() {
  for (int i = 0; i < capacity; ++i) {
    if (bodies[i]->active) previousPositions[i] = bodies[i]->position;
  }
}
