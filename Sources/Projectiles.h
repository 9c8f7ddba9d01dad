#pragma once

#include <set>
#include <vector>

#include <Tesk/Math.h>

#include "Engine/PhysicsObject.h"
#include "Tank.h"

class MeshObject;
class ParticleSystem;
class PhysicsWorld;
namespace Tesk {
class Sound;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// The pool of every shell in the battle: a fixed number of slots, each with
// its own physics body, smoke trail and collision record, made once and
// reused. A live shell homes in on its target along an arc and ends on
// contact, when its target disappears, or after three seconds; its end is
// reported to the tank that fired it. All live shells are drawn with one
// instanced draw, then their trails.
class Projectiles {
 public:
  int capacity;
  float distanceThreshold;
  MeshObject* mesh;  // not owned
  // Element 0: the mesh's vertex buffer (shared); element 1: the pool's own
  // instance records, one per slot.
  Tesk::VertexBuffer* vertexBuffers[2];
  std::vector<float> timeToLive;
  std::vector<ProjectileRecord> records;
  std::vector<Tank*> shooters;
  std::vector<PhysicsObject*> bodies;  // owned
  std::vector<ParticleSystem*> trails;  // owned; a slot's is made at its first shot
  std::vector<PhysicsObject*> targets;
  std::set<int> inactiveProjectiles;  // the free slots, smallest used first
  Tesk::VertexStructure** structures;  // for the trails; not owned
  Tesk::Texture* particleTexture;      // the trails' smoke; not owned

  // Registers every slot's body with the world. Needs the GL context current.
  Projectiles(int capacity, float distanceThreshold, Tesk::Texture* particleTexture, MeshObject* mesh,
              Tesk::VertexStructure** structures, PhysicsWorld* world);
  // Frees the slots' bodies and trails and the instance records; remove the
  // bodies from their world first.
  ~Projectiles();
  // The bodies' callbacks hold this pool's address.
  Projectiles(const Projectiles&) = delete;
  Projectiles& operator=(const Projectiles&) = delete;

  // Fires a shell from position at target and returns its slot; plays the
  // shot. Firing with no free slot is a programming error (assertion).
  int fire(Tesk::vec3 position, PhysicsObject* target, float speed, int damage, Tank* shooter);
  // Steers, smokes, integrates and expires the live shells.
  void update(float dt);
  // Frees the slot; tells its shooter that its shot is over, with a hit when notify.
  void kill(int slot, bool notify);
  // Draws the live shells with one instanced draw, then their trails.
  void render(int vLocation, int texUnit, const Tesk::mat4& V);
  // Writes one instance record (36 floats: M, N, tint) per live slot, in slot
  // order, and returns how many were written. render uploads these.
  int writeInstances(float* instances);
  // The slot's shell no longer reports to its shooter.
  void dropShooter(int slot);
  // No shell keeps the tank as shooter or target any more.
  void forgetTank(PhysicsObject* tank);
};
