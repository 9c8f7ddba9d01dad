#include "Draw/TerrainDetail.h"

#include <algorithm>
#include <cassert>
#include <cmath>

using Tesk::mat4;
using Tesk::vec3;

namespace {

// The last grid line of the tiles in column or row t.
int tileEnd(int t) { return std::min((t + 1) * TerrainGrid::TILE, TerrainGrid::GRID - 1); }

// The grid lines from `first` to `last` at `step`: every step-th line from
// the first, then the last. Returns how many it wrote into `lines`.
int tileLines(int first, int last, int step, int* lines) {
  int n = 0;
  for (int line = first; line < last; line += step) lines[n++] = line;
  lines[n++] = last;
  return n;
}

int vertexAt(int i, int j) { return j * TerrainGrid::GRID + i; }

// Writes the triangle (a, b, c) counter-clockwise seen from above (+y, with
// x to the right and z upwards), whichever way round it was given: every
// triangle of the ground turns the same way, so that the faces turned away
// from the camera can be left out.
template <typename Index>
Index* triangle(Index* out, int a, int b, int c) {
  const int g = TerrainGrid::GRID;
  const long cross = (long)(b % g - a % g) * (c / g - a / g) - (long)(c % g - a % g) * (b / g - a / g);
  out[0] = (Index)a;
  out[1] = (Index)(cross >= 0 ? b : c);
  out[2] = (Index)(cross >= 0 ? c : b);
  return out + 3;
}

// One side of a tile stitched to a coarser neighbour: the triangles between
// the vertices on the side itself (`outer`, at the neighbour's lines, so that
// both tiles share exactly these) and the line of the tile's vertices one
// step inside (`inner`). Both run the same way along the side; each triangle
// takes the next vertex of whichever line is behind. Where the two are level,
// `outerFirst` picks the diagonal the full grid has there.
struct Side {
  bool alongX;  // the side runs along x (i varies) at j = cross, else along z
  int outerCross, innerCross;
  bool outerFirst;
};

template <typename Index>
Index* stitch(Index* out, const Side& side, const int* outer, int outerCount, const int* inner, int innerCount) {
  auto vertex = [&](int along, int cross) { return side.alongX ? vertexAt(along, cross) : vertexAt(cross, along); };
  int a = 0, b = 0;
  while (a < outerCount - 1 || b < innerCount - 1) {
    bool advanceOuter;
    if (a == outerCount - 1) {
      advanceOuter = false;
    } else if (b == innerCount - 1) {
      advanceOuter = true;
    } else if (outer[a + 1] == inner[b + 1]) {
      advanceOuter = side.outerFirst;
    } else {
      advanceOuter = outer[a + 1] < inner[b + 1];
    }
    if (advanceOuter) {
      out = triangle(out, vertex(outer[a], side.outerCross), vertex(outer[a + 1], side.outerCross),
                     vertex(inner[b], side.innerCross));
      ++a;
    } else {
      out = triangle(out, vertex(outer[a], side.outerCross), vertex(inner[b], side.innerCross),
                     vertex(inner[b + 1], side.innerCross));
      ++b;
    }
  }
  return out;
}

// The triangles of tile (tx, tz) at `step`, stitched on every side whose
// neighbour is drawn coarser.
template <typename Index>
Index* tileTriangles(Index* out, int tx, int tz, int step, const int* steps, const int* border) {
  const int T = TerrainGrid::TILE, N = TerrainGrid::TILES;
  const int x0 = tx * T, x1 = tileEnd(tx), z0 = tz * T, z1 = tileEnd(tz);
  int xs[T + 1], zs[T + 1];
  const int nx = tileLines(x0, x1, step, xs), nz = tileLines(z0, z1, step, zs);
  // The neighbours' steps where they are coarser, else 0.
  auto coarser = [&](int x, int z) {
    int s = 0;
    if (x >= 0 && z >= 0 && x < N && z < N)
      s = steps[z * N + x];
    else if (border != nullptr)
      s = x < 0 ? border[TileWest * N + z] : x >= N ? border[TileEast * N + z] : z < 0 ? border[TileSouth * N + x]
                                                                                   : border[TileNorth * N + x];
    return s > step ? s : 0;
  };
  const int west = coarser(tx - 1, tz), east = coarser(tx + 1, tz);
  const int south = coarser(tx, tz - 1), north = coarser(tx, tz + 1);
  // The cells drawn as cells: all but those along a stitched side.
  const int ia = west ? 1 : 0, ib = east ? nx - 2 : nx - 1;
  const int ja = south ? 1 : 0, jb = north ? nz - 2 : nz - 1;
  for (int b = ja; b < jb; ++b) {
    for (int a = ia; a < ib; ++a) {
      const int v00 = vertexAt(xs[a], zs[b]), v10 = vertexAt(xs[a + 1], zs[b]);
      const int v01 = vertexAt(xs[a], zs[b + 1]), v11 = vertexAt(xs[a + 1], zs[b + 1]);
      // Both counter-clockwise from above, sharing the diagonal v10-v01.
      const Index cell[6] = {(Index)v00, (Index)v10, (Index)v01, (Index)v10, (Index)v11, (Index)v01};
      out = std::copy(cell, cell + 6, out);
    }
  }
  // Each stitched side reaches from corner to corner of the tile outside and
  // of the cells drawn inside; two stitched sides meet on the diagonal from
  // the tile's corner to the cells' corner.
  int outer[T + 1];
  if (south) {
    const int n = tileLines(x0, x1, south, outer);
    out = stitch(out, Side{true, z0, zs[1], true}, outer, n, xs + ia, ib - ia + 1);
  }
  if (north) {
    const int n = tileLines(x0, x1, north, outer);
    out = stitch(out, Side{true, z1, zs[nz - 2], false}, outer, n, xs + ia, ib - ia + 1);
  }
  if (west) {
    const int n = tileLines(z0, z1, west, outer);
    out = stitch(out, Side{false, x0, xs[1], true}, outer, n, zs + ja, jb - ja + 1);
  }
  if (east) {
    const int n = tileLines(z0, z1, east, outer);
    out = stitch(out, Side{false, x1, xs[nx - 2], false}, outer, n, zs + ja, jb - ja + 1);
  }
  return out;
}


// The world box of tile (tx, tz): x and z from its first to its last line,
// y from its lowest to its highest ground.
void tileBox(const TerrainRelief& relief, int tx, int tz, vec3& low, vec3& high) {
  const float cell = relief.size / (TerrainGrid::GRID - 1);
  const float half = relief.size / 2;
  const int t = tz * TerrainGrid::TILES + tx;
  low = vec3(tx * TerrainGrid::TILE * cell - half, relief.tileLowest[t], tz * TerrainGrid::TILE * cell - half);
  high = vec3(tileEnd(tx) * cell - half, relief.tileHighest[t], tileEnd(tz) * cell - half);
}

// The point of tile (tx, tz)'s box nearest to `eye`.
vec3 nearestInTile(const TerrainRelief& relief, const vec3& eye, int tx, int tz) {
  vec3 low, high;
  tileBox(relief, tx, tz, low, high);
  return vec3(std::fmax(low.x, std::fmin(high.x, eye.x)), std::fmax(low.y, std::fmin(high.y, eye.y)),
              std::fmax(low.z, std::fmin(high.z, eye.z)));
}

}  // namespace

