#include "Level.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Shader.h>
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
// The scene's light, where the frame puts it for the scene's program; the far
// ground's program is lit from the same point.
const vec3 LIGHT_POSITION(100, 100, 100);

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

// Everything of the terrain that needs no GL: the two decoded maps, the
// full grid's vertices, the height field's arrays and the tiles' relief.
// It can be made on another thread while the start-up goes on (prepareLevel).
struct LevelData {
  float size = 0;
  Tesk::Image* heightMap = nullptr;
  Tesk::Image* normalMap = nullptr;
  std::vector<float> vertices;  // 8 floats a vertex
  float* heights = nullptr;
  vec3* normals = nullptr;
  float lowest = 0, highest = 0;
  float tileLowest[Level::TILES * Level::TILES] = {};
  float tileHighest[Level::TILES * Level::TILES] = {};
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
  std::vector<float>& vertices = data.vertices;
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
      // The sand texture spans one cell, mirrored in every other one: the
      // coordinates count grid lines and the texture repeats mirrored.
      vertex[3] = (float)i;
      vertex[4] = (float)j;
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

// The last grid line of the tiles in column or row t.
int tileEnd(int t) { return std::min((t + 1) * Level::TILE, Level::GRID - 1); }

// The lowest and highest ground of every tile, its last lines included.
void measureTiles(LevelData& data) {
  for (int tz = 0; tz < Level::TILES; ++tz) {
    for (int tx = 0; tx < Level::TILES; ++tx) {
      float low = data.vertices[(tz * Level::TILE * Level::GRID + tx * Level::TILE) * 8 + 1], high = low;
      for (int j = tz * Level::TILE; j <= tileEnd(tz); ++j) {
        for (int i = tx * Level::TILE; i <= tileEnd(tx); ++i) {
          const float height = data.vertices[(j * Level::GRID + i) * 8 + 1];
          low = std::fmin(low, height);
          high = std::fmax(high, height);
        }
      }
      data.tileLowest[tz * Level::TILES + tx] = low;
      data.tileHighest[tz * Level::TILES + tx] = high;
    }
  }
}

// Builds everything from the two decoded maps.
void buildLevelData(LevelData& data) {
  buildGrid(data);
  measureTiles(data);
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

// The far ground's program, from "farground.vert" and "farground.frag" beside
// the scene's shaders, linked against the same two layouts.
void createFarProgram(Tesk::VertexStructure** structures) {
  Tesk::FileReader vertexReader("farground.vert");
  Tesk::FileReader fragmentReader("farground.frag");
  const int vertexSize = vertexReader.size();
  level.farShaders[0] = new Tesk::Shader(vertexReader.readAll(), vertexSize, Tesk::VertexShader);
  const int fragmentSize = fragmentReader.size();
  level.farShaders[1] = new Tesk::Shader(fragmentReader.readAll(), fragmentSize, Tesk::FragmentShader);
  vertexReader.close();
  fragmentReader.close();
  level.farProgram = new Tesk::Program();
  level.farProgram->setVertexShader(level.farShaders[0]);
  level.farProgram->setFragmentShader(level.farShaders[1]);
  level.farProgram->link(structures, 2);
  level.farP = level.farProgram->getConstantLocation("P");
  level.farV = level.farProgram->getConstantLocation("V");
  level.farLightPos = level.farProgram->getConstantLocation("lightPos");
  level.farSandMean = level.farProgram->getConstantLocation("sandMean");
}

HeightField* newHeightField(LevelData& data) {
  return new HeightField(data.heights, data.normals, Level::GRID - 1, Level::GRID - 1, data.size, data.size,
                         Level::VERTICES);
}

}  // namespace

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
  level.sandTexture->buildMipmaps();
  level.sandMean = level.sandTexture->meanColour();
  createFarProgram(structures);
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

HeightField* loadGround(float size, int stoneCount) {
  LevelData* data = levelData(size);
  HeightField* heightField = newHeightField(*data);
  std::vector<float> records((size_t)stoneCount * INSTANCE_FLOATS);
  placeStones(records.data(), stoneCount, data->vertices.data());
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
  delete level.heightField;
  delete level.farProgram;
  delete level.farShaders[0];
  delete level.farShaders[1];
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

int levelTriangles(const int* tileSteps, int* indices) { return levelTriangles(tileSteps, nullptr, false, indices); }

int levelTriangles(const int* tileSteps, const bool* tileFar, bool far, int* indices) {
  int* out = indices;
  for (int tz = 0; tz < Level::TILES; ++tz) {
    for (int tx = 0; tx < Level::TILES; ++tx) {
      const int t = tz * Level::TILES + tx;
      if (tileFar != nullptr && tileFar[t] != far) continue;
      if (tileSteps[t] > 0) out = tileTriangles(out, tx, tz, tileSteps[t], tileSteps);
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

  // The near tiles' triangles first, the far ones' after them.
  int* indices = level.indexBuffer->lock();
  level.nearIndexCount = levelTriangles(level.tileStep, level.tileFar, false, indices);
  level.indexCount =
      level.nearIndexCount + levelTriangles(level.tileStep, level.tileFar, true, indices + level.nearIndexCount);
  level.indexBuffer->unlock(level.indexCount);

  const bool blending = level.opaqueTerrain && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  Tesk::Graphics::setVertexBuffers(level.vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.indexBuffer);
  Tesk::Graphics::setTextureMipmapFilter(unit, level.mipmappedSand ? Tesk::LinearMipFilter : Tesk::NoMipFilter);
  if (level.nearIndexCount > 0) Tesk::Graphics::drawIndexedVerticesInstanced(1, 0, level.nearIndexCount);
  // Back to sampling without mipmaps, as every other texture at the unit is.
  Tesk::Graphics::setTextureMipmapFilter(unit, Tesk::NoMipFilter);
  const int farCount = level.indexCount - level.nearIndexCount;
  Tesk::Program* scene = Tesk::Program::current();
  if (farCount > 0 && level.farProgram != nullptr) {
    level.farProgram->set();
    Tesk::Graphics::setMatrix(level.farP, level.projection);
    Tesk::Graphics::setMatrix(level.farV, level.view);
    Tesk::Graphics::setFloat3(level.farLightPos, LIGHT_POSITION.x, LIGHT_POSITION.y, LIGHT_POSITION.z);
    Tesk::Graphics::setFloat4(level.farSandMean, level.sandMean.x, level.sandMean.y, level.sandMean.z,
                              level.sandMean.w);
    Tesk::Graphics::drawIndexedVerticesInstanced(1, level.nearIndexCount, farCount);
    if (scene != nullptr) scene->set();
  }
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);

  level.stones->render(unit, level.stoneCount);
}

float levelTileCellPixels(const mat4& projection, const mat4& view, int viewportHeight, int tx, int tz) {
  const float INFINITE = INFINITY;
  if (level.size <= 0 || viewportHeight <= 0) return INFINITE;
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
    if (!(distance > 0)) return INFINITE;
    unitPixels /= distance;
  }
  const float cellPixels = level.size / (Level::GRID - 1) * std::fabs(unitPixels);
  return cellPixels > 0 ? cellPixels : INFINITE;
}

namespace {

bool farTile(float cellPixels) { return cellPixels < level.farCellPixels; }

int stepFor(float cellPixels) {
  const float coarse = farTile(cellPixels) ? level.farCoarseCellPixels : level.coarseCellPixels;
  int step = 1;
  while (step < level.coarsestStep && step < Level::COARSEST_STEP && cellPixels * (float)(2 * step) <= coarse)
    step *= 2;
  return step;
}

}  // namespace

int levelTileStep(const mat4& projection, const mat4& view, int viewportHeight, int tx, int tz) {
  return stepFor(levelTileCellPixels(projection, view, viewportHeight, tx, tz));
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
  level.projection = projection;
  level.view = view;
  for (int tz = 0; tz < Level::TILES; ++tz)
    for (int tx = 0; tx < Level::TILES; ++tx) {
      const int t = tz * Level::TILES + tx;
      const bool inView = levelTileInView(projection, view, tx, tz);
      const float cellPixels = levelTileCellPixels(projection, view, viewportHeight, tx, tz);
      level.tileStep[t] = inView ? stepFor(cellPixels) : 0;
      level.tileFar[t] = inView && farTile(cellPixels);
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
