/*
 * Moves a sphere body and tests it against other bodies. Forces add up until Integrate turns them
 * into velocity and position and clears them; PhysicsWorld::Update adds gravity first and
 * integrates last. Overlaps reads collider.center, not position, so the two must agree before a
 * contact test.
 */
#include "Engine/PhysicsObject.h"

#include <Tesk/Log.h>

using Tesk::mat3;
using Tesk::mat4;
using Tesk::vec3;

PhysicsObject::PhysicsObject(COLLIDING_OBJECT type, bool ignoreGravity, bool fixedRotation, bool kinematic,
                             float mass)
    : type(type), ignoreGravity(ignoreGravity), fixedRotation(fixedRotation), kinematic(kinematic), mass(mass) {
  // The moment of a solid sphere of radius 0.5, whatever radius the collider
  // gets later.
  inertia = mat3::Zero();
  // A mass of 10 gives 10 * 0.4 * 0.25 = 1 on the diagonal; the mass must not be zero, as the
  // matrix is inverted next.
  const float moment = mass * 0.4f * 0.5f * 0.5f;
  for (int i = 0; i < 3; ++i) inertia.set(i, i, moment);
  inverseInertia = Tesk::inverse(inertia);
}

void PhysicsObject::ApplyForce(vec3 f) { force += f; }

void PhysicsObject::AddVelocity(vec3 v) { velocity += v; }

void PhysicsObject::Integrate(float dt) {
  // The position step below uses the velocity already updated and damped: from rest, with force 4,
  // mass 2 and dt 0.5, velocity becomes 0.98 and position moves 0.49.
  velocity += force * (1.0f / mass) * dt;
  velocity *= 0.98f;
  if (!fixedRotation) {
    angularVelocity *= 0.98f;
    // orientation += 0.5 * (0, p, q, s) * orientation, not normalised.
    const vec3 h = angularVelocity * dt;
    const float p = h.x, q = h.y, s = h.z;
    // The copy keeps the old values, which all four lines need.
    const PhysicsOrientation o = orientation;
    orientation.w = o.w + 0.5f * (-p * o.x - q * o.y - s * o.z);
    orientation.x = o.x + 0.5f * (p * o.w + q * o.z - s * o.y);
    orientation.y = o.y + 0.5f * (q * o.w + s * o.x - p * o.z);
    orientation.z = o.z + 0.5f * (s * o.w + p * o.y - q * o.x);
  }
  position += velocity * dt;
  force = vec3(0, 0, 0);
  collider.center = position;
}

bool PhysicsObject::Overlaps(const PhysicsObject& other) const {
  const float d = (other.collider.center - collider.center).length();
  // Written as a negation so that a NaN distance counts as no overlap.
  if (!(other.collider.radius + collider.radius > d)) return false;
  if (type == other.type) return false;
  if (!callback || !other.callback) {
    Tesk::log(Tesk::Info, "No callback");
    return false;
  }
  return true;
}

void PhysicsObject::HandleCollision(PhysicsObject* other, float dt) {
  if (!Overlaps(*other)) return;
  // The partner is told first.
  other->callback(type, owner);
  // Both bodies must outlive the first callback, as both are read again here.
  callback(other->type, other->owner);
}

mat4 PhysicsObject::GetMatrix() {
  PhysicsOrientation& o = orientation;
  // Integrate lets the length drift, while the formulas below need unit length. A quarter turn
  // about y, w = y = 0.707, gives R(0, 0) = 0 and R(0, 2) = 1.
  const float lengthSquared = o.w * o.w + o.x * o.x + o.y * o.y + o.z * o.z;
  if (lengthSquared < 0.01f) {
    o.w = 1;
  } else {
    const float length = Tesk::sqrt(lengthSquared);
    o.w /= length;
    o.x /= length;
    o.y /= length;
    o.z /= length;
  }
  const float w = o.w, x = o.x, y = o.y, z = o.z;
  mat4 R = mat4::identity();
  R.set(0, 0, 1 - 2 * (y * y + z * z));
  R.set(0, 1, 2 * (x * y - z * w));
  R.set(0, 2, 2 * (x * z + y * w));
  R.set(1, 0, 2 * (x * y + z * w));
  R.set(1, 1, 1 - 2 * (x * x + z * z));
  R.set(1, 2, 2 * (y * z - x * w));
  R.set(2, 0, 2 * (x * z - y * w));
  R.set(2, 1, 2 * (y * z + x * w));
  R.set(2, 2, 1 - 2 * (x * x + y * y));
  return mat4::translation(position.x, position.y, position.z) * mat4::scale(0.5f, 0.5f, 0.5f) * R;
}
