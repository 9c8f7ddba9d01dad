#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Builds triangle meshes for OBJ files in which every position carries exactly
// one texture coordinate and one normal: vertices are never shared between
// faces that meet at a hard edge, each face gets copies of its own.
namespace AssetGen {

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 v3(float x, float y, float z) { return V3{x, y, z}; }
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 normalize(V3 a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1.0f / l) : a;
}
// Rotation about the vertical axis, as the game turns hulls and turrets.
inline V3 rotateY(V3 a, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {c * a.x + s * a.z, a.y, -s * a.x + c * a.z};
}

// Texture coordinates in image space: u to the right, t down from the top
// row of the picture. Written to the OBJ file as (u, 1 - t).
struct UV {
  float u = 0, t = 0;
};

// Chooses the texture coordinate of a corner from its position and normal.
using UVMap = std::function<UV(V3 position, V3 normal)>;

// Planar projection on the plane across the normal's largest component,
// scaled and placed into the rectangle [u0, u0 + du] x [t0, t0 + dt].
UVMap boxProjection(float scale, float u0 = 0, float t0 = 0, float du = 1, float dt = 1);

struct MeshBuilder {
  struct Vertex {
    V3 p, n;
    UV uv;
  };
  std::vector<Vertex> vertices;
  std::vector<int> triangles;

  int add(V3 p, V3 n, UV uv);
  void triangle(int a, int b, int c);
  // A flat convex polygon with its own vertices, wound counter-clockwise
  // seen from outside; `inside` is a point inside the solid.
  void face(const std::vector<V3>& points, V3 inside, const UVMap& uv);
  void box(V3 lo, V3 hi, const UVMap& uv);
  // A solid between two rings of corners (same count), hard-edged.
  void loft(const std::vector<V3>& bottom, const std::vector<V3>& top, const UVMap& uv);
  // A smooth round cylinder from a to b with flat caps.
  void cylinder(V3 a, V3 b, float radius, int segments, const UVMap& capUV, float u0, float t0, float du, float dt);
  // The Wavefront OBJ text: v, vt and vn per vertex and f with full corners.
  std::string obj(const std::string& comment) const;
};

}  // namespace AssetGen
