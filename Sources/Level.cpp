#include "Level.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Battle/HeightField.h"
#include "InstanceData.h"
#include "LevelGround.h"
#include "MeshObject.h"

using Tesk::mat4;
using Tesk::vec3;

Level level;

namespace {

// The terrain size of the game, which normalAt assumes.
const float GAME_SIZE = 300.0f;

}  // namespace

void initLevel(Tesk::VertexStructure** structures, MeshObject* stones, int stoneCount, HeightField** heightField,
               float size) {
  // Both maps are read before anything is made on the GPU. The normal map
  // keeps a component of the normal in its alpha channel, so its colour
  // bytes must stay as stored.
  LevelData* data = levelData(size);
  level.normalMap = data->normalMap;
  level.sandTexture = new Tesk::Texture("Data/Textures/sand.png", true);
  level.size = size;
  level.lowest = data->lowest;
  level.highest = data->highest;

  *heightField = newHeightField(*data);
  level.heightField = *heightField;

  level.stones = stones;
  level.stoneCount = stoneCount;
  assert(stoneCount <= stones->vertexBuffers[1]->count());
  placeStones(stones->vertexBuffers[1]->lock(), stoneCount, data->vertices.data());
  stones->vertexBuffers[1]->unlock();

  std::copy(data->tileLowest, data->tileLowest + Level::TILES * Level::TILES, level.tileLowest);
  std::copy(data->tileHighest, data->tileHighest + Level::TILES * Level::TILES, level.tileHighest);
  // The vertices are uploaded once and never changed: no CPU copy is kept.
  level.vertexBuffers[0] = new Tesk::VertexBuffer(Level::VERTICES, *structures[0], 0, Tesk::DropCpuCopy);
  std::copy(data->vertices.begin(), data->vertices.end(), level.vertexBuffers[0]->lock());
  level.vertexBuffers[0]->unlock();
  level.vertexBuffers[1] = new Tesk::VertexBuffer(1, *structures[1], 1);
  // The triangles change with the camera: the buffer keeps its CPU copy to
  // write them into at every renderLevel. Only as much of it as the
  // triangles in view need is ever written, so only that much takes memory.
  level.indexBuffer = new Tesk::IndexBuffer(Level::INDICES);
  level.indexCount = 0;
  // The height map and the grid's vertices were needed only to build; the
  // normal map stays for normalAt.
  delete data->heightMap;
  delete data;
}

void releaseLevel() {
  delete level.normalMap;
  delete level.sandTexture;
  delete level.vertexBuffers[0];
  delete level.vertexBuffers[1];
  delete level.indexBuffer;
  delete level.heightField;
  level = Level();
}

namespace {

// The grid lines from `first` to `last` at `step`: every step-th line from
// the first, then the last. Returns how many it wrote into `lines`.
int tileLines(int first, int last, int step, int* lines) {
  int n = 0;
  for (int line = first; line < last; line += step) lines[n++] = line;
  lines[n++] = last;
  return n;
}

int vertexAt(int i, int j) { return j * Level::GRID + i; }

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

int* stitch(int* out, const Side& side, const int* outer, int outerCount, const int* inner, int innerCount) {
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
    *out++ = vertex(outer[a], side.outerCross);
    if (advanceOuter) {
      *out++ = vertex(outer[a + 1], side.outerCross);
      *out++ = vertex(inner[b], side.innerCross);
      ++a;
    } else {
      *out++ = vertex(inner[b], side.innerCross);
      *out++ = vertex(inner[b + 1], side.innerCross);
      ++b;
    }
  }
  return out;
}

