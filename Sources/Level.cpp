#include "Level.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>

#include "HeightField.h"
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

Tesk::Image* loadStraightAlphaImage(const char* filename) {
  // PNG files are decoded with their colour multiplied by alpha; a name that
  // does not end in ".png" takes the general decoder, which leaves the bytes
  // as stored.
  printf("Image %s\n", filename);
  Tesk::FileReader reader(filename);
  const int size = reader.size();
  const std::string name = std::string(filename) + " (straight alpha)";
  Tesk::Image* image = new Tesk::Image(reader.readAll(), size, name.c_str(), true);
  reader.close();
  return image;
}

void initLevel(Tesk::VertexStructure** structures, MeshObject* stones, int stoneCount, HeightField** heightField,
               float size) {
  const int GRID = Level::GRID;
  Tesk::Image heightMap("Data/Textures/map.png", true);
  level.normalMap = loadStraightAlphaImage("Data/Textures/mapnormals.png");
  level.sandTexture = new Tesk::Texture("Data/Textures/sand.png", true);

  level.vertexBuffers[0] = new Tesk::VertexBuffer(Level::VERTICES, *structures[0], 0);
  float* vertices = level.vertexBuffers[0]->lock();

  // Zero-filled: the stride of 250 leaves the last row of entries unwritten,
  // and heightAt reads them at the far edge.
  float* heights = new float[Level::VERTICES]();
  vec3* normals = new vec3[Level::VERTICES];  // a vec3 starts at zero

  const float spacing = size / (GRID - 1);
  for (int j = 0; j < GRID; ++j) {
    for (int i = 0; i < GRID; ++i) {
      // The divisor 251 keeps the last vertex just short of the image's
      // right and bottom edges. The normal map is sampled at the height
      // map's pixel: the two have the same size.
      const int px = (int)(heightMap.width * ((float)i / GRID));
      const int py = (int)(heightMap.height * ((float)j / GRID));
      const float height = heightFromPixel(heightMap.at(px, py));
      const vec3 normal = normalFromPixel(level.normalMap->at(px, py));
      float* vertex = vertices + (j * GRID + i) * 8;
      vertex[0] = i * spacing - size / 2;
      vertex[1] = height;
      vertex[2] = j * spacing - size / 2;
      // The sand texture spans one cell, mirrored in every other one.
      vertex[3] = (float)(i % 2);
      vertex[4] = (float)(j % 2);
      vertex[5] = normal.x;
      vertex[6] = normal.y;
      vertex[7] = normal.z;
      heights[j * HEIGHT_STRIDE + i] = height;
      normals[j * HEIGHT_STRIDE + i] = normal;
    }
  }

  *heightField = new HeightField(heights, normals, GRID - 1, GRID - 1, size, size, Level::VERTICES);

  level.stones = stones;
  level.stoneCount = stoneCount;
  assert(stoneCount <= stones->vertexBuffers[1]->count());
  float* records = stones->vertexBuffers[1]->lock();
  for (int k = 0; k < stoneCount; ++k) {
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
    setMat4(records, k, 0, Level::INSTANCE_FLOATS, M);
    setMat4(records, k, 16, Level::INSTANCE_FLOATS, N);
    setVec4(records, k, 32, Level::INSTANCE_FLOATS, 1, 1, 1, 1);
  }
  stones->vertexBuffers[1]->unlock();
  level.vertexBuffers[0]->unlock();

  level.vertexBuffers[1] = new Tesk::VertexBuffer(1, *structures[1], 1);

  level.indexBuffer = new Tesk::IndexBuffer(Level::INDICES);
  int* indices = level.indexBuffer->lock();
  int n = 0;
  for (int j = 0; j < GRID - 1; ++j) {
    for (int i = 0; i < GRID - 1; ++i) {
      // Two triangles per cell sharing the diagonal from v + 1 to v + 251.
      const int v = j * GRID + i;
      indices[n++] = v;
      indices[n++] = v + 1;
      indices[n++] = v + GRID;
      indices[n++] = v + 1;
      indices[n++] = v + GRID;
      indices[n++] = v + GRID + 1;
    }
  }
  level.indexBuffer->unlock();
}

void renderLevel(int unit) {
  Tesk::Graphics::setTexture(unit, level.sandTexture);
  float* record = level.vertexBuffers[1]->lock();
  setMat4(record, 0, 0, Level::INSTANCE_FLOATS, mat4::identity());
  setMat4(record, 0, 16, Level::INSTANCE_FLOATS, mat4::identity());
  setVec4(record, 0, 32, Level::INSTANCE_FLOATS, 1, 1, 1, 1);
  level.vertexBuffers[1]->unlock();
  Tesk::Graphics::setVertexBuffers(level.vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.indexBuffer);
  Tesk::Graphics::drawIndexedVerticesInstanced(1);
  level.stones->render(unit, level.stoneCount);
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
