#include <Tesk/Random.h>

#include <algorithm>
#include <cmath>

#include "Battle/Projectiles.h"
#include "Battle/Tank.h"

using Tesk::vec3;

namespace {

const float PI = 3.1415927f;
// The turret sweeps at this rate while the tank patrols, drives or idles.
const float TURRET_SPIN = PI / 10;
// A hull this close to its steering direction snaps onto it.
const float HEADING_SNAP = 0.3f;
// Patrol waypoints are drawn this far around the turret point.
const int WANDER = 20;
// Waypoints stay on the map within this distance of the centre.
const float MAP_EDGE = 100.0f;
// Deserters drive to this edge of the map.
const float DESERT_EDGE = 100.0f;
const float RELOAD_SECONDS = 1.0f;
const float MUZZLE_OFFSET = 7.0f;
const float SHELL_SPEED = 1.0f;
const int SHELL_DAMAGE = 1;

// d scaled to the given length; the zero vector when d has no direction
// (identical points) or no finite length, so that a tank standing on its
// goal simply receives no push.
vec3 scaledDirection(vec3 d, float length) {
  const float l = d.length();
  if (!(l > 0) || !std::isfinite(l)) return vec3(0, 0, 0);
  return d * (length / l);
}

float clampToMap(float v) { return std::max(-MAP_EDGE, std::min(MAP_EDGE, v)); }

}  // namespace

vec3 seek(vec3 from, vec3 to, float speed) { return scaledDirection(to - from, speed); }

vec3 pursue(vec3 from, vec3 to, vec3 targetSteering, float speed) {
  // Aim where the target will be after the time it takes to cover the
  // distance at this speed.
  const float T = (to - from).length() / speed;
  if (!std::isfinite(T)) return seek(from, to, speed);
  return scaledDirection(to + targetSteering * T - from, speed);
}

void Tank::applySteering(vec3 s) {
  steering = s * 0.5f;
  AddVelocity(s * 0.5f);
}

void Tank::aimAt(vec3 p) {
  const vec3 d = p - position;
  // A point at the tank's own position gives no direction to aim in: the
  // turret stays where it is instead of turning to an undefined angle.
  if (!(d.length() > 0)) return;
  const vec3 n = Tesk::normalize(d);
  const vec3 f(-Tesk::sin(turretAngle), 0, -Tesk::cos(turretAngle));
  turretAngle += (Tesk::atan2(f.z, f.x) - Tesk::atan2(n.z, n.x)) - heading;
}

namespace {

// Whether the tank is still one of the battle's tanks.
bool listed(const std::vector<Tank*>* tanks, const Tank* tank) {
  return tanks != nullptr && std::find(tanks->begin(), tanks->end(), tank) != tanks->end();
}

}  // namespace

void Tank::update(float dt) {
  reloadTimer -= dt;
  switch (state) {
    case Patrol: patrol(dt); break;
    case Chase: chase(); break;
    case Attack: attackTarget(); break;
    case MoveTo: driveToWaypoint(dt); break;
    case Idle: idle(dt); break;
    case Desert: startDeserting(); break;
  }
  turnHull(dt);
}

void Tank::patrol(float dt) {
  turretAngle += dt * TURRET_SPIN;
  waypoint.y = cruiseHeight;
  const vec3 p = turretPoint();
  if ((waypoint - p).length() < arrivalRadius) {
    // Two draws, z first, then x: the order is part of a seeded battle.
    const int r1 = Tesk::Random::get(-WANDER, WANDER);
    waypoint.z = p.z + r1;
    const int r2 = Tesk::Random::get(-WANDER, WANDER);
    waypoint.x = p.x + r2;
    waypoint.y = 1.0f;
  }
  applySteering(seek(p, waypoint, speed));
  // Pulled back onto the map after this step's steering was taken.
  waypoint.x = clampToMap(waypoint.x);
  waypoint.z = clampToMap(waypoint.z);
  lookForEnemy();
}

void Tank::lookForEnemy() {
  // The nearest enemy in sight; on equal distances the earlier one.
  if (tanks == nullptr) return;
  float best = Tesk::maxFloat;
  for (Tank* enemy : *tanks) {
    if (enemy == nullptr || enemy->side == side) continue;
    const float d = (position - enemy->position).length();
    if (d < sightRange && d < best) {
      best = d;
      target = enemy;
      state = Chase;
    }
  }
}

void Tank::chase() {
  if (target == nullptr || target->deserted) {
    state = Patrol;
    return;
  }
  aimAt(target->position);
  const float d = (position - target->position).length();
  if (d < attackRange) {
    state = Attack;
    steering = vec3(0, 0, 0);
    velocity = vec3(0, 0, 0);
  } else {
    applySteering(pursue(position, target->position, target->steering, speed));
  }
}

void Tank::attackTarget() {
  if (target == nullptr || target->deserted) {
    state = Patrol;
    return;
  }
  aimAt(target->position);
  if (!listed(tanks, target)) {
    state = Patrol;
    return;
  }
  const vec3 dir = scaledDirection(target->position - position, 1.0f);
  const vec3 muzzle = position + vec3(0, 1, 0) + dir * MUZZLE_OFFSET;
  if (projectileId < 0 && reloadTimer <= 0 && projectiles != nullptr) {
    reloadTimer = RELOAD_SECONDS;
    projectileId = projectiles->fire(muzzle, target, SHELL_SPEED, SHELL_DAMAGE, this);
  }
  if ((position - target->position).length() > attackRange) state = Chase;
}

void Tank::driveToWaypoint(float dt) {
  turretAngle += dt * TURRET_SPIN;
  const vec3 p = turretPoint();
  if ((waypoint - p).length() < arrivalRadius) state = deserted ? Idle : Patrol;
  applySteering(seek(p, waypoint, speed));
}

void Tank::idle(float dt) { turretAngle += dt * TURRET_SPIN; }

void Tank::startDeserting() {
  deserted = true;
  selected = false;
  const vec3 p = turretPoint();
  waypoint = vec3(std::trunc(p.x), cruiseHeight, DESERT_EDGE);
  state = MoveTo;
}

void Tank::turnHull(float dt) {
  // The hull turns towards its steering at half a turn per second, the
  // short or the long way as the raw angles say, and snaps on when close.
  if (steering.length() == 0) return;
  const float a = Tesk::atan2(steering.x, steering.z);
  if (Tesk::abs(a - heading) > HEADING_SNAP) {
    if (heading > a)
      heading -= dt * PI;
    else
      heading += dt * PI;
  } else {
    heading = a;
  }
}
