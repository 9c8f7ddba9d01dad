/*
 * Emits the whole burst on the first update, then only steps the particles until none is left
 * alive; restart rearms the same storage for another burst.
 */
#include "Battle/Explosion.h"

#include <algorithm>

using Tesk::vec3;
using Tesk::vec4;

Explosion::Explosion(int count, vec3 position, float halfSize, float gravity)
    : ParticleSystem(count, position, vec3(0, 1, 0), 7, 1.0f, vec4(1, 1, 0, 1), vec4(1, 0, 0, 1), gravity),
      spawned(false),
      finished(false) {
  // The base constructor built the emitter box with its own half edge of 0.1, so it must be
  // rebuilt after this.
  emitterHalfSize = halfSize;
  setPosition(position);
}

void Explosion::restart(vec3 position) {
  std::fill(timeToLive.begin(), timeToLive.end(), 0.0f);
  spawnTimer = spawnInterval;
  setVelocity(vec3(0, 1, 0));
  setPosition(position);
  spawned = false;
  finished = false;
}

void Explosion::update(float dt) {
  if (!spawned) {
    spawned = true;
    for (int i = 0; i < count; ++i) {
      positions[i] = randomEmitPoint();
      const float vx = uniform(-7, 7);
      const float vz = uniform(-7, 7);
      const float vy = uniform(10, 15);
      velocities[i] = vec3(vx, vy, vz);
      timeToLive[i] = lifetime;
    }
  }
  // Finished once every particle had died before this update.
  bool allDead = true;
  for (int i = 0; i < count; ++i) {
    if (timeToLive[i] > 0) allDead = false;
    move(i, dt);
  }
  // With dt 0.25 the fourth update brings lives from 1 to 0 and the fifth sets this.
  finished = allDead;
}
