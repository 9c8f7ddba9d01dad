#include "Battle/HeightField.h"

#include <cmath>

namespace {
const float OUTSIDE = -10.0f;
}

HeightField::HeightField(float* heights, Tesk::vec3* normals, int columns, int rows, float width, float depth,
                         int count)
    : heights(heights), normals(normals), columns(columns), rows(rows), width(width), depth(depth), count(count) {}

HeightField::~HeightField() {
  delete[] heights;
  delete[] normals;
}

float HeightField::sample(int c, int r) const {
  // Inside the field the cells read at most one sample past the last row and
  // column, which the level's arrays hold; other field sizes could reach
  // further, so the index stays within the array.
  long index = (long)c + (long)r * columns;
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  return heights[index];
}

float HeightField::heightAt(float x, float z) const {
  const float W = width, D = depth;
  const int C = columns, Rw = rows;
  // Written so that NaN counts as outside too.
  if (!(x >= -W / 2 && x <= W / 2 && z >= -D / 2 && z <= D / 2)) return OUTSIDE;
  if (count <= 0) return OUTSIDE;

  // The cell index uses a cell size of W / C, the fractions W / (C - 1):
  // u and v are not confined to [0, 1]. The tanks ride on these heights.
  const float cw = W / (C - 1);
  const float cd = D / (Rw - 1);
  const int c = (int)floorf(x / W * C + C * 0.5f);
  const int r = (int)floorf(z / D * Rw + Rw * 0.5f);
  const float u = (x - c * cw + W / 2) / cw;
  const float v = (z - r * cd + D / 2) / cd;

  if (v <= (cw - u) * cd / cw) {
    return sample(c, r) * (1 - u - v) + sample(c + 1, r) * u + sample(c, r + 1) * v;
  }
  return sample(c, r + 1) * (1 - u) + sample(c + 1, r) * (1 - v) + sample(c + 1, r + 1) * (u + v - 1);
}
