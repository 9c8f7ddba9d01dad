#include "Level.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/Texture.h>
#include <Tesk/Threads.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Battle/HeightField.h"
#include "InstanceData.h"
#include "MeshObject.h"

using Tesk::mat4;
using Tesk::vec3;

Level level;

namespace {

// The heights are stored with this row stride, one less than a grid row.
const int HEIGHT_STRIDE = Level::GRID - 1;
// The terrain size of the game, which normalAt assumes.
const float GAME_SIZE = 300.0f;
const float FULL_TURN = 6.2831855f;

}  // namespace

float heightFromPixel(uint32_t pixel) {
  const float g = (float)((pixel >> 8) & 0xff);
  return g / 255.0f * 10.0f;
}

vec3 normalFromPixel(uint32_t pixel) {
  const float g = (float)((pixel >> 8) & 0xff);
  const float b = (float)((pixel >> 16) & 0xff);
  const float a = (float)((pixel >> 24) & 0xff);
  return vec3((a / 255.0f - 0.5f) * 2.0f, (b / 255.0f - 0.5f) * 2.0f, (g / 255.0f - 0.5f) * 2.0f);
}

namespace {

// The pixel of the maps that grid point (i, j) samples: the divisor 251 keeps
// the last grid point just short of the image's right and bottom edges.
int mapPixel(int pixels, int gridIndex) { return (int)(pixels * ((float)gridIndex / Level::GRID)); }

// The full grid's line that line k of a detail stands on: every (2^detail)-th
// line, and the last line of the grid closing the last row of cells.
int detailLine(int detail, int k) {
  const int line = k << detail;
  return line < Level::GRID - 1 ? line : Level::GRID - 1;
}

// Everything of the terrain that needs no GL: the two decoded maps, the
// vertices and triangles of every detail, and the height field's arrays.
// It can be made on another thread while the start-up goes on (prepareLevel).
struct LevelData {
  float size = 0;
  Tesk::Image* heightMap = nullptr;
  Tesk::Image* normalMap = nullptr;
  std::vector<float> vertices[Level::DETAILS];  // 8 floats a vertex
  std::vector<int> indices[Level::DETAILS];
  float* heights = nullptr;
  vec3* normals = nullptr;
  float lowest = 0, highest = 0;
};

// Fills the full grid's vertices, one per grid point, from the two maps (the
// normal map is sampled at the height map's pixel: the two have the same
// size), and the height field's arrays with their row stride of 250.
void buildGrid(LevelData& data) {
  const int GRID = Level::GRID;
  const float size = data.size;
  const float spacing = size / (GRID - 1);
  Tesk::Image& heightMap = *data.heightMap;
  Tesk::Image& normalMap = *data.normalMap;
  std::vector<float>& vertices = data.vertices[0];
  vertices.resize(Level::VERTICES * 8);
  // Zero-filled: the stride of 250 leaves the last row of entries unwritten,
  // and heightAt reads them at the far edge.
  data.heights = new float[Level::VERTICES]();
  data.normals = new vec3[Level::VERTICES];  // a vec3 starts at zero
  data.lowest = data.highest = heightFromPixel(heightMap.at(0, 0));
  for (int j = 0; j < GRID; ++j) {
    for (int i = 0; i < GRID; ++i) {
      const int px = mapPixel(heightMap.width, i);
      const int py = mapPixel(heightMap.height, j);
      const float height = heightFromPixel(heightMap.at(px, py));
      const vec3 normal = normalFromPixel(normalMap.at(px, py));
      float* vertex = &vertices[(j * GRID + i) * 8];
      vertex[0] = i * spacing - size / 2;
      vertex[1] = height;
      vertex[2] = j * spacing - size / 2;
      // The sand texture spans one cell, mirrored in every other one.
      vertex[3] = (float)(i % 2);
      vertex[4] = (float)(j % 2);
      vertex[5] = normal.x;
      vertex[6] = normal.y;
      vertex[7] = normal.z;
      data.heights[j * HEIGHT_STRIDE + i] = height;
      data.normals[j * HEIGHT_STRIDE + i] = normal;
      if (height < data.lowest) data.lowest = height;
      if (height > data.highest) data.highest = height;
    }
  }
}

// The vertices of the coarse grids, copied from the full grid.
void buildCoarseGrids(LevelData& data) {
  const std::vector<float>& full = data.vertices[0];
  for (int detail = 1; detail < Level::DETAILS; ++detail) {
    const int lines = levelDetailLines(detail);
    std::vector<float>& coarse = data.vertices[detail];
    coarse.resize(lines * lines * 8);
    for (int b = 0; b < lines; ++b) {
      const int j = detailLine(detail, b);
      for (int a = 0; a < lines; ++a) {
        const int i = detailLine(detail, a);
        float* vertex = &coarse[(b * lines + a) * 8];
        const float* original = &full[(j * Level::GRID + i) * 8];
        for (int f = 0; f < 8; ++f) vertex[f] = original[f];
        // Counting grid lines: mirrored repetition turns this into the
        // full grid's 0, 1, 0, 1 across every cell in between.
        vertex[3] = (float)i;
        vertex[4] = (float)j;
      }
    }
  }
}

// Two triangles per cell of a grid of lines × lines vertices, row by row:
// the corner triangle and the opposite one, sharing the diagonal from v + 1
// to v + lines.
std::vector<int> gridIndices(int lines) {
  std::vector<int> indices;
  indices.reserve((lines - 1) * (lines - 1) * 6);
  for (int j = 0; j < lines - 1; ++j) {
    for (int i = 0; i < lines - 1; ++i) {
      const int v = j * lines + i;
      const int cell[6] = {v, v + 1, v + lines, v + 1, v + lines, v + lines + 1};
      indices.insert(indices.end(), cell, cell + 6);
    }
  }
  return indices;
}

// Builds everything from the two decoded maps.
void buildLevelData(LevelData& data) {
  buildGrid(data);
  buildCoarseGrids(data);
  for (int detail = 0; detail < Level::DETAILS; ++detail) data.indices[detail] = gridIndices(levelDetailLines(detail));
}

// Reads a whole file without ending the program when it is missing: the
// thread that prepares the level leaves missing files to initLevel, which
// reports them.
bool readFile(const char* name, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) return false;
  uint8_t chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !ferror(file);
  fclose(file);
  return ok;
}

