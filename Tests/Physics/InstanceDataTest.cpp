#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "World/InstanceData.h"

using Tesk::mat4;

namespace {

const float sentinel = -7;

TEST(InstanceData, SetMat4WritesSixteenFloatsAtOffsetPlusInstanceTimesStride) {
  std::vector<float> records(3 * 36, sentinel);
  mat4 m;
  for (int i = 0; i < 16; ++i) m.data[i] = (float)(i + 1);
  setMat4(records.data(), 1, 16, 36, m);
  for (int i = 0; i < (int)records.size(); ++i) {
    if (i >= 52 && i < 68) {
      EXPECT_EQ(records[i], (float)(i - 52 + 1)) << i;
    } else {
      EXPECT_EQ(records[i], sentinel) << i;
    }
  }
}

TEST(InstanceData, SetVec4WritesFourFloatsAtOffsetPlusInstanceTimesStride) {
  std::vector<float> records(3 * 36, sentinel);
  setVec4(records.data(), 2, 32, 36, 0.1f, 0.2f, 0.3f, 0.4f);
  const float expected[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (int i = 0; i < (int)records.size(); ++i) {
    EXPECT_EQ(records[i], i >= 104 ? expected[i - 104] : sentinel) << i;
  }
}

TEST(InstanceData, NormalMatrixOfAScaledRotationUndoesTheScale) {
  mat4 m = mat4::translation(5, 6, 7) * mat4::rotationY(0.3f) * mat4::scale(2, 4, 8);
  mat4 n = normalMatrix(m);
  // The transpose of the inverse: the rotation with the reciprocal scale and
  // the translation moved into the bottom row.
  mat4 rotation = mat4::rotationY(0.3f) * mat4::scale(0.5f, 0.25f, 0.125f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(n.get(r, c), rotation.get(r, c), 1e-6f) << r << "," << c;
  EXPECT_NEAR(n.get(0, 3), 0, 1e-6f);
  EXPECT_NEAR(n.get(3, 3), 1, 1e-6f);
  // A surface normal stays perpendicular to its transformed surface.
  Tesk::vec4 tangent = m * Tesk::vec4(1, 1, 0, 0);
  Tesk::vec4 normal = n * Tesk::vec4(1, -1, 0, 0);
  EXPECT_NEAR(tangent.x * normal.x + tangent.y * normal.y + tangent.z * normal.z, 0, 1e-5f);
}

// The matrices the game makes for tanks, their bars and sparks, at quarter
// turns where a float rotation has -4.4e-8 on its diagonal: the normal
// matrix must still be the transpose of the exact inverse.
TEST(InstanceData, NormalMatrixOfTiltedTurnedTanksSeenByTheCamera) {
  const Tesk::vec3 n = Tesk::normalize(Tesk::vec3(0.2f, 1, -0.3f));
  const mat4 tilt = mat4::rotationAxis(Tesk::normalize(Tesk::vec3(-n.z, 0, n.x)), -acosf(n.y));
  const Tesk::vec3 eye(20, 150, -35);
  const mat4 views[] = {mat4::identity(), mat4::lookAt(eye, eye + Tesk::vec3(0, -1, 0), Tesk::vec3(0, 0, 1)),
                        mat4::lookAt(eye, eye + Tesk::vec3(0, -1, 0.5f), Tesk::vec3(0, 0, 1))};
  for (int quarter = 0; quarter < 8; ++quarter) {
    const float heading = quarter * 0.78539819f;
    for (const mat4& V : views) {
      const mat4 H = mat4::translation(-61.5f, 7.25f, 88) * mat4::rotationY(heading) * tilt;
      const mat4 M = H * V;
      const mat4 N = normalMatrix(M);
      // N is the transpose of M's inverse: N^T * M is the identity (to float
      // rounding of translations of some 200 units).
      const mat4 product = Tesk::transpose(N) * M;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(product.get(r, c), r == c ? 1.0f : 0.0f, 1e-4f) << quarter << ": " << r << "," << c;
    }
  }
}

TEST(InstanceData, SetVertexWritesAFlatQuadCornerFacingMinusZ) {
  std::vector<float> quad(4 * 8, sentinel);
  setVertex(quad.data(), 2, 1.5f, -2.5f, 3.5f, 0.25f, 0.75f);
  const float expected[8] = {1.5f, -2.5f, 3.5f, 0.25f, 0.75f, 0, 0, -1};
  for (int i = 0; i < (int)quad.size(); ++i) {
    EXPECT_EQ(quad[i], i >= 16 && i < 24 ? expected[i - 16] : sentinel) << i;
  }
}

}  // namespace
