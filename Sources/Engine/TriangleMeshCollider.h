#pragma once

struct Mesh;

// Static scenery made of the triangles of a loaded mesh. The vertex positions
// are used as world coordinates exactly as stored; the collider has no
// transform of its own. The mesh is not owned and must outlive the collider's
// registration.
struct TriangleMeshCollider {
  const Mesh* mesh;

  explicit TriangleMeshCollider(const Mesh* mesh) : mesh(mesh) {}
};