const char* const HEIGHT_MAP = "Data/Textures/map.png";
const char* const NORMAL_MAP = "Data/Textures/mapnormals.png";

// The level data being made by prepareLevel's thread, until initLevel takes it.
struct Preparation {
  Tesk::Thread* thread = nullptr;
  LevelData* data = nullptr;
  bool complete = false;  // both maps were read
} preparation;

void prepareOnThread(void*) {
  LevelData& data = *preparation.data;
  std::vector<uint8_t> heightBytes, normalBytes;
  if (!readFile(HEIGHT_MAP, heightBytes) || !readFile(NORMAL_MAP, normalBytes)) return;
  data.heightMap = new Tesk::Image(heightBytes.data(), (int)heightBytes.size(), HEIGHT_MAP, true);
  data.normalMap =
      new Tesk::Image(normalBytes.data(), (int)normalBytes.size(), NORMAL_MAP, true, Tesk::Image::StraightAlpha);
  buildLevelData(data);
  preparation.complete = true;
}

// The prepared data for a terrain of `size` when prepareLevel made it, or
// null; waits for the thread.
LevelData* takePreparedData(float size) {
  if (preparation.thread == nullptr) return nullptr;
  Tesk::waitAndDestroy(preparation.thread);
  preparation.thread = nullptr;
  LevelData* data = preparation.data;
  preparation.data = nullptr;
  if (preparation.complete && data->size == size) return data;
  delete data->heightMap;
  delete data->normalMap;
  delete[] data->heights;
  delete[] data->normals;
  delete data;
  return nullptr;
}

// Writes the instance records of `count` stones, each at a random terrain
// vertex (read from the grid's vertices) and turned at random.
void placeStones(float* records, int count, const float* vertices) {
  const int GRID = Level::GRID;
  for (int k = 0; k < count; ++k) {
    const int row = Tesk::Random::get(0, GRID - 1);
    const int column = Tesk::Random::get(0, GRID - 1);
    const float a = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    const float b = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    const float c = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    // About x by a, then about y by c, then about z by b.
    const mat4 R = mat4::rotation(c, b, a);
    const float* at = vertices + (row * GRID + column) * 8;
    const mat4 T = mat4::translation(at[0], at[1], at[2]);
    const mat4 M = T * R;
    // The normal matrix of T × R is normalMatrix(T) × R, a rotation being its
    // own inverse transpose. Inverting M whole, by elimination without row
    // swaps, loses every digit when its upper-left 2 × 2 block is nearly
    // singular (an angle a or c of a quarter or three quarters of a turn)
    // and would light such a stone at random.
    const mat4 N = normalMatrix(T) * R;
    writeInstance(records, k, M, N, Tesk::vec4(1, 1, 1, 1));
  }
}

