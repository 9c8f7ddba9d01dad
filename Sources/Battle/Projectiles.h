#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Tesk/Math.h>

#include "Engine/PhysicsObject.h"
#include "Battle/BattleEvents.h"
#include "Battle/Tank.h"

class ParticleSystem;
class PhysicsWorld;

// The free slots of a pool, the smallest taken first, kept as one flag a
// slot in room made once: freeing and taking a slot, as every shot does,
// touches no heap.
class FreeSlots {
 public:
  explicit FreeSlots(int capacity) : free(capacity, 0) {}
  // Marks the slot free; a slot already free stays counted once.
  void insert(int slot);
  // Marks the slot taken.
  void erase(int slot);
  // How many slots are free.
  size_t size() const { return (size_t)freeCount; }
  // 1 when the slot is free, else 0.
  size_t count(int slot) const { return free[slot]; }
  // The smallest free slot, or -1 when none is.
  int smallest() const;

 private:
  std::vector<uint8_t> free;
  int freeCount = 0;
};

// The pool of every shell in the battle: a fixed number of slots, each with
// its own physics body, smoke trail and collision record, made once and
// reused. A live shell homes in on its target along an arc and ends on
// contact, when its target disappears, or after three seconds; its end is
// reported to the tank that fired it. Plain rules: the battle's drawing reads
// the live slots and their trails.
class Projectiles {
 public:
  int capacity;
  float distanceThreshold;
  std::vector<float> timeToLive;
  std::vector<ProjectileRecord> records;
  std::vector<Tank*> shooters;
  std::vector<PhysicsObject*> bodies;  // owned
  std::vector<ParticleSystem*> trails;  // owned; a slot's is made at its first shot
  std::vector<PhysicsObject*> targets;
  FreeSlots inactiveProjectiles;  // the free slots, smallest used first
  // Every slot's body position at the previous tick, for drawing in between.
  std::vector<Tesk::vec3> previousPositions;
  PhysicsWorld* world;  // not owned
  // Where the shots and the shells' ends are reported, or nowhere when null.
  BattleEvents* events = nullptr;

  // Registers every slot's body with the world.
  Projectiles(int capacity, float distanceThreshold, PhysicsWorld* world);
  // Takes the slots' bodies out of the world and frees them and the trails.
  ~Projectiles();
  // The bodies' callbacks hold this pool's address.
  Projectiles(const Projectiles&) = delete;
  Projectiles& operator=(const Projectiles&) = delete;

  // Fires a shell from position at target and returns its slot; reports the
  // shot with its sound's pitch. Firing with no free slot is a programming
  // error (assertion).
  int fire(Tesk::vec3 position, PhysicsObject* target, float speed, int damage, Tank* shooter);
  // Steers, smokes, integrates and expires the live shells.
  void update(float dt);
  // Frees the slot; tells its shooter that its shot is over, with a hit when notify.
  void kill(int slot, bool notify);
  // Every live shell's position as the position "one tick ago".
  void rememberPoses();
  // The slot's shell no longer reports to its shooter.
  void dropShooter(int slot);
  // No shell keeps the tank as shooter or target any more.
  void forgetTank(PhysicsObject* tank);
};