vec3 eyeOf(const mat4& view) {
  const mat4 eyeToWorld = Tesk::inverse(view);
  return vec3(eyeToWorld.get(0, 3), eyeToWorld.get(1, 3), eyeToWorld.get(2, 3));
}

bool groundInView(const TerrainRelief& relief, const mat4& projection, const mat4& view) {
  const float half = relief.size / 2;
  return boxInView(projection * view, vec3(-half, relief.lowest, -half), vec3(half, relief.highest, half));
}

int terrainTriangles(const int* tileSteps, int* indices) { return terrainTriangles(tileSteps, nullptr, false, indices); }

namespace {
template <typename Index>
int writeTerrainTriangles(const int* tileSteps, const bool* tileFar, bool far, Index* indices, const int* border) {
  Index* out = indices;
  for (int tz = 0; tz < TerrainGrid::TILES; ++tz) {
    for (int tx = 0; tx < TerrainGrid::TILES; ++tx) {
      const int t = tz * TerrainGrid::TILES + tx;
      if (tileFar != nullptr && tileFar[t] != far) continue;
      if (tileSteps[t] > 0) out = tileTriangles(out, tx, tz, tileSteps[t], tileSteps, border);
    }
  }
  assert(out - indices <= TerrainGrid::INDICES);
  return (int)(out - indices);
}
}  // namespace

int terrainTriangles(const int* tileSteps, const bool* tileFar, bool far, int* indices, const int* border) {
  return writeTerrainTriangles(tileSteps, tileFar, far, indices, border);
}

