#pragma once

#include <cstdint>
#include <functional>

#include <Tesk/Math.h>

#include "Engine/SphereCollider.h"

struct TriangleMeshCollider;

// The kinds of body; a contact reports the partner's kind.
enum COLLIDING_OBJECT : int32_t {
  PROJECTILE = 1,
  TANK = 2,
};

// A rotation quaternion stored with its real part first.
struct PhysicsOrientation {
  float w = 1, x = 0, y = 0, z = 0;
};

// The collision callback: the partner's kind and its owner.
using CollisionCallback = std::function<void(COLLIDING_OBJECT, void*)>;

// A rigid sphere: mass, linear and angular velocity, orientation, a force
// accumulator and a collision callback.
struct PhysicsObject {
  Tesk::vec3 position;
  PhysicsOrientation orientation;
  COLLIDING_OBJECT type;
  void* owner = nullptr;
  bool active = true;
  bool ignoreGravity;
  bool fixedRotation;
  bool kinematic;
  float mass;
  Tesk::vec3 velocity;
  Tesk::vec3 angularVelocity;
  Tesk::mat3 inertia;
  Tesk::mat3 inverseInertia;
  CollisionCallback callback;
  Tesk::vec3 force;
  SphereCollider collider;

  PhysicsObject(COLLIDING_OBJECT type, bool ignoreGravity, bool fixedRotation, bool kinematic, float mass);
  // Virtual so that a derived body (a tank) is destroyed whole even when it
  // is deleted through a PhysicsObject pointer.
  virtual ~PhysicsObject() = default;
  PhysicsObject(const PhysicsObject&) = default;
  PhysicsObject& operator=(const PhysicsObject&) = default;

  void ApplyForce(Tesk::vec3 f);
  // Adds to the velocity as it is, without dividing by the mass.
  void AddVelocity(Tesk::vec3 v);
  // One explicit Euler step with a fixed 2 % damping per call.
  void Integrate(float dt);
  // Reports an overlap with a body of another kind to both callbacks, the
  // other body's first. Nothing is moved.
  void HandleCollision(PhysicsObject* other, float dt);
  // Contact response against the first touching triangle of a static mesh.
  void HandleCollision(TriangleMeshCollider* mesh, float dt);
  // The drawing matrix: translation x scale 0.5 x rotation. Normalises the
  // stored orientation first.
  Tesk::mat4 GetMatrix();

  // The overlap test of HandleCollision without the report: true when the
  // spheres overlap (touching does not count), the kinds differ and both
  // bodies have a callback; logs "No callback" when a callback is missing.
  bool Overlaps(const PhysicsObject& other) const;
};