// The level data for a terrain of `size`: the prepared one when prepareLevel
// made it, else decoded and built here (a missing map ends the program).
LevelData* levelData(float size) {
  LevelData* data = takePreparedData(size);
  if (data != nullptr) {
    // Named in the order and words the images would print when loaded here.
    printf("Image %s\nImage %s\n", HEIGHT_MAP, NORMAL_MAP);
    return data;
  }
  data = new LevelData();
  data->size = size;
  data->heightMap = new Tesk::Image(HEIGHT_MAP, true);
  data->normalMap = new Tesk::Image(NORMAL_MAP, true, Tesk::Image::StraightAlpha);
  buildLevelData(*data);
  return data;
}

HeightField* newHeightField(LevelData& data) {
  return new HeightField(data.heights, data.normals, Level::GRID - 1, Level::GRID - 1, data.size, data.size,
                         Level::VERTICES);
}

Tesk::VertexBuffer* uploadVertices(const std::vector<float>& vertices, Tesk::VertexStructure* structure) {
  Tesk::VertexBuffer* buffer = new Tesk::VertexBuffer((int)vertices.size() / 8, *structure, 0);
  std::copy(vertices.begin(), vertices.end(), buffer->lock());
  buffer->unlock();
  return buffer;
}

Tesk::IndexBuffer* uploadIndices(const std::vector<int>& indices) {
  Tesk::IndexBuffer* buffer = new Tesk::IndexBuffer((int)indices.size());
  std::copy(indices.begin(), indices.end(), buffer->lock());
  buffer->unlock();
  return buffer;
}

// The z where row `row` of cells of a detail begins and ends.
float rowStart(int detail, int row) {
  return detailLine(detail, row) * (level.size / (Level::GRID - 1)) - level.size / 2;
}
float rowEnd(int detail, int row) { return rowStart(detail, row + 1); }

}  // namespace

int levelDetailLines(int detail) {
  // Lines 0, s, 2s, ... below the last line, and the last line.
  const int stride = 1 << detail;
  return (Level::GRID - 2) / stride + 2;
}

void prepareLevel(float size) {
  if (preparation.thread != nullptr) return;
  preparation.data = new LevelData();
  preparation.data->size = size;
  preparation.complete = false;
  preparation.thread = Tesk::createThread(prepareOnThread, nullptr);
  if (preparation.thread == nullptr) {
    delete preparation.data;
    preparation.data = nullptr;
  }
}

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
  placeStones(stones->vertexBuffers[1]->lock(), stoneCount, data->vertices[0].data());
  stones->vertexBuffers[1]->unlock();

  level.vertexBuffers[0] = uploadVertices(data->vertices[0], structures[0]);
  level.vertexBuffers[1] = new Tesk::VertexBuffer(1, *structures[1], 1);
  level.indexBuffer = uploadIndices(data->indices[0]);
  for (int detail = 1; detail < Level::DETAILS; ++detail) {
    level.coarseVertices[detail - 1] = uploadVertices(data->vertices[detail], structures[0]);
    level.coarseIndices[detail - 1] = uploadIndices(data->indices[detail]);
  }
  // The height map was needed only to build; the normal map stays for normalAt.
  delete data->heightMap;
  delete data;
}

HeightField* loadGround(float size, int stoneCount) {
  LevelData* data = levelData(size);
  HeightField* heightField = newHeightField(*data);
  std::vector<float> records((size_t)stoneCount * INSTANCE_FLOATS);
  placeStones(records.data(), stoneCount, data->vertices[0].data());
  delete data->heightMap;
  delete data->normalMap;
  delete data;
  return heightField;
}

void releaseLevel() {
  delete level.normalMap;
  delete level.sandTexture;
  delete level.vertexBuffers[0];
  delete level.vertexBuffers[1];
  delete level.indexBuffer;
  for (int d = 0; d < Level::DETAILS - 1; ++d) {
    delete level.coarseVertices[d];
    delete level.coarseIndices[d];
  }
  delete level.heightField;
  level = Level();
}

