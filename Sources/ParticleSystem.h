#pragma once

#include <vector>

#include <Tesk/Math.h>

namespace Tesk {
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// A fixed pool of particles with one emitter box, simulated on the CPU and
// drawn as camera-facing textured quads with one instanced draw. The base
// system emits continuously: at most one particle per spawn interval, into a
// dead slot.
class ParticleSystem {
 public:
  // Element 0: the quad (4 vertices, mesh layout); element 1: one instance
  // record per particle.
  Tesk::VertexBuffer* vertexBuffers[2];
  Tesk::IndexBuffer* indexBuffer;
  Tesk::Texture* texture;  // not owned
  Tesk::vec3 emitMin;
  Tesk::vec3 emitMax;
  Tesk::vec3 velocity;
  std::vector<Tesk::vec3> positions;
  std::vector<Tesk::vec3> velocities;
  // Remaining life in seconds; a particle is alive while this is above 0.
  std::vector<float> timeToLive;
  int count;
  float spawnInterval;
  float spawnTimer;
  float lifetime;
  Tesk::vec4 colorStart;
  Tesk::vec4 colorEnd;
  float gravity;
  float emitterHalfSize;

  // Instance records: M (16 floats), N (16 floats), tint (4 floats).
  static const int INSTANCE_FLOATS = 36;

  // structures: the mesh layout and the instance layout. Needs the GL
  // context current.
  ParticleSystem(int count, Tesk::VertexStructure** structures, Tesk::Texture* texture, Tesk::vec3 position,
                 Tesk::vec3 velocity, float size, float lifetime, Tesk::vec4 colorStart, Tesk::vec4 colorEnd,
                 float gravity);
  virtual ~ParticleSystem();
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Centres the emitter box, of half edge emitterHalfSize, on p.
  void setPosition(Tesk::vec3 p);
  void setVelocity(Tesk::vec3 v);
  // Called through a ParticleSystem pointer, a burst still behaves as one.
  virtual void update(float dt);
  // Draws the live particles facing the camera of the view matrix V, without
  // writing depth. vLocation is not used.
  void render(int unit, int vLocation, const Tesk::mat4& V);

  // Writes one instance record per live particle, in index order, and
  // returns how many were written: the quad turned to face the camera of V,
  // scaled by 0.2 and placed at the particle, tinted from colorStart (new) to
  // colorEnd (dying).
  int writeInstances(float* records, const Tesk::mat4& V) const;

 protected:
  // A point drawn uniformly from the emitter box, x then y then z.
  Tesk::vec3 randomEmitPoint() const;
  // One step of a particle's life and motion.
  void move(int i, float dt);
};

// a + (b - a) * (r / 1000000) with r drawn from 0..1000000, in single precision.
float uniform(float a, float b);
