#include "World/Terrain.h"

#include <Tesk/Graphics/Image.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>
#include <Tesk/Random.h>
#include <Tesk/Threads.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Battle/HeightField.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

// The heights are stored with this row stride, one less than a grid row.
const int HEIGHT_STRIDE = TerrainGrid::GRID - 1;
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

float gridLine(float size, int line) { return line * (size / (TerrainGrid::GRID - 1)) - size / 2; }

namespace {

// The pixel of the maps that grid point (i, j) samples: the divisor 251 keeps
// the last grid point just short of the image's right and bottom edges.
int mapPixel(int pixels, int gridIndex) { return (int)(pixels * ((float)gridIndex / TerrainGrid::GRID)); }

// Fills the full grid's vertices, one per grid point, from the two maps (the
// normal map is sampled at the height map's pixel: the two have the same
// size), and the height field's arrays with their row stride of 250.
void buildGrid(Ground& data) {
  const int GRID = TerrainGrid::GRID;
  const float size = data.size;
  Tesk::Image& heightMap = *data.heightMap;
  Tesk::Image& normalMap = *data.normalMap;
  std::vector<float>& vertices = data.vertices;
  vertices.resize(TerrainGrid::VERTICES * 8);
  // Zero-filled: the stride of 250 leaves the last row of entries unwritten,
  // and heightAt reads them at the far edge.
  data.heights = new float[TerrainGrid::VERTICES]();
  data.normals = new vec3[TerrainGrid::VERTICES];  // a vec3 starts at zero
  data.relief.lowest = data.relief.highest = heightFromPixel(heightMap.at(0, 0));
  for (int j = 0; j < GRID; ++j) {
    for (int i = 0; i < GRID; ++i) {
      const int px = mapPixel(heightMap.width, i);
      const int py = mapPixel(heightMap.height, j);
      const float height = heightFromPixel(heightMap.at(px, py));
      const vec3 normal = normalFromPixel(normalMap.at(px, py));
      float* vertex = &vertices[(j * GRID + i) * 8];
      vertex[0] = gridLine(size, i);
      vertex[1] = height;
      vertex[2] = gridLine(size, j);
      // The sand texture spans one cell, mirrored in every other one: the
      // coordinates count grid lines and the texture repeats mirrored.
      vertex[3] = (float)i;
      vertex[4] = (float)j;
      vertex[5] = normal.x;
      vertex[6] = normal.y;
      vertex[7] = normal.z;
      data.heights[j * HEIGHT_STRIDE + i] = height;
      data.normals[j * HEIGHT_STRIDE + i] = normal;
      if (height < data.relief.lowest) data.relief.lowest = height;
      if (height > data.relief.highest) data.relief.highest = height;
    }
  }
}

// The last grid line of the tiles in column or row t.
int tileEnd(int t) { return std::min((t + 1) * TerrainGrid::TILE, TerrainGrid::GRID - 1); }

}  // namespace

float tileHeightError(const float* vertices, int tx, int tz, int step) {
  auto height = [&](int i, int j) { return vertices[(j * TerrainGrid::GRID + i) * 8 + 1]; };
  const int x0 = tx * TerrainGrid::TILE, x1 = tileEnd(tx), z0 = tz * TerrainGrid::TILE, z1 = tileEnd(tz);
  float worst = 0;
  // Each cell at the step: every step-th line from the tile's first, then
  // its last; two triangles split on the diagonal from (i1, j0) to (i0, j1).
  for (int j0 = z0; j0 < z1; j0 += step) {
    for (int i0 = x0; i0 < x1; i0 += step) {
      const int i1 = std::min(i0 + step, x1), j1 = std::min(j0 + step, z1);
      const float h00 = height(i0, j0), h10 = height(i1, j0), h01 = height(i0, j1), h11 = height(i1, j1);
      for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
          const float u = (float)(i - i0) / (float)(i1 - i0), v = (float)(j - j0) / (float)(j1 - j0);
          const float drawn = u + v <= 1 ? h00 + u * (h10 - h00) + v * (h01 - h00)
                                         : h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
          worst = std::fmax(worst, std::fabs(drawn - height(i, j)));
        }
      }
    }
  }
  return worst;
}

