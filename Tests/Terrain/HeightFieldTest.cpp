#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Battle/HeightField.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// The game's field: 250 × 250 samples of a 300 × 300 terrain in arrays of
// 251 × 251 entries, filled by `height` of the entry index.
HeightField* gameField(float (*height)(int entry)) {
  float* heights = new float[63001];
  for (int k = 0; k < 63001; ++k) heights[k] = height(k);
  return new HeightField(heights, new Tesk::vec3[63001], 250, 250, 300, 300, 63001);
}

// A ramp along the entry index: h(c, r) = 0.001 × (c + 250 r), linear in c
// and r even where a cell's corner runs into the next row. Both triangles
// of every cell then interpolate it exactly, so
// heightAt(x, z) = 0.001 × ((x + 150) / cw + 250 (z + 150) / cd) with the
// fractions' cell size cw = cd = 300 / 249.
float ramp(int entry) { return 0.001f * entry; }
float expectedRamp(float x, float z) {
  const double cw = 300.0 / 249;
  return (float)(0.001 * ((x + 150) / cw + 250 * (z + 150) / cw));
}

TEST(HeightField, OutsideTheFieldAndNaNAnswerMinusTen) {
  std::unique_ptr<HeightField> field(gameField(ramp));
  const float cases[][2] = {{150.5f, 0},  {0, -151},    {-150.001f, 0}, {0, 150.001f}, {1e30f, 0},  {0, -1e30f},
                            {INF, 0},     {0, -INF},    {NaN, 0},       {0, NaN},      {NaN, NaN}, {-INF, NaN}};
  for (const auto& c : cases) EXPECT_EQ(field->heightAt(c[0], c[1]), -10.0f) << c[0] << ", " << c[1];
  // NaN is answered without touching the arrays.
  HeightField empty(nullptr, nullptr, 250, 250, 300, 300, 0);
  EXPECT_EQ(empty.heightAt(NaN, 3), -10.0f);
  EXPECT_EQ(empty.heightAt(3, NaN), -10.0f);
}

TEST(HeightField, RampIsInterpolatedExactlyInsideAndOnTheEdges) {
  std::unique_ptr<HeightField> field(gameField(ramp));
  const float cases[][2] = {
      {0, 0},       {-150, -150}, {150, -150},   {-150, 150},  {150, 150},   {150, 0},    {0, 150},
      {-150, 0},    {0, -150},    {149.99f, 3},  {12.3f, -45.6f}, {-77.7f, 101.1f}, {1.2f, 1.2f}, {1.19f, 1.21f},
      {-0.6f, 0.59f}, {88.8f, -149.9f}, {-149.95f, 149.95f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1]);
    EXPECT_NEAR(field->heightAt(c[0], c[1]), expectedRamp(c[0], c[1]), 2e-3f);
  }
}

// All zero but for one entry.
float spikeAt(int entry) { return entry == 11 + 11 * 250 ? 1.0f : 0.0f; }

TEST(HeightField, CornerAndOppositeTriangles) {
  // Cell (10, 10) spans x + 150 from 12 to 13.2 (cell size 1.2), while its
  // fractions run in steps of 300 / 249: u = (x + 150) / (300 / 249) - 10.
  std::unique_ptr<HeightField> field(gameField(spikeAt));
  const double cw = 300.0 / 249;
  struct Case {
    float t, s;  // x + 150, z + 150
    bool opposite;
  };
  const Case cases[] = {{12.1f, 12.1f, false}, {13.1f, 13.1f, true}, {13.1f, 12.1f, false},
                        {12.9f, 12.9f, true},  {12.6f, 12.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << ", " << c.s);
    const double u = c.t / cw - 10, v = c.s / cw - 10;
    ASSERT_EQ(v > cw - u, c.opposite);
    // Only the opposite triangle reads sample (11, 11), weighted u + v - 1.
    const float expected = c.opposite ? (float)(u + v - 1) : 0.0f;
    EXPECT_NEAR(field->heightAt(c.t - 150, c.s - 150), expected, 1e-4f);
  }
}

// Fields whose cells would reach past their arrays at the far edges: the
// arrays sit between guards of NaN, and no answer may be NaN.
TEST(HeightField, NeverReadsOutsideItsArrays) {
  struct Case {
    int columns, rows, count;
    float width, depth;
  };
  const Case cases[] = {{250, 250, 63001, 300, 300}, {4, 4, 16, 4, 4}, {3, 5, 15, 9, 2}, {2, 2, 4, 1, 1}};
  const int GUARD = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " × " << c.rows);
    std::vector<float> memory(GUARD + c.count + GUARD, NaN);
    for (int k = 0; k < c.count; ++k) memory[GUARD + k] = 1.0f + k % 7;
    HeightField field(memory.data() + GUARD, nullptr, c.columns, c.rows, c.width, c.depth, c.count);
    const int STEPS = 200;
    for (int a = -2; a <= STEPS + 2; ++a)
      for (int b = -2; b <= STEPS + 2; ++b) {
        const float x = c.width * ((float)a / STEPS - 0.5f), z = c.depth * ((float)b / STEPS - 0.5f);
        const float h = field.heightAt(x, z);
        ASSERT_FALSE(std::isnan(h)) << x << ", " << z;
      }
    for (float x : {c.width / 2, std::nextafter(c.width / 2, 0.0f), -c.width / 2})
      for (float z : {c.depth / 2, std::nextafter(c.depth / 2, 0.0f), -c.depth / 2})
        ASSERT_FALSE(std::isnan(field.heightAt(x, z))) << x << ", " << z;
    field.heights = nullptr;  // not the field's to free
  }
}

}  // namespace
