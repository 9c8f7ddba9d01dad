/*
 * Simulates a pool of particles whose slots are reused in place. Each update runs the spawn timer
 * down, lets at most one dead slot restart inside the emitter box, and steps every slot, dead ones
 * included. The box is computed only in setPosition, so a changed emitterHalfSize needs another
 * call to it.
 */
#include "Battle/ParticleSystem.h"

#include <Tesk/Random.h>

using Tesk::vec3;
using Tesk::vec4;

float uniform(float a, float b) { return a + (b - a) * ((float)Tesk::Random::get(0, 1000000) / 1000000.0f); }

ParticleSystem::ParticleSystem(int count, vec3 position, vec3 velocity, float size, float lifetime, vec4 colorStart,
                               vec4 colorEnd, float gravity)
    : positions(count),
      velocities(count),
      timeToLive(count, 0.0f),
      count(count),
      spawnInterval(0.05f),
      spawnTimer(0.05f),
      lifetime(lifetime),
      colorStart(colorStart),
      colorEnd(colorEnd),
      gravity(gravity),
      emitterHalfSize(0.1f),
      size(size) {
  setPosition(position);
  this->velocity = velocity;
}

ParticleSystem::~ParticleSystem() {}

void ParticleSystem::setPosition(vec3 p) {
  const float h = emitterHalfSize;
  emitMin = p - vec3(h, h, h);
  emitMax = p + vec3(h, h, h);
}

void ParticleSystem::setVelocity(vec3 v) { velocity = v; }

vec3 ParticleSystem::randomEmitPoint() const {
  const float x = uniform(emitMin.x, emitMax.x);
  const float y = uniform(emitMin.y, emitMax.y);
  const float z = uniform(emitMin.z, emitMax.z);
  return vec3(x, y, z);
}

void ParticleSystem::move(int i, float dt) {
  timeToLive[i] -= dt;
  // Velocity changes first, so this step already moves with the new fall speed.
  velocities[i].y -= gravity * dt;
  positions[i] += velocities[i] * dt;
}

void ParticleSystem::update(float dt) {
  bool mayEmit = false;
  spawnTimer -= dt;
  if (spawnTimer < 0) {
    // Overshoot is dropped: with interval 0.05 and dt 0.04, emission is allowed every second
    // update.
    spawnTimer = spawnInterval;
    mayEmit = true;
  }
  for (int i = 0; i < count; ++i) {
    // A slot at exactly 0 is not taken: it becomes free once it has been
    // stepped below 0.
    if (mayEmit && timeToLive[i] < 0) {
      positions[i] = randomEmitPoint();
      velocities[i] = velocity;
      timeToLive[i] = lifetime;
      mayEmit = false;
    }
    // A particle emitted just above also ages here, leaving it lifetime - dt.
    move(i, dt);
  }
}

