/*
 * Checks how a ball responds to touching a triangle mesh, and the sphere against triangle test on
 * its own. The contact cases build a Mesh of one or two triangles, give its address to a collider
 * and call HandleCollision directly, so their expected values contain no movement over time. One
 * further test sends the same kind of contact through PhysicsWorld::Update, where force, damping
 * and movement follow it. The sphere cases call IntersectsWith on the shared ground triangle, with
 * neither mesh nor body. Both tables are parameterized, so a new situation is a new row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Mesh.h"
#include "Engine/PhysicsWorld.h"

#include <algorithm>

using Tesk::vec3;

namespace {

void expectVec(vec3 actual, vec3 expected, float eps = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// A mesh made of separate triangles, three vertices each. The Mesh owns
// copies of the arrays, as one from the OBJ loader does.
struct TriangleMesh {
  Mesh mesh;

  explicit TriangleMesh(const std::vector<Triangle>& triangles) {
    std::vector<float> vertices;
    std::vector<int> indices;
    for (const Triangle& t : triangles) {
      for (vec3 p : {t.a, t.b, t.c}) {
        // Taken before the insert, the size divided by 8 is the number of the vertex about to be
        // added: 0 floats give 0, 8 give 1.
        indices.push_back((int)vertices.size() / 8);
        // The last five floats are the same whichever way the triangle faces, so a response along
        // z has to come from the corner positions.
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0, 0, 0, 1, 0});
      }
    }
    mesh.numFaces = (int)triangles.size();
    mesh.numVertices = (int)vertices.size() / 8;
    mesh.vertices = new float[vertices.size()];
    std::copy(vertices.begin(), vertices.end(), mesh.vertices);
    mesh.indices = new int[indices.size()];
    std::copy(indices.begin(), indices.end(), mesh.indices);
  }
};

// The corner order sets the facing: (b - a) x (c - a) points to +y. The long edge BC lies on x + z
// = 100.
const Triangle ground{vec3(-50, 0, -50), vec3(-50, 0, 150), vec3(150, 0, -50)};
// The same triangle turned to face +z and -z.
const Triangle facingPlusZ{vec3(-50, -50, 0), vec3(150, -50, 0), vec3(-50, 150, 0)};
// Swapping the last two corners reverses the cross product, from +z to -z.
const Triangle facingMinusZ{vec3(-50, -50, 0), vec3(-50, 150, 0), vec3(150, -50, 0)};
// Small enough for a ball to cover whole: from the centre (0.1, 0, 0.1) the farthest corner is
// about 0.32 away. Its corner order gives a normal along -y.
const Triangle small{vec3(0, 0, 0), vec3(0.4f, 0, 0), vec3(0, 0, 0.4f)};

struct ContactCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<Triangle> triangles;
  float mass;
  vec3 center;
  vec3 velocity;
  // The speed into the surface comes back times 0.8, whatever the mass: -1 becomes 0.8 for mass 1
  // and for mass 25.
  vec3 expectedVelocity;
  vec3 expectedAngularVelocity;
  // The push out is 1.05 times the overlap, for a ball of radius 0.5: a centre at height 0.4
  // overlaps by 0.1 and ends at 0.4 + 0.105 = 0.505. At exactly 0.5 the contact counts, but
  // nothing moves.
  vec3 expectedPosition;
  bool reported;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of ContactCase.
void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class ContactTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(ContactTest, BouncesRollsOrIgnores) {
  const ContactCase& c = GetParam();
  TriangleMesh mesh(c.triangles);
  TriangleMeshCollider collider(&mesh.mesh);
  PhysicsObject body(PROJECTILE, true, false, false, c.mass);
  body.position = c.center;
  // The collider has a centre of its own, so both must start at the same point.
  body.collider.center = c.center;
  body.velocity = c.velocity;
  // Only the address matters: it is compared with the pointer the callback receives.
  int owner = 0;
  body.owner = &owner;
  std::vector<std::pair<COLLIDING_OBJECT, void*>> reports;
  body.callback = [&](COLLIDING_OBJECT t, void* o) { reports.push_back({t, o}); };

  body.HandleCollision(&collider, 0.1f);

  expectVec(body.velocity, c.expectedVelocity);
  expectVec(body.angularVelocity, c.expectedAngularVelocity);
  expectVec(body.position, c.expectedPosition);
  EXPECT_EQ(body.collider.center, body.position);
  if (c.reported) {
    // The body is told about itself: nothing identifies the mesh.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, PROJECTILE);
    EXPECT_EQ(reports[0].second, &owner);
  } else {
    EXPECT_TRUE(reports.empty());
  }
}

// A solid ball sliding at speed 1 keeps 5/7 of it once it rolls, as its inertia is 2/5 m r^2.
const float fiveSevenths = 5.0f / 7.0f;
// Rolling without slipping needs a spin of speed over radius: (5/7) / 0.5.
const float tenSevenths = 10.0f / 7.0f;

INSTANTIATE_TEST_SUITE_P(
    SingleTriangle, ContactTest,
    ::testing::Values(
        ContactCase{"Bounce", {ground}, 1, vec3(0.3f, 0.4f, 0.2f), vec3(0, -1, 0), vec3(0, 0.8f, 0), vec3(0, 0, 0),
                    vec3(0.3f, 0.505f, 0.2f), true},
        ContactCase{"BounceHeavy", {ground}, 25, vec3(0.3f, 0.4f, 0.2f), vec3(0, -1, 0), vec3(0, 0.8f, 0),
                    vec3(0, 0, 0), vec3(0.3f, 0.505f, 0.2f), true},
        ContactCase{"Rolling", {ground}, 2, vec3(0.3f, 0.5f, 0.2f), vec3(1, 0, 0), vec3(fiveSevenths, 0, 0),
                    vec3(0, 0, -tenSevenths), vec3(0.3f, 0.5f, 0.2f), true},
        ContactCase{"JustAbove", {ground}, 1, vec3(0.3f, 0.51f, 0.2f), vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 0),
                    vec3(0.3f, 0.51f, 0.2f), false},
        ContactCase{"SmallTriangle", {small}, 1, vec3(0.1f, 0, 0.1f), vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, 0, 0),
                    vec3(0.1f, 0, 0.1f), false},
        ContactCase{"SmallTriangleSkippedBeforeGround", {small, ground}, 1, vec3(0.1f, 0.4f, 0.1f), vec3(0, -1, 0),
                    vec3(0, 0.8f, 0), vec3(0, 0, 0), vec3(0.1f, 0.505f, 0.1f), true},
        ContactCase{"OnlyFirstTouchingTriangle", {ground, ground}, 1, vec3(0.3f, 0.4f, 0.2f), vec3(0, -1, 0),
                    vec3(0, 0.8f, 0), vec3(0, 0, 0), vec3(0.3f, 0.505f, 0.2f), true},
        ContactCase{"CentreBehindThePlaneIsCarriedThrough", {ground}, 1, vec3(0.3f, -0.1f, 0.2f), vec3(0, 0, 0),
                    vec3(0, 0, 0), vec3(0, 0, 0), vec3(0.3f, -0.1f + 1.05f * 0.6f, 0.2f), true},
        // Triangles that face exactly along the z axis take the x axis as
        // the tangent reference; the response is the same as on the ground.
        ContactCase{"BounceFacingPlusZ", {facingPlusZ}, 1, vec3(0.3f, 0.2f, 0.4f), vec3(0, 0, -1), vec3(0, 0, 0.8f),
                    vec3(0, 0, 0), vec3(0.3f, 0.2f, 0.505f), true},
        ContactCase{"RollingFacingPlusZ", {facingPlusZ}, 1, vec3(0.3f, 0.2f, 0.5f), vec3(1, 0, 0),
                    vec3(fiveSevenths, 0, 0), vec3(0, tenSevenths, 0), vec3(0.3f, 0.2f, 0.5f), true},
        ContactCase{"BounceFacingMinusZ", {facingMinusZ}, 1, vec3(0.3f, 0.2f, -0.4f), vec3(0, 0, 1), vec3(0, 0, -0.8f),
                    vec3(0, 0, 0), vec3(0.3f, 0.2f, -0.505f), true},
        ContactCase{"RollingFacingMinusZ", {facingMinusZ}, 1, vec3(0.3f, 0.2f, -0.5f), vec3(0, 1, 0),
                    vec3(0, fiveSevenths, 0), vec3(tenSevenths, 0, 0), vec3(0.3f, 0.2f, -0.5f), true}),
    [](const ::testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

TEST(MeshCollision, ContactInTheWorldStepUsesThisStepsForceTimesDt) {
  TriangleMesh mesh({ground});
  TriangleMeshCollider collider(&mesh.mesh);
  PhysicsWorld world;
  world.AddStaticCollider(&collider);
  PhysicsObject body(PROJECTILE, false, true, false, 2);
  body.position = body.collider.center = vec3(0.3f, 0.4f, 0.2f);
  body.velocity = vec3(0, -1, 0);
  int calls = 0;
  body.callback = [&](COLLIDING_OBJECT, void*) { ++calls; };
  world.AddDynamicObject(&body);

  world.Update(0.1f);

  // Weight F = -19.62: the wanted change is 1 - 0.8 (-1 - 0.1 F) = 0.2304,
  // then the step adds F / m dt = -0.981 and damps by 0.98.
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(body.velocity.y, (-1 + 0.2304f - 0.981f) * 0.98f, 1e-5f);
  // The contact first lifts the centre to 0.505, then the step moves it with the new, damped
  // velocity: about 0.505 - 0.172 = 0.333.
  EXPECT_NEAR(body.position.y, 0.505f + body.velocity.y * 0.1f, 1e-5f);
}

struct SphereCase {
  const char* name;
  vec3 center;
  float radius;
  bool intersects;
};

void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }

class IntersectsWithTest : public ::testing::TestWithParam<SphereCase> {};

TEST_P(IntersectsWithTest, AgainstTheGroundTriangle) {
  const SphereCase& c = GetParam();
  SphereCollider sphere;
  sphere.center = c.center;
  sphere.radius = c.radius;
  EXPECT_EQ(sphere.IntersectsWith(ground), c.intersects);
}

// Touching counts, and so does either side of the plane. Past an edge or corner the distance to
// the triangle itself decides: (51, 0, 51) is 2 / sqrt(2) = 1.41 from BC and misses, (50.5, 0,
// 50.5) is 0.71 away and hits.
INSTANTIATE_TEST_SUITE_P(
    Ground, IntersectsWithTest,
    ::testing::Values(SphereCase{"AbovePlane", vec3(0, 2, 0), 1, false},
                      SphereCase{"TouchingPlane", vec3(0, 1, 0), 1, true},
                      SphereCase{"BelowPlane", vec3(0, -0.5f, 0), 1, true},
                      SphereCase{"BeyondCornerA", vec3(-51, 0, -51), 1, false},
                      SphereCase{"OverCornerA", vec3(-50.5f, 0, -50.5f), 1, true},
                      SphereCase{"BeyondCornerC", vec3(151, 0, -51), 1, false},
                      SphereCase{"BeyondEdgeAB", vec3(-51.5f, 0, 0), 1, false},
                      SphereCase{"OverEdgeAB", vec3(-50.9f, 0, 0), 1, true},
                      SphereCase{"BeyondEdgeBC", vec3(51, 0, 51), 1, false},
                      SphereCase{"OverEdgeBC", vec3(50.5f, 0, 50.5f), 1, true},
                      SphereCase{"BeyondEdgeCA", vec3(0, 0, -51.5f), 1, false},
                      SphereCase{"OverEdgeCA", vec3(0, 0.3f, -50.8f), 1, true}),
    [](const ::testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

}  // namespace
