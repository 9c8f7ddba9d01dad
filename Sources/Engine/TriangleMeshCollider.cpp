#include "Engine/TriangleMeshCollider.h"

#include "Engine/Mesh.h"
#include "Engine/PhysicsObject.h"

using Tesk::mat3;
using Tesk::vec3;

namespace {

vec3 vertexPosition(const Mesh& mesh, int index) {
  const float* v = &mesh.vertices[index * 8];
  return vec3(v[0], v[1], v[2]);
}

// The cross-product matrix of r: crossMatrix(r) * v == cross(r, v).
mat3 crossMatrix(vec3 r) {
  mat3 S = mat3::Zero();
  S.set(0, 1, -r.z);
  S.set(0, 2, r.y);
  S.set(1, 0, r.z);
  S.set(1, 2, -r.x);
  S.set(2, 0, -r.y);
  S.set(2, 1, r.x);
  return S;
}

mat3 columns(vec3 a, vec3 b, vec3 c) {
  mat3 m;
  const vec3 cols[3] = {a, b, c};
  for (int col = 0; col < 3; ++col) {
    m.set(0, col, cols[col].x);
    m.set(1, col, cols[col].y);
    m.set(2, col, cols[col].z);
  }
  return m;
}

}  // namespace

void PhysicsObject::HandleCollision(TriangleMeshCollider* meshCollider, float dt) {
  const Mesh& mesh = *meshCollider->mesh;

  // The first touching triangle in index order is the contact; triangles with
  // an area below 0.1 never collide.
  Triangle contact;
  bool found = false;
  for (int i = 0; i < mesh.numFaces; ++i) {
    const vec3 a = vertexPosition(mesh, mesh.indices[3 * i]);
    const vec3 b = vertexPosition(mesh, mesh.indices[3 * i + 1]);
    const vec3 c = vertexPosition(mesh, mesh.indices[3 * i + 2]);
    if (0.5f * Tesk::cross(b - a, c - a).length() < 0.1f) continue;
    if (collider.IntersectsWith(Triangle{a, b, c})) {
      contact = Triangle{a, b, c};
      found = true;
      break;
    }
  }
  if (!found) return;

  const vec3 P = collider.center;
  const float rad = collider.radius;
  const float m = mass;
  const mat3& M = inverseInertia;

  // Contact frame: the normal and two tangents as the columns of R.
  vec3 n = Tesk::cross(contact.b - contact.a, contact.c - contact.a);
  n *= 1.0f / n.length();
  const vec3 r = n * -rad;
  vec3 t1 = Tesk::cross(n, vec3(0, 0, 1));
  // A triangle facing along +z or -z has no tangent across the z axis; the
  // x axis serves as the reference there. The response does not depend on
  // which tangents span the contact plane.
  if (t1.length() < 1e-6f) t1 = Tesk::cross(n, vec3(1, 0, 0));
  t1 *= 1.0f / t1.length();
  vec3 t2 = Tesk::cross(n, t1);
  t2 *= 1.0f / t2.length();
  const mat3 R = columns(n, t1, t2);

  // Velocity of the contact point, in the contact frame.
  const vec3 u = velocity + Tesk::cross(angularVelocity, r);
  const vec3 uc = Tesk::inverse(R) * u;

  // Bounce the normal part with restitution 0.8, stop the tangential parts.
  const vec3 delta(-uc.x - 0.8f * (uc.x - dt * Tesk::dot(force, n)), -uc.y, -uc.z);

  const mat3 S = crossMatrix(r);
  mat3 K = mat3::Identity();
  for (int i = 0; i < 3; ++i) K.set(i, i, 1.0f / m);
  const mat3 SMS = S * M * S;
  for (int i = 0; i < 9; ++i) K.data[i] -= SMS.data[i];
  const mat3 Kc = Tesk::transpose(R) * K * R;

  const vec3 Jc = Tesk::inverse(Kc) * delta;
  const vec3 J = R * Jc;

  velocity += J * (1.0f / m);
  angularVelocity += M * Tesk::cross(r, J);

  // Push the centre out along the normal by 1.05 times its depth.
  const float s = Tesk::dot(n, P) - Tesk::dot(n, contact.a) - rad;
  position -= n * (1.05f * s);
  collider.center = position;

  if (callback) callback(type, owner);
}
