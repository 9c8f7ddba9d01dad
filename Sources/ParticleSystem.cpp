/*
 * Runs a particle pool in two phases: update ages and moves the slots and refills at most one of
 * them, then render packs the live ones into an instance buffer and draws just that many quads.
 * The slots are parallel vectors sharing one index, and the sign of a slot's remaining life tells
 * whether it is free. Drawing changes none of this, so a frame may be drawn again without stepping
 * the simulation.
 */
#include "ParticleSystem.h"

#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>

#include "InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

// The draw picks one of 1000001 evenly spaced values: from 2 to 4, a draw of 250000 gives 2 + 2 *
// 0.25 = 2.5.
float uniform(float a, float b) { return a + (b - a) * ((float)Tesk::Random::get(0, 1000000) / 1000000.0f); }

// The pool starts with no live particle, since all lives are 0, and the first emission waits until
// the spawn timer has run below 0.
ParticleSystem::ParticleSystem(int count, Tesk::VertexStructure** structures, Tesk::Texture* texture, vec3 position,
                               vec3 velocity, float size, float lifetime, vec4 colorStart, vec4 colorEnd,
                               float gravity)
    : texture(texture),
      positions(count),
      velocities(count),
      timeToLive(count, 0.0f),
      count(count),
      spawnInterval(0.05f),
      spawnTimer(0.05f),
      lifetime(lifetime),
      colorStart(colorStart),
      colorEnd(colorEnd),
      gravity(gravity),
      emitterHalfSize(0.1f) {
  // A square of edge size, facing -z.
  const float s = size * 0.5f;
  vertexBuffers[0] = new Tesk::VertexBuffer(4, *structures[0], 0);
  float* quad = vertexBuffers[0]->lock();
  setVertex(quad, 0, -s, -s, 0, 0, 0);
  setVertex(quad, 1, -s, s, 0, 0, 1);
  setVertex(quad, 2, s, s, 0, 1, 1);
  setVertex(quad, 3, s, -s, 0, 1, 0);
  vertexBuffers[0]->unlock();

  // Room for the whole pool, so writeInstances cannot run past the end even when every slot is
  // alive.
  vertexBuffers[1] = new Tesk::VertexBuffer(count, *structures[1], 1);

  indexBuffer = new Tesk::IndexBuffer(6);
  int* indices = indexBuffer->lock();
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  const int quadIndices[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = quadIndices[i];
  indexBuffer->unlock();

  // Reads emitterHalfSize, so that must already be set.
  setPosition(position);
  this->velocity = velocity;
}

ParticleSystem::~ParticleSystem() {
  delete vertexBuffers[0];
  delete vertexBuffers[1];
  delete indexBuffer;
}

void ParticleSystem::setPosition(vec3 p) {
  const float h = emitterHalfSize;
  emitMin = p - vec3(h, h, h);
  emitMax = p + vec3(h, h, h);
}

void ParticleSystem::setVelocity(vec3 v) { velocity = v; }

vec3 ParticleSystem::randomEmitPoint() const {
  // Three statements rather than three constructor arguments: C++ leaves the order in which
  // arguments are evaluated open, and the random draws would then change places.
  const float x = uniform(emitMin.x, emitMax.x);
  const float y = uniform(emitMin.y, emitMax.y);
  const float z = uniform(emitMin.z, emitMax.z);
  return vec3(x, y, z);
}

// Velocity changes before position, so gravity acts within the same step: from rest, with gravity
// 10 and dt 0.1, y velocity becomes -1 and y drops by 0.1.
void ParticleSystem::move(int i, float dt) {
  timeToLive[i] -= dt;
  velocities[i].y -= gravity * dt;
  positions[i] += velocities[i] * dt;
}

void ParticleSystem::update(float dt) {
  bool mayEmit = false;
  spawnTimer -= dt;
  if (spawnTimer < 0) {
    // The timer restarts in full and the overshoot is dropped: a dt of 0.2 with an interval of
    // 0.05 emits one particle, not four. With no free slot the turn lapses.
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
    // Free slots are stepped as well, and a new particle is already one dt old when first drawn.
    move(i, dt);
  }
}

int ParticleSystem::writeInstances(float* records, const mat4& V) const {
  // The camera's rotation: the inverse view without its translation.
  mat4 R = Tesk::inverse(V);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);
  // Every quad is M = translation(p) × A with the same A = S × R, which has
  // no translation: M is A with p in its last column. Its normal matrix,
  // transpose(inverse(M)), is then B = normalMatrix(A) with the bottom row
  // -(B^T p): one inverse per draw instead of one per particle.
  const mat4 A = mat4::scale(0.2f, 0.2f, 0.2f) * R;
  const mat4 B = normalMatrix(A);
  mat4 M = A;
  mat4 N = B;
  int written = 0;
  for (int k = 0; k < count; ++k) {
    // Written as a negation so that a NaN life is skipped too.
    if (!(timeToLive[k] > 0)) continue;
    const vec3 p = positions[k];
    M.set(0, 3, p.x);
    M.set(1, 3, p.y);
    M.set(2, 3, p.z);
    for (int j = 0; j < 3; ++j) N.set(3, j, -(B.get(0, j) * p.x + B.get(1, j) * p.y + B.get(2, j) * p.z));
    // Runs from 1 down to 0: with a lifetime of 2 and 0.5 left, t is 0.25 and the tint is three
    // quarters colorEnd.
    const float t = timeToLive[k] / lifetime;
    const vec4 tint = colorEnd * (1 - t) + colorStart * t;
    // Indexed by written, not k, so the records lie without gaps and the draw can take the first
    // ones.
    setMat4(records, written, 0, INSTANCE_FLOATS, M);
    setMat4(records, written, 16, INSTANCE_FLOATS, N);
    setVec4(records, written, 32, INSTANCE_FLOATS, tint.x, tint.y, tint.z, tint.w);
    ++written;
  }
  return written;
}

void ParticleSystem::render(int unit, int vLocation, const mat4& V) {
  Tesk::Graphics::setRenderState(Tesk::DepthWrite, false);
  const int instances = writeInstances(vertexBuffers[1]->lock(), V);
  vertexBuffers[1]->unlock();
  Tesk::Graphics::setTexture(unit, texture);
  Tesk::Graphics::setVertexBuffers(vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*indexBuffer);
  Tesk::Graphics::drawIndexedVerticesInstanced(instances);
  // Both states end up on, whatever they were before the call.
  Tesk::Graphics::setRenderState(Tesk::DepthWrite, true);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
}
