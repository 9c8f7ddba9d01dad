#include "Battle/Tank.h"

#include <Tesk/Random.h>

using Tesk::vec3;

namespace {
float clamp(float x, float low, float high) { return x < low ? low : (x > high ? high : x); }
}  // namespace

Tank::Tank(int side) : PhysicsObject(TANK, true, true, true, 10.0f), side(side) {
  // The tank system integrates a tank itself; the world only reports its contacts.
  collider.radius = 6.0f;
  owner = this;
  callback = [this](COLLIDING_OBJECT type, void* partner) { onCollision(type, partner); };
  heading = (float)Tesk::Random::get(3);
  previousHeading = heading;
}

float Tank::healthFraction() const { return clamp(health / 10.0f, 0.0f, 1.0f); }

float Tank::experienceFraction() const { return clamp(hits / 10.0f, 0.0f, 1.0f); }

bool Tank::nearDesertion() const {
  return health > 0 && !deserted && hits < DESERTION_HITS && hits >= DESERTION_HITS - NEAR_DESERTION_HITS;
}

void Tank::addHit() { hits += 1; }

void Tank::desert() { state = Desert; }

void Tank::attack(Tank* enemy) {
  target = enemy;
  state = Chase;
}

void Tank::forget(Tank* tank) {
  if (target == tank) target = nullptr;
}

void Tank::moveTo(vec3 point) {
  waypoint = vec3(clamp(point.x, -100.0f, 100.0f), point.y, clamp(point.z, -100.0f, 100.0f));
  state = MoveTo;
}

vec3 Tank::turretPoint() const {
  return position + vec3(0, 1, 0) + vec3(-Tesk::sin(turretAngle), 0, -Tesk::cos(turretAngle)) * 3.0f;
}

void Tank::onCollision(COLLIDING_OBJECT type, void* partner) {
  if (events != nullptr) {
    BattleEvent collision{BattleEvent::Collision, position};
    collision.other = (int)type;
    events->push_back(collision);
  }
  if (type != PROJECTILE || partner == nullptr) return;
  // A shell hurts only the tank it was fired at; passing through another
  // tank on its way leaves that one whole.
  const ProjectileRecord* record = static_cast<const ProjectileRecord*>(partner);
  if (record->target == this) health -= record->damage;
}
