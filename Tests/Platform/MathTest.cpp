#include <Tesk/Math.h>
#include <gtest/gtest.h>

using namespace Tesk;

namespace {
void expectNear(const mat4& a, const mat4& b, float eps = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

mat4 fromRows(std::initializer_list<float> rows) {
  mat4 m;
  int i = 0;
  for (float v : rows) {
    m.set(i / 4, i % 4, v);
    ++i;
  }
  return m;
}
}  // namespace

TEST(Math, StorageIsColumnMajorWithTranslationInColumnThree) {
  mat4 t = mat4::translation(1, 2, 3);
  EXPECT_EQ(t[12], 1);
  EXPECT_EQ(t[13], 2);
  EXPECT_EQ(t[14], 3);
  vec4 p = t * vec4(1, 1, 1, 1);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, 4);
  // M * N applies N first.
  mat4 m = mat4::translation(1, 0, 0) * mat4::scale(2, 2, 2);
  vec4 q = m * vec4(1, 0, 0, 1);
  EXPECT_EQ(q.x, 3);
}

TEST(Math, BuildersMatchTheirDefinitions) {
  float a = 0.7f, b = -0.4f, d = 1.1f;
  expectNear(mat4::rotation(a, b, d), mat4::rotationZ(b) * mat4::rotationY(a) * mat4::rotationX(d));
  expectNear(mat4::rotationAxis(vec3(0, 1, 0), a), mat4::rotationY(a));
  mat4 ry = mat4::rotationY(a);
  EXPECT_FLOAT_EQ(ry.get(0, 2), sinf(a));
  EXPECT_FLOAT_EQ(ry.get(2, 0), -sinf(a));
  mat4 o = mat4::orthogonalProjection(0, 1024, 768, 0, -1, 1);
  vec4 corner = o * vec4(1024, 0, 0, 1);
  EXPECT_FLOAT_EQ(corner.x, 1);
  EXPECT_FLOAT_EQ(corner.y, 1);
}

TEST(Math, PerspectiveProjectionInSinglePrecision) {
  mat4 p = mat4::perspectiveProjection(3.14159265358979f / 2, 1024.0f / 768.0f, 0.1f, 1000.0f);
  EXPECT_EQ(p.get(0, 0), 0.75f);
  EXPECT_EQ(p.get(1, 1), 1.0f);
  EXPECT_EQ(p.get(2, 2), 1.0001999139785767f);
  EXPECT_EQ(p.get(2, 3), -0.20002000033855438f);
  EXPECT_EQ(p.get(3, 2), 1.0f);
  EXPECT_EQ(p.get(3, 3), 0.0f);
}

TEST(Math, LookAtMapsEyeToOriginAndLooksAlongZ) {
  mat4 v = mat4::lookAt(vec3(0, 10, 0), vec3(0, 9, 1), vec3(0, 0, 1));
  vec4 eye = v * vec4(0, 10, 0, 1);
  vec4 at = v * vec4(0, 9, 1, 1);
  EXPECT_NEAR(eye.x, 0, 1e-6);
  EXPECT_NEAR(eye.y, 0, 1e-6);
  EXPECT_NEAR(eye.z, 0, 1e-6);
  EXPECT_NEAR(at.x, 0, 1e-6);
  EXPECT_NEAR(at.y, 0, 1e-6);
  EXPECT_NEAR(at.z, sqrtf(2), 1e-6);
}

TEST(Math, InverseOfRegularMatrices) {
  mat4 m = mat4::translation(3, -2, 5) * mat4::rotation(0.3f, 1.2f, -0.5f) * mat4::scale(2, 3, 4);
  expectNear(m * m.inverse(), mat4::identity());
  mat3 n;
  float values[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  for (int i = 0; i < 9; ++i) n[i] = values[i];
  mat3 p = n * n.inverse();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.get(r, c), r == c ? 1 : 0, 1e-6);
}

TEST(Math, InverseAddsTheFirstLowerRowForAZeroPivot) {
  // (0,0) is 0 but (1,0) is not: row 1 is added to row 0 and the result is exact.
  mat4 m = fromRows({0, 1, 0, 0,
                     1, 0, 0, 0,
                     0, 0, 1, 0,
                     0, 0, 0, 1});
  mat4 inv = m.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inv[i], m[i]) << i;  // a swap is its own inverse
  mat4 a = fromRows({0, 2, 0, 1,
                     4, 1, 0, 0,
                     0, 3, 1, 0,
                     1, 0, 0, 2});
  expectNear(a * a.inverse(), mat4::identity());
}

