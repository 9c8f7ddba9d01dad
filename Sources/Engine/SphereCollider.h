#pragma once

#include <Tesk/Math.h>

// One triangle of a collision mesh, corners in the order of the mesh's indices.
struct Triangle {
  Tesk::vec3 a, b, c;
};

// The collision shape of a PhysicsObject. The centre follows the body's
// position: Integrate copies it, owners that move a body by hand set both.
struct SphereCollider {
  Tesk::vec3 center;
  float radius = 0.5f;

  // Separating-axis test against the triangle's plane, its three corners and
  // its three edges. Touching counts as intersecting.
  bool IntersectsWith(const Triangle& triangle) const;
};