int terrainTriangles(const int* tileSteps, const bool* tileFar, bool far, uint16_t* indices, const int* border) {
  static_assert(TerrainGrid::VERTICES <= 65536, "16-bit indices reach every vertex of the grid");
  return writeTerrainTriangles(tileSteps, tileFar, far, indices, border);
}

float tileCellPixels(const TerrainRelief& relief, const mat4& projection, const mat4& view, int viewportHeight, int tx,
                     int tz) {
  return tileCellPixelsFrom(relief, projection, eyeOf(view), viewportHeight, tx, tz);
}

float tileCellPixelsFrom(const TerrainRelief& relief, const mat4& projection, const vec3& eye, int viewportHeight,
                         int tx, int tz) {
  const float INFINITE = INFINITY;
  if (relief.size <= 0 || viewportHeight <= 0) return INFINITE;
  // The point of the tile's box nearest to the camera.
  const vec3 nearest = nearestInTile(relief, eye, tx, tz);
  // Pixels per world unit across the viewport at that distance; a
  // perspective projection divides by the distance, an orthographic one
  // does not.
  float unitPixels = projection.get(1, 1) * viewportHeight * 0.5f;
  if (projection.get(3, 2) != 0) {
    const float distance = Tesk::length(eye - nearest);
    if (!(distance > 0)) return INFINITE;
    unitPixels /= distance;
  }
  const float cellPixels = relief.size / (TerrainGrid::GRID - 1) * std::fabs(unitPixels);
  return cellPixels > 0 ? cellPixels : INFINITE;
}

float tileSlant(const TerrainRelief& relief, const mat4& view, int tx, int tz) {
  return tileSlantFrom(relief, eyeOf(view), tx, tz);
}

float tileSlantFrom(const TerrainRelief& relief, const vec3& eye, int tx, int tz) {
  if (relief.size <= 0) return 1;
  const vec3 ray = eye - nearestInTile(relief, eye, tx, tz);
  const float distance = Tesk::length(ray);
  if (!(distance > 0)) return 1;
  return std::fmax(0.7f, std::sqrt(std::fabs(ray.y) / distance));
}

int tileStep(float cellPixels, float coarseCellPixels, int coarsestStep) {
  int step = 1;
  while (step < coarsestStep && step < TerrainGrid::COARSEST_FAR_STEP && cellPixels * (float)(2 * step) <= coarseCellPixels)
    step *= 2;
  return step;
}

int tileErrorStep(const TerrainRelief& relief, const vec3& eye, float cellPixels, int tx, int tz, float errorPixels,
                  int coarsestStep) {
  if (!std::isfinite(cellPixels)) return 1;
  const float unitPixels = cellPixels / (relief.size / (TerrainGrid::GRID - 1));
  const vec3 ray = eye - nearestInTile(relief, eye, tx, tz);
  const float distance = Tesk::length(ray);
  const float cosine = distance > 0 ? ray.y / distance : 1;
  const float sine = std::sqrt(std::fmax(0.0f, 1 - cosine * cosine));
  const float* error = relief.tileHeightError + (tz * TerrainGrid::TILES + tx) * TerrainGrid::STEP_LEVELS;
  const int coarsest = coarsestStep < TerrainGrid::COARSEST_FAR_STEP ? coarsestStep : TerrainGrid::COARSEST_FAR_STEP;
  int k = 0;  // the step is 2^k
  while ((2 << k) <= coarsest && error[k + 1] * sine * unitPixels <= errorPixels) ++k;
  return 1 << k;
}

bool tileInView(const TerrainRelief& relief, const mat4& projection, const mat4& view, int tx, int tz) {
  vec3 low, high;
  tileBox(relief, tx, tz, low, high);
  return boxInView(projection * view, low, high);
}

bool boxInView(const mat4& C, const vec3& low, const vec3& high) {
  // The six planes of the view, from the rows of C = projection × view: a
  // point p is inside when every plane's dot product with (p, 1) is not
  // negative. The box is out when its corner farthest along some plane's
  // normal is behind that plane.
  for (int k = 0; k < 3; ++k) {
    for (int sign = -1; sign <= 1; sign += 2) {
      float p[4];
      for (int c = 0; c < 4; ++c) p[c] = C.get(3, c) + sign * C.get(k, c);
      const float x = p[0] > 0 ? high.x : low.x;
      const float y = p[1] > 0 ? high.y : low.y;
      const float z = p[2] > 0 ? high.z : low.z;
      if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
  }
  return true;
}