TEST(Math, InverseOfZeroMatrixDividesNothing) {
  mat4 inv = mat4::zero().inverse();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(inv[i]));
  expectNear(inv, mat4::identity());
}

TEST(Math, QuaternionMatrixIsTheInverseRotation) {
  for (float a : {0.0f, 0.5f, 1.0f, 2.5f, -1.3f}) {
    Quaternion q(vec3(0, 1, 0), a);
    expectNear(q.matrix(), mat4::rotationY(-a));
  }
}

TEST(Math, QuaternionProductAndNormalize) {
  Quaternion a(vec3(0, 1, 0), 0.4f), b(vec3(0, 1, 0), 0.6f);
  Quaternion c = a * b;
  Quaternion expected(vec3(0, 1, 0), 1.0f);
  EXPECT_NEAR(c.w, expected.w, 1e-6);
  EXPECT_NEAR(c.y, expected.y, 1e-6);
  Quaternion d(3, 0, 0, 4);
  d.normalize();
  EXPECT_FLOAT_EQ(d.x, 0.6f);
  EXPECT_FLOAT_EQ(d.w, 0.8f);
}

TEST(Math, SlerpEnds) {
  struct Case {
    Quaternion p, q;
  };
  // One pair close enough for the linear branch, one far apart for the arc.
  Case cases[] = {
      {Quaternion(vec3(0, 1, 0), 0.0f), Quaternion(vec3(0, 1, 0), 0.01f)},
      {Quaternion(vec3(0, 1, 0), 0.0f), Quaternion(vec3(1, 0, 0), 1.5f)},
  };
  for (const Case& c : cases) {
    Quaternion s0 = c.p.slerp(c.q, 0);
    EXPECT_NEAR(s0.x, c.p.x, 1e-6);
    EXPECT_NEAR(s0.y, c.p.y, 1e-6);
    EXPECT_NEAR(s0.z, c.p.z, 1e-6);
    EXPECT_NEAR(s0.w, c.p.w, 1e-6);
    Quaternion qn = c.q;
    qn.normalize();
    Quaternion s1 = c.p.slerp(c.q, 1);
    EXPECT_NEAR(s1.x, qn.x, 1e-5);
    EXPECT_NEAR(s1.y, qn.y, 1e-5);
    EXPECT_NEAR(s1.z, qn.z, 1e-5);
    EXPECT_NEAR(s1.w, qn.w, 1e-5);
  }
}