// The triangles of tile (tx, tz) at `step`, stitched on every side whose
// neighbour is drawn coarser.
int* tileTriangles(int* out, int tx, int tz, int step, const int* steps) {
  const int T = Level::TILE, N = Level::TILES;
  const int x0 = tx * T, x1 = tileEnd(tx), z0 = tz * T, z1 = tileEnd(tz);
  int xs[T + 1], zs[T + 1];
  const int nx = tileLines(x0, x1, step, xs), nz = tileLines(z0, z1, step, zs);
  // The neighbours' steps where they are coarser, else 0.
  auto coarser = [&](int x, int z) {
    if (x < 0 || z < 0 || x >= N || z >= N) return 0;
    const int s = steps[z * N + x];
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
      const int cell[6] = {v00, v10, v01, v10, v01, v11};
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

// The eye of a view matrix in world coordinates.
vec3 eyeOf(const mat4& view) {
  const mat4 eyeToWorld = Tesk::inverse(view);
  return vec3(eyeToWorld.get(0, 3), eyeToWorld.get(1, 3), eyeToWorld.get(2, 3));
}

// The world box of tile (tx, tz): x and z from its first to its last line,
// y from its lowest to its highest ground.
void tileBox(int tx, int tz, vec3& low, vec3& high) {
  const float cell = level.size / (Level::GRID - 1);
  const float half = level.size / 2;
  const int t = tz * Level::TILES + tx;
  low = vec3(tx * Level::TILE * cell - half, level.tileLowest[t], tz * Level::TILE * cell - half);
  high = vec3(tileEnd(tx) * cell - half, level.tileHighest[t], tileEnd(tz) * cell - half);
}

}  // namespace

int levelTriangles(const int* tileSteps, int* indices) {
  int* out = indices;
  for (int tz = 0; tz < Level::TILES; ++tz) {
    for (int tx = 0; tx < Level::TILES; ++tx) {
      const int step = tileSteps[tz * Level::TILES + tx];
      if (step > 0) out = tileTriangles(out, tx, tz, step, tileSteps);
    }
  }
  assert(out - indices <= Level::INDICES);
  return (int)(out - indices);
}

void renderLevel(int unit) {
  Tesk::Graphics::setTexture(unit, level.sandTexture);
  // The texture coordinates count grid lines; mirrored, the sand spans one
  // cell as if they ran 0, 1, 0, 1.
  Tesk::Graphics::setTextureAddressing(unit, Tesk::U, Tesk::MirroredRepeat);
  Tesk::Graphics::setTextureAddressing(unit, Tesk::V, Tesk::MirroredRepeat);
  float* record = level.vertexBuffers[1]->lock();
  writeInstance(record, 0, mat4::identity(), mat4::identity(), Tesk::vec4(1, 1, 1, 1));
  level.vertexBuffers[1]->unlock();

  level.indexCount = levelTriangles(level.tileStep, level.indexBuffer->lock());
  level.indexBuffer->unlock(level.indexCount);

  const bool blending = level.opaqueTerrain && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  Tesk::Graphics::setVertexBuffers(level.vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.indexBuffer);
  if (level.indexCount > 0) Tesk::Graphics::drawIndexedVerticesInstanced(1, 0, level.indexCount);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);

  level.stones->render(unit, level.stoneCount);
}

int levelTileStep(const mat4& projection, const mat4& view, int viewportHeight, int tx, int tz) {
  if (level.size <= 0 || viewportHeight <= 0) return 1;
  // The camera's position, and the point of the tile's box nearest to it.
  const vec3 eye = eyeOf(view);
  vec3 low, high;
  tileBox(tx, tz, low, high);
  const vec3 nearest(std::fmax(low.x, std::fmin(high.x, eye.x)), std::fmax(low.y, std::fmin(high.y, eye.y)),
                     std::fmax(low.z, std::fmin(high.z, eye.z)));
  // Pixels per world unit across the viewport at that distance; a
  // perspective projection divides by the distance, an orthographic one
  // does not.
  float unitPixels = projection.get(1, 1) * viewportHeight * 0.5f;
  if (projection.get(3, 2) != 0) {
    const float distance = Tesk::length(eye - nearest);
    if (!(distance > 0)) return 1;
    unitPixels /= distance;
  }
  const float cellPixels = level.size / (Level::GRID - 1) * std::fabs(unitPixels);
  if (!(cellPixels > 0)) return 1;
  int step = 1;
  while (step < level.coarsestStep && step < Level::COARSEST_STEP && cellPixels * (float)(2 * step) <= COARSE_CELL_PIXELS)
    step *= 2;
  return step;
}

bool levelTileInView(const mat4& projection, const mat4& view, int tx, int tz) {
  // The six planes of the view, from the rows of projection × view: a point
  // p is inside when every plane's dot product with (p, 1) is not negative.
  // The box is out when its corner farthest along some plane's normal is
  // behind that plane.
  const mat4 C = projection * view;
  vec3 low, high;
  tileBox(tx, tz, low, high);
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

void setLevelView(const mat4& projection, const mat4& view, int viewportHeight) {
  for (int tz = 0; tz < Level::TILES; ++tz)
    for (int tx = 0; tx < Level::TILES; ++tx)
      level.tileStep[tz * Level::TILES + tx] =
          levelTileInView(projection, view, tx, tz) ? levelTileStep(projection, view, viewportHeight, tx, tz) : 0;
}

namespace {

// The pixel index that world coordinate t falls on across `pixels` pixels,
// kept within the image.
int pixelIndex(float t, int pixels) {
  const float p = (t / GAME_SIZE + 0.5f) * pixels;
  if (!(p >= 0)) return 0;
  if (p >= (float)pixels) return pixels - 1;
  return (int)p;
}

}  // namespace

vec3 normalAt(float x, float z) {
  Tesk::Image* map = level.normalMap;
  if (std::isnan(x) || std::isnan(z) || map->width <= 0 || map->height <= 0) return vec3(0, 1, 0);
  const int px = pixelIndex(x, map->width);
  const int pz = pixelIndex(z, map->height);
  return normalFromPixel(map->at(px, pz));
}
