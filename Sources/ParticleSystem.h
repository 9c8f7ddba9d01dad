#pragma once

#include <vector>

#include <Tesk/Math.h>

// A fixed pool of particles with one emitter box, simulated on the CPU and
// drawn as camera-facing quads, one instance record per live particle. The
// base system emits continuously: at most one particle per spawn interval,
// into a dead slot.
class ParticleSystem {
 public:
  Tesk::vec3 emitMin;
  Tesk::vec3 emitMax;
  Tesk::vec3 velocity;
  std::vector<Tesk::vec3> positions;
  std::vector<Tesk::vec3> velocities;
  // Remaining life in seconds; a particle is alive while this is above 0.
  std::vector<float> timeToLive;
  int count;
  float spawnInterval = 0.05f;
  float spawnTimer = 0.05f;
  float lifetime;
  Tesk::vec4 colorStart;
  Tesk::vec4 colorEnd;
  float gravity;
  float emitterHalfSize = 0.1f;
  float size;

  // Instance records: M (16 floats), N (16 floats), tint (4 floats).
  static const int INSTANCE_FLOATS = 36;
  // The quad: 4 vertices of 8 floats, drawn with these 6 indices.
  static const int QUAD_FLOATS = 32;
  static const int QUAD_INDICES[6];

  ParticleSystem(int count, Tesk::vec3 position, Tesk::vec3 velocity, float size, float lifetime,
                 Tesk::vec4 colorStart, Tesk::vec4 colorEnd, float gravity);
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Centres the emitter box, of half edge emitterHalfSize, on p.
  void setPosition(Tesk::vec3 p);
  void setVelocity(Tesk::vec3 v);
  void update(float dt);

  // Writes the quad of edge size, facing -z, into 32 floats.
  void writeQuad(float* vertices) const;
  // Writes one instance record per live particle, in index order, and
  // returns how many were written: the quad turned to face the camera of the
  // view matrix V, scaled by 0.2 and placed at the particle, tinted from
  // colorStart (new) to colorEnd (dying).
  int writeInstances(float* records, const Tesk::mat4& V) const;

 protected:
  // A point drawn uniformly from the emitter box, x then y then z.
  Tesk::vec3 randomEmitPoint() const;
  // One step of a particle's motion.
  void move(int i, float dt);
};

// a + (b - a) * (r / 1000000) with r drawn from 0..1000000, in single precision.
float uniform(float a, float b);
