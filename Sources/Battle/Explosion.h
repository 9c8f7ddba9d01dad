#pragma once

#include "Battle/ParticleSystem.h"

// A burst of sparks: every particle is emitted on the first update, with a
// random outward and upward velocity, and the explosion reports finished once
// all of them have died.
class Explosion : public ParticleSystem {
 public:
  bool spawned;
  bool finished;

  Explosion(int count, Tesk::vec3 position, float halfSize, float gravity);
  // Makes a burnt-out explosion a new one at position, as the constructor
  // would, in the storage it has.
  void restart(Tesk::vec3 position);

  // Emits every particle on the first call only.
  void update(float dt) override;
  bool isFinished() const { return finished; }
};
