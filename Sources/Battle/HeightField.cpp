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

long HeightField::entry(long c, long r) const {
  // Inside the field the cells read at most one sample past the last row and
  // column, which the level's arrays hold; other field sizes could reach
  // further, so the index stays within the array.
  long index = c + r * columns;
  if (index < 0) index = 0;
  if (index >= count) index = count - 1;
  return index;
}

float HeightField::sample(int c, int r) const { return heights[entry(c, r)]; }

Tesk::vec3 HeightField::normalAt(float x, float z) const {
  const Tesk::vec3 up(0, 1, 0);
  if (std::isnan(x) || std::isnan(z) || normals == nullptr || count <= 0 || columns <= 0 || rows <= 0) return up;
  // Grid point c stands at c × width / columns - width / 2. A row holds
  // `columns` samples (the grid's last point of each row is not kept), and
  // rows run from 0 to `rows`.
  auto place = [](float t, float extent, int cells, int last, long& first, float& along) {
    float p = (t / extent + 0.5f) * (float)cells;
    if (!(p > 0)) p = 0;
    if (p > (float)last) p = (float)last;
    first = (long)p;
    along = p - (float)first;
  };
  long c, r;
  float u, v;
  place(x, width, columns, columns - 1, c, u);
  place(z, depth, rows, rows, r, v);
  const long c1 = c + 1 < columns ? c + 1 : c, r1 = r + 1 <= rows ? r + 1 : r;
  const Tesk::vec3 n = normals[entry(c, r)] * ((1 - u) * (1 - v)) + normals[entry(c1, r)] * (u * (1 - v)) +
                       normals[entry(c, r1)] * ((1 - u) * v) + normals[entry(c1, r1)] * (u * v);
  const float length = n.length();
  return length > 0 ? n * (1 / length) : up;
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
