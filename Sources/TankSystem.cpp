#include "TankSystem.h"

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>

#include "Engine/PhysicsWorld.h"
#include "Explosion.h"
#include "HeightField.h"
#include "InstanceData.h"
#include "ParticleRenderer.h"
#include "Projectiles.h"

using Tesk::vec3;

namespace {

// Pairs are only spawned while the list has room for both.
const int SPAWN_LIMIT = TankSystem::MAX_TANKS - 2;
const float GROUND_CLEARANCE = 2.0f;
const int EXPLOSION_PARTICLES = 200;
const float EXPLOSION_HALF_SIZE = 3.0f;
const float EXPLOSION_GRAVITY = 10.0f;
const float EXPLOSION_VOLUME = 0.3f;

// The status bar quad: half width 2, half height 0.5, facing -z.
const float BAR_HALF_WIDTH = 2.0f;
const float BAR_HALF_HEIGHT = 0.5f;
const int BARS_PER_TANK = 4;

// One sound for every explosion, loaded when the first tank blows up.
Tesk::Sound* explosionSound = nullptr;

void playExplosion() {
  if (explosionSound == nullptr) explosionSound = new Tesk::Sound("Data/Sounds/Shoot.wav");
  explosionSound->setVolume(EXPLOSION_VOLUME);
  Tesk::Mixer::play(explosionSound, Tesk::Random::get(50, 200) / 100.0f);
}

}  // namespace

TankSystem::TankSystem(PhysicsWorld* world, ParticleRenderer* particleRenderer, MeshObject* bottomMesh,
                       MeshObject* topMesh, MeshObject* flagMesh, vec3 spawnA, vec3 spawnB, vec3 spawnC,
                       vec3 spawnD, float spawnInterval, Projectiles* projectiles,
                       Tesk::VertexStructure** structures, HeightField* heightField)
    : particleRenderer(particleRenderer),
      world(world),
      spawnInterval(spawnInterval),
      spawnTimer(spawnInterval),
      spawnA(spawnA),
      spawnB(spawnB),
      spawnC(spawnC),
      spawnD(spawnD),
      bottomMesh(bottomMesh),
      topMesh(topMesh),
      flagMesh(flagMesh),
      projectiles(projectiles),
      heightField(heightField) {
  tanks.reserve(MAX_TANKS);
  explosions.reserve(MAX_TANKS);
  particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);
  whiteTexture = new Tesk::Texture("Data/Textures/white.png", true);

  barVertices = new Tesk::VertexBuffer(4, *structures[0], 0);
  float* v = barVertices->lock();
  setVertex(v, 0, -BAR_HALF_WIDTH, -BAR_HALF_HEIGHT, 0, 0, 0);
  setVertex(v, 1, -BAR_HALF_WIDTH, BAR_HALF_HEIGHT, 0, 0, 1);
  setVertex(v, 2, BAR_HALF_WIDTH, BAR_HALF_HEIGHT, 0, 1, 1);
  setVertex(v, 3, BAR_HALF_WIDTH, -BAR_HALF_HEIGHT, 0, 1, 0);
  barVertices->unlock();

  barInstances = new Tesk::VertexBuffer(MAX_TANKS * BARS_PER_TANK, *structures[1], 1);
  barInstances->lock();
  barInstances->unlock();

  barIndices = new Tesk::IndexBuffer(6);
  int* i = barIndices->lock();
  const int quad[6] = {0, 1, 2, 0, 2, 3};
  std::copy(quad, quad + 6, i);
  barIndices->unlock();
}

TankSystem::~TankSystem() {
  for (size_t i = 0; i < tanks.size(); ++i) {
    if (explosions[i] != nullptr) {
      particleRenderer->remove(explosions[i]);
      delete explosions[i];
    }
    if (tanks[i] != nullptr) {
      if (tanks[i]->projectileId >= 0 && projectiles != nullptr)
        projectiles->dropShooter(tanks[i]->projectileId);
      world->RemoveDynamicObject(tanks[i]);
      if (projectiles != nullptr) projectiles->forgetTank(tanks[i]);
      delete tanks[i];
    }
  }
  delete barVertices;
  delete barInstances;
  delete barIndices;
  delete particleTexture;
  delete whiteTexture;
}

Tank* TankSystem::spawn(int side, vec3 p, vec3 q) {
  const float t = Tesk::Random::get(0, 1000) / 1000.0f;
  Tank* tank = new Tank(side);
  tank->tanks = &tanks;
  tank->projectiles = projectiles;
  tank->position = p * t + q * (1 - t);
  tank->collider.center = tank->position;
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
    Explosion* explosion = new Explosion(EXPLOSION_PARTICLES, particleRenderer->vertexStructures, particleTexture,
                                         tank->turretPoint(), EXPLOSION_HALF_SIZE, EXPLOSION_GRAVITY);
    explosions[i] = explosion;
    particleRenderer->add(explosion);
    playExplosion();
    destroyed += 1;
    if (tank->deserted) deserted -= 1;
    return false;
  }
  if (!explosions[i]->isFinished()) return false;

  particleRenderer->remove(explosions[i]);
  if (tank->projectileId >= 0 && projectiles != nullptr) projectiles->dropShooter(tank->projectileId);
  delete explosions[i];
  explosions[i] = nullptr;
  for (Tank* other : tanks) {
    if (other != nullptr) other->forget(tank);
  }
  world->RemoveDynamicObject(tank);
  if (projectiles != nullptr) projectiles->forgetTank(tank);
  // The player's hand must not keep a tank that no longer exists.
  selection.erase(std::remove(selection.begin(), selection.end(), tank), selection.end());
  if (hovered == tank) hovered = nullptr;
  delete tank;
  tanks[i] = nullptr;
  return true;
}
