#include "Draw/ParticleRenderer.h"

#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/VertexBuffer.h>

#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

ParticleRenderer::ParticleRenderer(Tesk::VertexStructure** vertexStructures, Tesk::Texture* texture)
    : vertexStructures(vertexStructures), texture(texture) {
  indexBuffer = new Tesk::IndexBuffer(6);
  int* indices = indexBuffer->lock();
  const int quadIndices[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) indices[i] = quadIndices[i];
  indexBuffer->unlock();
}

ParticleRenderer::~ParticleRenderer() {
  for (Batch& batch : batches) {
    delete batch.buffers[0];
    delete batch.buffers[1];
  }
  delete indexBuffer;
}

ParticleRenderer::Batch& ParticleRenderer::batchFor(float size, int particles) {
  Batch* batch = nullptr;
  for (Batch& b : batches) {
    if (b.size == size) batch = &b;
  }
  if (batch == nullptr) {
    // A square of edge size, facing -z.
    const float s = size * 0.5f;
    Tesk::VertexBuffer* quad = new Tesk::VertexBuffer(4, *vertexStructures[0], 0);
    setQuad(quad->lock(), s, s);
    quad->unlock();
    batches.push_back(Batch{size, {quad, nullptr}, 0});
    batch = &batches.back();
  }
  if (batch->capacity < particles) {
    // Grown in doublings, so that a growing battle reallocates a few times only.
    int capacity = batch->capacity > 0 ? batch->capacity : 256;
    while (capacity < particles) capacity *= 2;
    delete batch->buffers[1];
    batch->buffers[1] = new Tesk::VertexBuffer(capacity, *vertexStructures[1], 1);
    batch->capacity = capacity;
  }
  return *batch;
}

int ParticleRenderer::render(const ParticleSystem* const* systems, int count, int unit, const mat4& V) {
  int particles = 0;
  float size = 0;
  for (int i = 0; i < count; ++i) {
    if (systems[i] == nullptr) continue;
    particles += systems[i]->count;
    size = systems[i]->size;
  }
  if (particles == 0) return 0;
  Batch& batch = batchFor(size, particles);
  float* records = batch.buffers[1]->lock();
  int written = 0;
  for (int i = 0; i < count; ++i) {
    if (systems[i] != nullptr) written += writeParticleRecords(*systems[i], records + written * INSTANCE_FLOATS, V);
  }
  // Only the records written: the capacity above them is not drawn.
  batch.buffers[1]->unlock(written);

  Tesk::Graphics::setRenderState(Tesk::DepthWrite, false);
  Tesk::Graphics::setTexture(unit, texture);
  Tesk::Graphics::setVertexBuffers(batch.buffers, 2);
  Tesk::Graphics::setIndexBuffer(*indexBuffer);
  Tesk::Graphics::drawIndexedVerticesInstanced(written);
  Tesk::Graphics::setRenderState(Tesk::DepthWrite, true);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
  return written;
}

int writeParticleRecords(const ParticleSystem& system, float* records, const mat4& V) {
  // The camera's rotation: the inverse view without its translation.
  mat4 R = Tesk::inverse(V);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);
  // Every quad is M = translation(p) × A with the same A = S × R, which has
  // no translation: M is A with p in its last column. Its normal matrix,
  // transpose(inverse(M)), is then B = normalMatrix(A) with the bottom row
  // -(B^T p): one inverse per system instead of one per particle.
  const mat4 A = mat4::scale(0.2f, 0.2f, 0.2f) * R;
  const mat4 B = normalMatrix(A);
  mat4 M = A;
  mat4 N = B;
  int written = 0;
  for (int k = 0; k < system.count; ++k) {
    if (!(system.timeToLive[k] > 0)) continue;
    const vec3 p = system.positions[k];
    M.set(0, 3, p.x);
    M.set(1, 3, p.y);
    M.set(2, 3, p.z);
    for (int j = 0; j < 3; ++j) N.set(3, j, -(B.get(0, j) * p.x + B.get(1, j) * p.y + B.get(2, j) * p.z));
    const float t = system.timeToLive[k] / system.lifetime;
    const vec4 tint = system.colorEnd * (1 - t) + system.colorStart * t;
    writeInstance(records, written, M, N, tint);
    ++written;
  }
  return written;
}
