#include "Battle/TankSystem.h"

#include <Tesk/Random.h>

#include <algorithm>
#include <new>

#include "Engine/PhysicsWorld.h"
#include "Battle/Explosion.h"
#include "Battle/HeightField.h"
#include "Battle/Projectiles.h"

using Tesk::vec3;

namespace {

// Pairs are only spawned while the list has room for both.
const int SPAWN_LIMIT = MAX_TANKS - 2;
const float GROUND_CLEARANCE = 2.0f;
const int EXPLOSION_PARTICLES = 200;
const float EXPLOSION_HALF_SIZE = 3.0f;
const float EXPLOSION_GRAVITY = 10.0f;
}  // namespace

TankSystem::TankSystem(PhysicsWorld* world, vec3 spawnA, vec3 spawnB, vec3 spawnC, vec3 spawnD,
                       float spawnInterval, Projectiles* projectiles, HeightField* heightField)
    : world(world),
      spawnInterval(spawnInterval),
      spawnTimer(spawnInterval),
      spawnA(spawnA),
      spawnB(spawnB),
      spawnC(spawnC),
      spawnD(spawnD),
      projectiles(projectiles),
      heightField(heightField) {
  tanks.reserve(MAX_TANKS);
  explosions.reserve(MAX_TANKS);
  spareTanks.reserve(MAX_TANKS);
  spareExplosions.reserve(MAX_TANKS);
  // Room for the most a selection holds in play, so that keeping and
  // recalling groups allocates nothing.
  for (std::vector<Tank*>& group : groups) group.reserve(MAX_TANKS);
  selection.reserve(2 * MAX_TANKS);
}

TankSystem::~TankSystem() {
  for (Tank* tank : spareTanks) delete tank;
  for (Explosion* explosion : spareExplosions) delete explosion;
  for (size_t i = 0; i < tanks.size(); ++i) {
    delete explosions[i];
    if (tanks[i] != nullptr) {
      if (tanks[i]->projectileId >= 0 && projectiles != nullptr)
        projectiles->dropShooter(tanks[i]->projectileId);
      world->RemoveDynamicObject(tanks[i]);
      if (projectiles != nullptr) projectiles->forgetTank(tanks[i]);
      delete tanks[i];
    }
  }
}

Tank* TankSystem::spawn(int side, vec3 p, vec3 q) {
  const float t = Tesk::Random::get(0, 1000) / 1000.0f;
  Tank* tank;
  if (spareTanks.empty()) {
    tank = new Tank(side);
  } else {
    // A removed tank's room is made into the new tank, as if it were new:
    // nothing refers to the removed one any more.
    tank = spareTanks.back();
    spareTanks.pop_back();
    tank->~Tank();
    new (tank) Tank(side);
  }
  tank->tanks = &tanks;
  tank->projectiles = projectiles;
  tank->events = events;
  tank->position = p * t + q * (1 - t);
  tank->collider.center = tank->position;
  tank->previousPosition = tank->position;
  tanks.push_back(tank);
  explosions.push_back(nullptr);
  world->AddDynamicObject(tank);
  return tank;
}

void TankSystem::update(float dt) {
  if (spawnTimer <= 0 && (int)tanks.size() <= SPAWN_LIMIT) {
    spawn(0, spawnA, spawnB);
    spawn(1, spawnC, spawnD);
    spawnTimer = spawnInterval;
  }

  // The length is read again before every tank: a removal moves the later
  // tanks down by one, and the index steps back so the tank that moved into
  // place i is visited next.
  for (int i = 0; i < (int)tanks.size(); ++i) {
    Tank* tank = tanks[i];
    if (tank->health > 0 && explosions[i] == nullptr) {
      tank->Integrate(dt);
      tank->update(dt);
      if (!tank->deserted && tank->experienceFraction() >= 1) {
        tank->desert();
        // Marked at once, not at its next behaviour step: the count must come
        // down again if the tank is destroyed before that step, and an order
        // given in between must not make it desert (and count) twice.
        tank->deserted = true;
        deserted += 1;
        if (events != nullptr) {
          BattleEvent event{BattleEvent::Deserted, tank->position};
          event.side = tank->side;
          event.deserters = deserted;
          events->push_back(event);
        }
      }
      const vec3 p = tank->position;
      tank->position = vec3(p.x, heightField->heightAt(p.x, p.z) + GROUND_CLEARANCE, p.z);
      tank->collider.center = tank->position;
    } else if (dyingStep(i)) {
      tanks.erase(tanks.begin() + i);
      explosions.erase(explosions.begin() + i);
      --i;
    }
  }

  for (Explosion* explosion : explosions) {
    if (explosion != nullptr) explosion->update(dt);
  }

  spawnTimer -= dt;
}

bool TankSystem::dyingStep(int i) {
  Tank* tank = tanks[i];
  if (explosions[i] == nullptr) {
    if (spareExplosions.empty()) {
      explosions[i] = new Explosion(EXPLOSION_PARTICLES, tank->turretPoint(), EXPLOSION_HALF_SIZE, EXPLOSION_GRAVITY);
    } else {
      explosions[i] = spareExplosions.back();
      spareExplosions.pop_back();
      explosions[i]->restart(tank->turretPoint());
    }
    // The pitch is drawn here, in the battle's order, whether or not anyone
    // listens; the game plays it.
    const float pitch = Tesk::Random::get(50, 200) / 100.0f;
    if (events != nullptr) {
      BattleEvent explosion{BattleEvent::Explosion, tank->turretPoint()};
      explosion.pitch = pitch;
      events->push_back(explosion);
    }
    destroyed += 1;
    if (tank->deserted) deserted -= 1;
    return false;
  }
  if (!explosions[i]->isFinished()) return false;

  if (tank->projectileId >= 0 && projectiles != nullptr) projectiles->dropShooter(tank->projectileId);
  spareExplosions.push_back(explosions[i]);
  explosions[i] = nullptr;
  for (Tank* other : tanks) {
    if (other != nullptr) other->forget(tank);
  }
  world->RemoveDynamicObject(tank);
  if (projectiles != nullptr) projectiles->forgetTank(tank);
  // The player's hand must not keep a tank that no longer exists.
  selection.erase(std::remove(selection.begin(), selection.end(), tank), selection.end());
  for (std::vector<Tank*>& group : groups) group.erase(std::remove(group.begin(), group.end(), tank), group.end());
  if (hovered == tank) hovered = nullptr;
  spareTanks.push_back(tank);
  tanks[i] = nullptr;
  return true;
}

void TankSystem::rememberPoses() {
  for (Tank* tank : tanks) {
    tank->previousPosition = tank->position;
    tank->previousHeading = tank->heading;
    tank->previousTurretAngle = tank->turretAngle;
  }
}