TEST(Math, FloatHelpers) {
  EXPECT_EQ(Tesk::round(2.5f), 3.0f);
  EXPECT_EQ(Tesk::round(-2.5f), -2.0f);
  EXPECT_EQ(Tesk::ceilToInt(1.2f), 2);
  EXPECT_EQ(Tesk::pow(3, 0), 1);
  EXPECT_EQ(Tesk::pow(3, 5), 243);
  EXPECT_EQ(Tesk::pow(2, 10), 1024);
  EXPECT_EQ(Tesk::abs(-3), 3);
  EXPECT_FLOAT_EQ(Tesk::cot(0.5f), cosf(0.5f) / sinf(0.5f));
  EXPECT_EQ(maxFloat, 3.4028235e38f);
  vec3 c = cross(vec3(1, 0, 0), vec3(0, 1, 0));
  EXPECT_EQ(c, vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(length(vec3(3, 4, 0)), 5);
}

TEST(Math, RotationAxisAboutEachAxisAndTheTankTilt) {
  for (float a : {0.3f, -1.2f, 2.0f}) {
    SCOPED_TRACE(a);
    expectNear(mat4::rotationAxis(vec3(1, 0, 0), a), mat4::rotationX(a));
    expectNear(mat4::rotationAxis(vec3(0, 0, 1), a), mat4::rotationZ(a));
  }
  // The tank tilt: about (-n.z, 0, n.x) by -acos(n.y), which stands the up
  // axis on the ground normal n. Both off-axis terms take part here.
  struct Case {
    vec3 n;
  } cases[] = {{vec3(0.3f, 1, 0.2f)}, {vec3(-0.5f, 0.8f, 0.1f)}, {vec3(0.05f, 1, -0.4f)}};
  for (const Case& c : cases) {
    const vec3 n = normalize(c.n);
    SCOPED_TRACE(n.x);
    const mat4 L = mat4::rotationAxis(normalize(vec3(-n.z, 0, n.x)), -acosf(n.y));
    const vec4 up = L * vec4(0, 1, 0, 0);
    EXPECT_NEAR(up.x, n.x, 1e-6);
    EXPECT_NEAR(up.y, n.y, 1e-6);
    EXPECT_NEAR(up.z, n.z, 1e-6);
  }
}

TEST(Math, QuaternionProductComposesInHamiltonOrder) {
  // Rotations about different axes do not commute, so the operand order shows.
  const Quaternion p(vec3(1, 0, 0), 0.5f), q(vec3(0, 1, 0), 0.8f);
  const Quaternion pq = p * q;
  EXPECT_NEAR(pq.w, cosf(0.25f) * cosf(0.4f), 1e-6);
  EXPECT_NEAR(pq.x, sinf(0.25f) * cosf(0.4f), 1e-6);
  EXPECT_NEAR(pq.y, cosf(0.25f) * sinf(0.4f), 1e-6);
  EXPECT_NEAR(pq.z, sinf(0.25f) * sinf(0.4f), 1e-6);
  // matrix() is the transposed rotation, so the product's matrix is q's times p's.
  expectNear(pq.matrix(), q.matrix() * p.matrix());
  const Quaternion qp = q * p;
  EXPECT_NEAR(qp.z, -pq.z, 1e-6);
}

TEST(Math, LookAtIsLeftHandedWithScreenRightAlongWorldX) {
  // The game's view from straight above: up is world +z. In view space x
  // points right, y up, and the eye looks along +z.
  const vec3 eye(5, 150, -3);
  const mat4 v = mat4::lookAt(eye, eye + vec3(0, -1, 0), vec3(0, 0, 1));
  struct Case {
    vec3 world;
    vec3 expected;
  } cases[] = {
      {eye + vec3(1, 0, 0), vec3(1, 0, 0)},
      {eye + vec3(0, 0, 1), vec3(0, 1, 0)},
      {eye + vec3(0, -1, 0), vec3(0, 0, 1)},
  };
  for (const Case& c : cases) {
    const vec4 p = v * vec4(c.world.x, c.world.y, c.world.z, 1);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5);
  }
}

namespace {
float distanceFromIdentity(const mat4& m) {
  float worst = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) worst = fmaxf(worst, fabsf(m.get(r, c) - (r == c ? 1.0f : 0.0f)));
  return worst;
}
}  // namespace

TEST(Math, InverseStaysAccurateAtQuarterTurns) {
  // cos(pi/2) in floats is -4.4e-8, not 0: a pivot that small must not
  // blow the rounding up.
  const float quarter = 1.5707964f;
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const float a = k * quarter;
    const mat4 cases[] = {mat4::rotationX(a), mat4::rotationY(a), mat4::rotationZ(a),
                          mat4::translation(12, -3, 40) * mat4::rotationY(a) * mat4::scale(0.2f, 0.2f, 0.2f)};
    for (const mat4& m : cases) EXPECT_LT(distanceFromIdentity(m * inverse(m)), 1e-5f);
  }
}

TEST(Math, InverseOfTheGameCameraViews) {
  // The view at every zoom from low and oblique to straight down, at a
  // camera moved off the origin: picking and billboards invert it.
  for (float zoom : {0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 0.9875f, 0.999f, 1.0f}) {
    SCOPED_TRACE(zoom);
    const float a = 1 - zoom;
    const vec3 eye(37.5f, 10 * a + 150 * zoom, -81.0f);
    const mat4 v = mat4::lookAt(eye, eye + vec3(0, -1, a), vec3(0, 0, 1));
    EXPECT_LT(distanceFromIdentity(v * inverse(v)), 1e-4f);
    EXPECT_LT(distanceFromIdentity(inverse(v) * v), 1e-4f);
  }
}
