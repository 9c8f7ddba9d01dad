#include "Battle/Battle.h"

#include <Tesk/Random.h>

#include "Battle/Explosion.h"

using Tesk::vec3;

Battle::Battle(HeightField* ground)
    : projectiles(MAX_PROJECTILES, PROJECTILE_DISTANCE_THRESHOLD, &world),
      tankSystem(&world, SPAWN_A, SPAWN_B, SPAWN_C, SPAWN_D, SPAWN_INTERVAL, &projectiles, ground),
      ground(ground) {
  projectiles.events = &events;
  tankSystem.events = &events;
  // Room for more events than a tick has (a shot and an end for every
  // shell, a collision for every tank), so that the list, emptied after
  // every tick, never grows in play.
  events.reserve(EVENTS_RESERVED);
}

Battle::~Battle() {
  // The tank system goes first (it takes its tanks out of the world and the
  // pool), then the pool (its bodies), then the world.
}

void Battle::step(float dt) {
  rememberPoses();
  projectiles.update(dt);
  world.Update(dt);
  tankSystem.update(dt);
  ++ticks;
  if (endTick < 0 && tankSystem.deserted > DESERTERS_ALLOWED) endTick = ticks;
}

bool warOver(const Battle& battle, int64_t* tick) {
  int64_t end = battle.endTick;
  if (end < 0 && battle.tankSystem.deserted > DESERTERS_ALLOWED) end = battle.ticks;
  if (tick != nullptr) *tick = end;
  return end >= 0;
}

void Battle::rememberPoses() {
  tankSystem.rememberPoses();
  projectiles.rememberPoses();
}


namespace {

// A tank's place in the list, or -1: pointers differ from run to run, places do not.
int indexOf(const std::vector<Tank*>& tanks, const PhysicsObject* tank) {
  for (size_t i = 0; i < tanks.size(); ++i) {
    if (tanks[i] == tank) return (int)i;
  }
  return -1;
}

}  // namespace

uint64_t Battle::digest() const {
  Digest d;
  d.add(ticks);
  const TankSystem& system = tankSystem;
  d.add(system.destroyed);
  d.add(system.deserted);
  d.add(system.controlMode);
  d.add(system.spawnTimer);
  d.add((int)system.tanks.size());
  for (size_t i = 0; i < system.tanks.size(); ++i) {
    const Tank* t = system.tanks[i];
    d.add(t->position);
    d.add(t->velocity);
    d.add(t->steering);
    d.add(t->waypoint);
    d.add(t->health);
    d.add(t->hits);
    d.add(t->side);
    d.add(t->deserted);
    d.add(t->selected);
    d.add(t->projectileId);
    d.add(t->reloadTimer);
    d.add(t->turretAngle);
    d.add(t->heading);
    d.add((int)t->state);
    d.add(indexOf(system.tanks, t->target));
    const Explosion* explosion = system.explosions[i];
    d.add(explosion != nullptr);
    if (explosion != nullptr) {
      d.add(explosion->finished);
      for (int k = 0; k < explosion->count; ++k) d.add(explosion->timeToLive[k]);
    }
  }
  d.add((int)system.selection.size());
  for (const Tank* t : system.selection) d.add(indexOf(system.tanks, t));
  // The groups only once one holds a tank: a battle that never kept one
  // (every demo recorded before there were groups) digests as it did.
  for (int g = 0; g < GROUP_COUNT; ++g) {
    if (system.groups[g].empty()) continue;
    d.add(g);
    d.add((int)system.groups[g].size());
    for (const Tank* t : system.groups[g]) d.add(indexOf(system.tanks, t));
  }
  for (int i = 0; i < projectiles.capacity; ++i) {
    const PhysicsObject* body = projectiles.bodies[i];
    if (!body->active) continue;
    d.add(i);
    d.add(body->position);
    d.add(body->velocity);
    d.add(projectiles.timeToLive[i]);
    d.add(indexOf(system.tanks, projectiles.targets[i]));
    d.add(indexOf(system.tanks, projectiles.shooters[i]));
  }
  d.add(Tesk::Random::digest());
  return d.value;
}
