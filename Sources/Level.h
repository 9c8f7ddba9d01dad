#pragma once

#include <cstdint>

#include <Tesk/Math.h>

class MeshObject;
struct HeightField;

namespace Tesk {
class Image;
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// The battlefield: a square terrain of 251 × 251 vertices built once from a
// height map and a normal map, drawn as one textured grid, with stones
// scattered over it. Only one terrain exists; its state lives for the run.
struct Level {
  static const int GRID = 251;                      // vertices per row and per column
  static const int VERTICES = GRID * GRID;          // 63001
  static const int INDICES = (GRID - 1) * (GRID - 1) * 6;  // 375000
  static const int INSTANCE_FLOATS = 36;            // M, N, tint

  Tesk::Image* normalMap = nullptr;  // the normal map, kept for normalAt
  Tesk::Texture* sandTexture = nullptr;
  // Element 0: the terrain vertices; element 1: its single instance record.
  Tesk::VertexBuffer* vertexBuffers[2] = {nullptr, nullptr};
  Tesk::IndexBuffer* indexBuffer = nullptr;
  MeshObject* stones = nullptr;  // not owned
  int stoneCount = 0;
};

extern Level level;

// Builds the terrain from "Data/Textures/map.png" and
// "Data/Textures/mapnormals.png" with the sand texture, places stoneCount
// stones at random terrain vertices (at most the stones' instance capacity),
// and stores a new HeightField of the terrain in *heightField. The terrain
// spans -size / 2 to size / 2 along x and z. Needs the GL context current and
// the random generator seeded.
void initLevel(Tesk::VertexStructure** structures, MeshObject* stones, int stoneCount, HeightField** heightField,
               float size);

// Draws the terrain and its stones with their textures at `unit`.
void renderLevel(int unit);

// The ground normal at world (x, z) from the normal map, not normalised.
// Points beyond the map take the normal at its nearest edge; NaN gets the
// upright normal (0, 1, 0).
Tesk::vec3 normalAt(float x, float z);

// The height a height-map pixel stands for: green / 255 × 10.
float heightFromPixel(uint32_t pixel);
// The normal a normal-map pixel stands for: x from alpha, y from blue, z from
// green, each mapped from 0..255 to -1..1. Red is not used.
Tesk::vec3 normalFromPixel(uint32_t pixel);

// Loads a PNG keeping its colour bytes as stored, not multiplied by alpha:
// the normal map keeps a component of the normal in its alpha channel.
Tesk::Image* loadStraightAlphaImage(const char* filename);
