#include "ParticleSystem.h"

#include <Tesk/Random.h>

#include "InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

const int ParticleSystem::QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};

float uniform(float a, float b) { return a + (b - a) * ((float)Tesk::Random::get(0, 1000000) / 1000000.0f); }

ParticleSystem::ParticleSystem(int count, vec3 position, vec3 velocity, float size, float lifetime, vec4 colorStart,
                               vec4 colorEnd, float gravity)
    : positions(count),
      velocities(count),
      timeToLive(count, 0.0f),
      count(count),
      lifetime(lifetime),
      colorStart(colorStart),
      colorEnd(colorEnd),
      gravity(gravity),
      size(size) {
  setPosition(position);
  this->velocity = velocity;
}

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
  velocities[i].y -= gravity * dt;
  positions[i] += velocities[i] * dt;
}

void ParticleSystem::update(float dt) {
  bool mayEmit = false;
  spawnTimer -= dt;
  if (spawnTimer < 0) {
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
    move(i, dt);
  }
}

void ParticleSystem::writeQuad(float* vertices) const {
  const float s = size * 0.5f;
  setVertex(vertices, 0, -s, -s, 0, 0, 0);
  setVertex(vertices, 1, -s, s, 0, 0, 1);
  setVertex(vertices, 2, s, s, 0, 1, 1);
  setVertex(vertices, 3, s, -s, 0, 1, 0);
}

int ParticleSystem::writeInstances(float* records, const mat4& V) const {
  // The camera's rotation: the inverse view without its translation.
  mat4 R = Tesk::inverse(V);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);
  const mat4 S = mat4::scale(0.2f, 0.2f, 0.2f);
  int written = 0;
  for (int k = 0; k < count; ++k) {
    if (!(timeToLive[k] > 0)) continue;
    const vec3 p = positions[k];
    const mat4 M = mat4::translation(p.x, p.y, p.z) * S * R;
    const float t = timeToLive[k] / lifetime;
    const vec4 tint = colorEnd * (1 - t) + colorStart * t;
    setMat4(records, written, 0, INSTANCE_FLOATS, M);
    setMat4(records, written, 16, INSTANCE_FLOATS, normalMatrix(M));
    setVec4(records, written, 32, INSTANCE_FLOATS, tint.x, tint.y, tint.z, tint.w);
    ++written;
  }
  return written;
}