void renderLevel(int unit) {
  const int detail = level.detail > 0 && level.detail < Level::DETAILS ? level.detail : 0;
  Tesk::Graphics::setTexture(unit, level.sandTexture);
  const Tesk::TextureAddressing addressing = detail > 0 ? Tesk::MirroredRepeat : Tesk::Repeat;
  Tesk::Graphics::setTextureAddressing(unit, Tesk::U, addressing);
  Tesk::Graphics::setTextureAddressing(unit, Tesk::V, addressing);
  float* record = level.vertexBuffers[1]->lock();
  writeInstance(record, 0, mat4::identity(), mat4::identity(), Tesk::vec4(1, 1, 1, 1));
  level.vertexBuffers[1]->unlock();

  Tesk::VertexBuffer* buffers[2] = {level.vertexBuffers[0], level.vertexBuffers[1]};
  Tesk::IndexBuffer* indices = level.indexBuffer;
  if (detail > 0) {
    buffers[0] = level.coarseVertices[detail - 1];
    indices = level.coarseIndices[detail - 1];
  }
  // The rows of cells in view: the index buffer runs row by row, six
  // indices a cell.
  const int lines = levelDetailLines(detail);
  int first = 0, last = lines - 2;
  while (first <= last && rowEnd(detail, first) < level.viewZMin) ++first;
  while (last >= first && rowStart(detail, last) > level.viewZMax) --last;
  const bool blending = level.opaqueTerrain && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*indices);
  if (first <= last) {
    const int rowIndices = (lines - 1) * 6;
    Tesk::Graphics::drawIndexedVerticesInstanced(1, first * rowIndices, (last - first + 1) * rowIndices);
  }
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);

  level.stones->render(unit, level.stoneCount);
}

int levelDetailFor(const mat4& projection, const mat4& view, int viewportHeight) {
  if (level.size <= 0 || viewportHeight <= 0) return 0;
  // The camera's position, and the point of the terrain's box nearest to it.
  const mat4 eyeToWorld = Tesk::inverse(view);
  const vec3 eye(eyeToWorld.get(0, 3), eyeToWorld.get(1, 3), eyeToWorld.get(2, 3));
  const float half = level.size / 2;
  const vec3 nearest(std::fmax(-half, std::fmin(half, eye.x)), std::fmax(level.lowest, std::fmin(level.highest, eye.y)),
                     std::fmax(-half, std::fmin(half, eye.z)));
  // Pixels per world unit across the viewport at that distance; a
  // perspective projection divides by the distance, an orthographic one
  // does not.
  float unitPixels = projection.get(1, 1) * viewportHeight * 0.5f;
  if (projection.get(3, 2) != 0) {
    const float distance = Tesk::length(eye - nearest);
    if (!(distance > 0)) return 0;
    unitPixels /= distance;
  }
  const float cellPixels = level.size / (Level::GRID - 1) * std::fabs(unitPixels);
  if (!(cellPixels > 0)) return 0;
  int detail = 0;
  while (detail < level.coarsestDetail && detail < Level::DETAILS - 1 &&
         cellPixels * (float)(2 << detail) <= COARSE_CELL_PIXELS)
    ++detail;
  return detail;
}

void setLevelView(const mat4& projection, const mat4& view, int viewportHeight) {
  level.detail = levelDetailFor(projection, view, viewportHeight);
  // The six planes of the view, from the rows of projection × view: a point
  // p is inside when every plane's dot product with (p, 1) is not negative.
  const mat4 C = projection * view;
  float planes[6][4];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c) {
      planes[2 * k][c] = C.get(3, c) + C.get(k, c);
      planes[2 * k + 1][c] = C.get(3, c) - C.get(k, c);
    }
  // A row of full-grid cells, a box over the whole width and the ground's
  // height range, is out of view when its corner farthest along some
  // plane's normal is behind that plane.
  const float half = level.size / 2;
  level.viewZMin = 1e30f;
  level.viewZMax = -1e30f;
  for (int row = 0; row < Level::GRID - 1; ++row) {
    const float z0 = rowStart(0, row), z1 = rowEnd(0, row);
    bool inside = true;
    for (int k = 0; k < 6 && inside; ++k) {
      const float* p = planes[k];
      const float x = p[0] > 0 ? half : -half;
      const float y = p[1] > 0 ? level.highest : level.lowest;
      const float z = p[2] > 0 ? z1 : z0;
      inside = p[0] * x + p[1] * y + p[2] * z + p[3] >= 0;
    }
    if (!inside) continue;
    if (z0 < level.viewZMin) level.viewZMin = z0;
    if (z1 > level.viewZMax) level.viewZMax = z1;
  }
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
