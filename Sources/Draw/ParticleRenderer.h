#pragma once

#include <vector>

#include <Tesk/Math.h>

#include "Battle/ParticleSystem.h"

namespace Tesk {
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// Draws particle systems as camera-facing textured quads. Systems of one
// kind (the shells' trails, the explosions) share a quad size and are drawn
// together: every live particle of every system of the batch, in the order
// given, with one instanced draw. Owns the quads and the instance buffers;
// the systems themselves are the battle's.
class ParticleRenderer {
 public:
  Tesk::VertexStructure** vertexStructures;
  Tesk::Texture* texture;  // the particle texture; not owned

  // structures: the mesh layout and the instance layout. Needs the GL context current.
  ParticleRenderer(Tesk::VertexStructure** vertexStructures, Tesk::Texture* texture);
  ~ParticleRenderer();
  ParticleRenderer(const ParticleRenderer&) = delete;
  ParticleRenderer& operator=(const ParticleRenderer&) = delete;

  // Draws the live particles of the systems (all of the same size) facing
  // the camera of the view matrix V, without writing depth, with one
  // instanced draw; returns how many particles it drew. Null systems are
  // skipped.
  int render(const ParticleSystem* const* systems, int count, int unit, const Tesk::mat4& V);

 private:
  // The quad and instance buffer of one particle size.
  struct Batch {
    float size;
    Tesk::VertexBuffer* buffers[2];  // the quad, then the instance records
    int capacity;                    // instance records the buffer holds
  };
  std::vector<Batch> batches;
  Tesk::IndexBuffer* indexBuffer;
  Batch& batchFor(float size, int particles);
};

// Writes one instance record per live particle of the system, in index
// order, and returns how many were written: the quad turned to face the
// camera of V, scaled by 0.2 and placed at the particle, tinted from
// colorStart (new) to colorEnd (dying).
int writeParticleRecords(const ParticleSystem& system, float* records, const Tesk::mat4& V);