namespace {

// The lowest and highest ground of every tile, its last lines included, and
// its height error at every step.
void measureTiles(Ground& data) {
  for (int tz = 0; tz < TerrainGrid::TILES; ++tz) {
    for (int tx = 0; tx < TerrainGrid::TILES; ++tx) {
      float low = data.vertices[(tz * TerrainGrid::TILE * TerrainGrid::GRID + tx * TerrainGrid::TILE) * 8 + 1], high = low;
      for (int j = tz * TerrainGrid::TILE; j <= tileEnd(tz); ++j) {
        for (int i = tx * TerrainGrid::TILE; i <= tileEnd(tx); ++i) {
          const float height = data.vertices[(j * TerrainGrid::GRID + i) * 8 + 1];
          low = std::fmin(low, height);
          high = std::fmax(high, height);
        }
      }
      data.relief.tileLowest[tz * TerrainGrid::TILES + tx] = low;
      data.relief.tileHighest[tz * TerrainGrid::TILES + tx] = high;
      for (int k = 0; k < TerrainGrid::STEP_LEVELS; ++k)
        data.relief.tileHeightError[(tz * TerrainGrid::TILES + tx) * TerrainGrid::STEP_LEVELS + k] =
            tileHeightError(data.vertices.data(), tx, tz, 1 << k);
    }
  }
}

// Builds everything from the two decoded maps.
void buildGround(Ground& data) {
  data.relief.size = data.size;
  buildGrid(data);
  measureTiles(data);
}

// Reads a whole file without ending the program when it is missing: the
// thread that prepares the ground leaves missing files to takeGround, which
// reports them.
const char* const HEIGHT_MAP = "Data/Textures/map.png";
const char* const NORMAL_MAP = "Data/Textures/mapnormals.png";

// The ground being made by prepareLevel's thread, until takeGround takes it.
struct Preparation {
  Tesk::Thread* thread = nullptr;
  Ground* data = nullptr;
  bool complete = false;  // both maps were read
} preparation;

void prepareOnThread(void*) {
  Ground& data = *preparation.data;
  std::string heightBytes, normalBytes;
  if (Tesk::readWholeFile(HEIGHT_MAP, heightBytes) != Tesk::WholeFile::Read ||
      Tesk::readWholeFile(NORMAL_MAP, normalBytes) != Tesk::WholeFile::Read)
    return;
  data.heightMap = new Tesk::Image(reinterpret_cast<const uint8_t*>(heightBytes.data()), (int)heightBytes.size(),
                                   HEIGHT_MAP, true);
  data.normalMap = new Tesk::Image(reinterpret_cast<const uint8_t*>(normalBytes.data()), (int)normalBytes.size(),
                                   NORMAL_MAP, true, Tesk::Image::StraightAlpha);
  buildGround(data);
  preparation.complete = true;
}

// The prepared data for a terrain of `size` when prepareLevel made it, or
// null; waits for the thread.
Ground* takePreparedData(float size) {
  if (preparation.thread == nullptr) return nullptr;
  Tesk::waitAndDestroy(preparation.thread);
  preparation.thread = nullptr;
  Ground* data = preparation.data;
  preparation.data = nullptr;
  if (preparation.complete && data->size == size) return data;
  freeGround(data);
  return nullptr;
}

}  // namespace

Ground* takeGround(float size) {
  Ground* data = takePreparedData(size);
  if (data != nullptr) {
    // Named in the order and words the images would print when loaded here.
    Tesk::log(Tesk::Info, "Image %s", HEIGHT_MAP);
    Tesk::log(Tesk::Info, "Image %s", NORMAL_MAP);
    return data;
  }
  data = new Ground();
  data->size = size;
  data->heightMap = new Tesk::Image(HEIGHT_MAP, true);
  data->normalMap = new Tesk::Image(NORMAL_MAP, true, Tesk::Image::StraightAlpha);
  buildGround(*data);
  return data;
}

namespace {

// The height of grid vertex (column, row) as the field keeps it: its sample
// (column, row), but for the grid's last column, whose samples the field's
// shorter rows hand to the next row's first vertex, the vertex beside it.
float vertexHeight(const HeightField& field, int column, int row) {
  if (field.heights == nullptr || field.count <= 0 || field.columns <= 0) return 0;
  const long c = std::min(column, field.columns - 1), r = std::min(row, field.rows);
  return field.heights[std::min<long>(r * field.columns + c, field.count - 1)];
}

}  // namespace

void placeStones(float* records, int count, const HeightField& field) {
  const int GRID = TerrainGrid::GRID;
  for (int k = 0; k < count; ++k) {
    const int row = Tesk::Random::get(0, GRID - 1);
    const int column = Tesk::Random::get(0, GRID - 1);
    const float a = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    const float b = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    const float c = Tesk::Random::get(0, 1000) * FULL_TURN / 1000;
    // About x by a, then about y by c, then about z by b.
    const mat4 R = mat4::rotation(c, b, a);
    const mat4 T = mat4::translation(gridLine(field.width, column), vertexHeight(field, column, row),
                                     gridLine(field.depth, row));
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

void freeGround(Ground* ground) {
  if (ground == nullptr) return;
  delete ground->heightMap;
  delete ground->normalMap;
  delete[] ground->heights;
  delete[] ground->normals;
  delete ground;
}

HeightField* newHeightField(Ground& data) {
  HeightField* field = new HeightField(data.heights, data.normals, TerrainGrid::GRID - 1, TerrainGrid::GRID - 1,
                                       data.size, data.size, TerrainGrid::VERTICES);
  // The field owns the arrays from now on.
  data.heights = nullptr;
  data.normals = nullptr;
  return field;
}

void prepareLevel(float size) {
  if (preparation.thread != nullptr) return;
  preparation.data = new Ground();
  preparation.data->size = size;
  preparation.complete = false;
  preparation.thread = Tesk::createThread(prepareOnThread, nullptr);
  if (preparation.thread == nullptr) {
    delete preparation.data;
    preparation.data = nullptr;
  }
}

HeightField* loadGround(float size, int stoneCount) {
  Ground* data = takeGround(size);
  HeightField* heightField = newHeightField(*data);
  freeGround(data);
  std::vector<float> records((size_t)stoneCount * INSTANCE_FLOATS);
  placeStones(records.data(), stoneCount, *heightField);
  return heightField;
}

