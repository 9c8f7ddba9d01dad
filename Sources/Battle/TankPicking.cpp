// The player's hand: a ray from the camera picks a tank, marks it under the
// pointer, selects it on a left click and gives the selection its orders on
// a right click.
#include <cmath>

#include "Battle/TankSystem.h"

using namespace Tesk;

void TankSystem::setControlMode(bool on) { controlMode = on; }

Tank* TankSystem::pick(vec3 origin, vec3 direction) {
  // The first tank in list order whose sphere the ray meets, not the
  // nearest: exploding and deserted tanks can be picked too.
  for (Tank* tank : tanks) {
    if (tank == nullptr) continue;
    const vec3 l = tank->collider.center - origin;
    const float r = tank->collider.radius;
    const float m = dot(l, direction);
    const float q = dot(l, l) - m * m;
    // Written so that a ray with a NaN in it misses every tank.
    if (!(q <= r * r)) continue;
    const float h = sqrtf(r * r - q);
    // A sphere wholly behind the origin is missed; one around the origin
    // (m - h < 0 < m + h) is hit.
    if (m - h < 0 && m + h < 0) continue;
    return tank;
  }
  return nullptr;
}

void TankSystem::hover(vec3 origin, vec3 direction) { hovered = pick(origin, direction); }

void TankSystem::select(vec3 origin, vec3 direction) {
  Tank* picked = pick(origin, direction);
  const bool selectable = picked != nullptr && !picked->deserted;
  if (controlMode) {
    // Adding: a tank clicked twice is listed twice and takes every order twice.
    if (selectable) {
      picked->selected = true;
      selection.push_back(picked);
    }
    return;
  }
  for (Tank* tank : selection)
    if (tank != nullptr) tank->selected = false;
  selection.clear();
  if (selectable) {
    picked->selected = true;
    selection.push_back(picked);
  }
}

void TankSystem::command(vec3 origin, vec3 direction) {
  Tank* picked = pick(origin, direction);
  for (Tank* tank : selection) {
    if (tank == nullptr || tank->deserted) continue;
    if (picked != nullptr) {
      // Friends that have not deserted, the tank itself included, are left alone.
      if (picked->side != tank->side || picked->deserted) {
        tank->attack(picked);
        if (events != nullptr) events->push_back(BattleEvent{BattleEvent::OrderAttack, picked->position});
      }
      continue;
    }
    // The point where the ray reaches this tank's own height. A ray that
    // never gets there (parallel to the ground, or pointing away from that
    // height) gives no order rather than a point at infinity or behind the eye.
    if (direction.y == 0) continue;
    const float t = (tank->position.y - origin.y) / direction.y;
    if (!(t >= 0) || !std::isfinite(t)) continue;
    const vec3 point = origin + direction * t;
    tank->moveTo(point);
    // Reported as clicked; moveTo keeps the waypoint on the map.
    if (events != nullptr) events->push_back(BattleEvent{BattleEvent::OrderMove, point});
  }
}
