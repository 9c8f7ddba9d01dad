/*
 * Loads the generated meshes with the game's own OBJ loader and checks that their shapes suit the
 * way the game places them. Each test passes a fresh Bounds to loadChecked, which checks the
 * vertices and indices and widens the bounds to hold the mesh, and then compares those bounds with
 * the sizes wanted. The factors in the tests turn mesh units into world units.
 */
#include <gtest/gtest.h>

#include "Draw/ObjLoader.h"
#include "Support/TestSupport.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// The box starts inside out, so the first vertex sets both ends of each axis. Bounds used for a
// second mesh would cover both.
struct Bounds {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  float size(int axis) const { return hi[axis] - lo[axis]; }
};

// Loads a generated mesh and checks what every game mesh needs: each vertex
// is named by a triangle with a full corner (so it got a unit normal), and
// every texture coordinate is finite.
std::unique_ptr<Mesh> loadChecked(const std::string& name, Bounds& b) {
  std::unique_ptr<Mesh> m(loadObj((TestSupport::runDir() + "/Data/Meshes/" + name).c_str()));
  EXPECT_GT(m->numFaces, 0) << name;
  EXPECT_EQ(m->numUVs, m->numVertices) << name << ": one texture coordinate per position";
  EXPECT_EQ(m->numNormals, m->numVertices) << name << ": one normal per position";
  for (int i = 0; i < m->numVertices; ++i) {
    // A vertex is eight floats: position in 0 to 2, texture coordinate in 3 and 4, normal in 5 to
    // 7.
    const float* v = &m->vertices[i * 8];
    for (int a = 0; a < 3; ++a) {
      b.lo[a] = std::fmin(b.lo[a], v[a]);
      b.hi[a] = std::fmax(b.hi[a], v[a]);
    }
    EXPECT_NEAR(std::sqrt(v[5] * v[5] + v[6] * v[6] + v[7] * v[7]), 1.0f, 0.01f) << name << " vertex " << i;
    EXPECT_TRUE(std::isfinite(v[3]) && std::isfinite(v[4])) << name;
  }
  // An index outside the vertices would make a draw read past the vertex data.
  for (int i = 0; i < m->numFaces * 3; ++i) {
    EXPECT_GE(m->indices[i], 0);
    EXPECT_LT(m->indices[i], m->numVertices);
  }
  return m;
}

}  // namespace

TEST(GeneratedMeshes, HullRestsOnTheGroundAndFitsTheCollisionSphere) {
  Bounds b;
  auto m = loadChecked("tank_bottom.obj", b);
  const float scale = 10, centreHeight = 2;  // the tank's centre is 2 above the ground
  // The lowest point must be near -0.2 in the mesh, since -0.2 * 10 = -2 puts it on the ground.
  EXPECT_NEAR(b.lo[1] * scale, -centreHeight, 0.05f) << "tracks on the ground";
  EXPECT_NEAR(b.hi[1] * scale, 1.2f, 0.3f) << "the turret sits 1 above the centre";
  EXPECT_GT(b.size(2) * scale, 9.0f);
  EXPECT_LT(b.size(2) * scale, 12.5f) << "about the collision sphere's diameter of 12";
  EXPECT_GT(b.size(0) * scale, 6.0f);
  EXPECT_LT(b.size(0) * scale, b.size(2) * scale) << "longer than wide";
}

TEST(GeneratedMeshes, TurretGunPointsAlongMinusZ) {
  Bounds b;
  auto m = loadChecked("tank_top.obj", b);
  EXPECT_NEAR(b.lo[1], 0.0f, 0.01f) << "base on the hull";
  // At a scale of 8 the gun must reach beyond z = -0.625 in the mesh, while the back stays short
  // of +0.375.
  EXPECT_LT(b.lo[2] * 8, -5.0f) << "gun reaching forward";
  EXPECT_LT(b.hi[2] * 8, 3.0f) << "short at the back";
  EXPECT_LT(b.size(0) * 8, 6.0f) << "narrower than the hull";
}

TEST(GeneratedMeshes, ShellLiesAlongPlusX) {
  Bounds b;
  auto m = loadChecked("projectile.obj", b);
  EXPECT_GT(b.size(0), 3 * b.size(1));
  EXPECT_GT(b.size(0), 3 * b.size(2));
  EXPECT_GT(b.hi[0], -b.lo[0]) << "the pointed nose towards +x";
}

TEST(GeneratedMeshes, FlagStandsOnTheHullBelowTheBars) {
  Bounds b;
  auto m = loadChecked("flag.obj", b);
  // Drawn at twice the size, 3 above the tank's centre.
  EXPECT_NEAR(3 + 2 * b.lo[1], 1.0f, 0.05f) << "the pole stands on the hull's top";
  // The top of the mesh must stay under 1.25, as 3 + 2 * 1.25 = 5.5.
  EXPECT_LT(3 + 2 * b.hi[1], 5.5f) << "below the status bars";
  EXPECT_LT(2 * std::fmax(b.size(0), b.size(2)), 6.0f);
}

TEST(GeneratedMeshes, StoneIsABoulder) {
  Bounds b;
  auto m = loadChecked("stone.obj", b);
  for (int a = 0; a < 3; ++a) {
    EXPECT_GT(b.size(a), 1.0f);
    EXPECT_LT(b.size(a), 5.0f);
  }
}
