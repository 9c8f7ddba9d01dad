#pragma once

#include <vector>

#include <Tesk/Math.h>

// A fixed pool of particles with one emitter box, simulated on the CPU (the
// particle renderer draws them as camera-facing textured quads). The base
// system emits continuously: at most one particle per spawn interval, into a
// dead slot.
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
  float spawnInterval;
  float spawnTimer;
  float lifetime;
  Tesk::vec4 colorStart;
  Tesk::vec4 colorEnd;
  float gravity;
  float emitterHalfSize;
  float size;  // the edge of a particle's quad

  ParticleSystem(int count, Tesk::vec3 position, Tesk::vec3 velocity, float size, float lifetime,
                 Tesk::vec4 colorStart, Tesk::vec4 colorEnd, float gravity);
  virtual ~ParticleSystem();
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Centres the emitter box, of half edge emitterHalfSize, on p.
  void setPosition(Tesk::vec3 p);
  void setVelocity(Tesk::vec3 v);
  // Called through a ParticleSystem pointer, a burst still behaves as one.
  virtual void update(float dt);

 protected:
  // A point drawn uniformly from the emitter box, x then y then z.
  Tesk::vec3 randomEmitPoint() const;
  // One step of a particle's life and motion.
  void move(int i, float dt);
};

// a + (b - a) * (r / 1000000) with r drawn from 0..1000000, in single precision.
float uniform(float a, float b);
