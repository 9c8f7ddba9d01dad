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
//
// Far from the camera, where a grid cell covers only a few pixels, the
// terrain is drawn from coarser grids that keep every second or every fourth
// grid line (and the last one): detail 0 is the full grid, detail d keeps
// every (2^d)-th line. The coarse grids have vertices of their own, copied
// from the full grid, whose texture coordinates count grid lines (u = i,
// v = j); with the sand texture mirrored at every repetition this maps the
// sand onto each grid cell exactly as the full grid's alternating 0 and 1 do.
struct Level {
  static const int GRID = 251;                      // vertices per row and per column
  static const int VERTICES = GRID * GRID;          // 63001
  static const int INDICES = (GRID - 1) * (GRID - 1) * 6;  // 375000
  static const int DETAILS = 3;                     // the full grid, every 2nd line, every 4th line

  Tesk::Image* normalMap = nullptr;  // the normal map, kept for normalAt
  Tesk::Texture* sandTexture = nullptr;
  // Element 0: the terrain vertices; element 1: its single instance record.
  Tesk::VertexBuffer* vertexBuffers[2] = {nullptr, nullptr};
  Tesk::IndexBuffer* indexBuffer = nullptr;
  MeshObject* stones = nullptr;  // not owned
  int stoneCount = 0;
  // The height field handed out by initLevel, kept with the level for the
  // whole run.
  HeightField* heightField = nullptr;

  // The coarse grids: element d - 1 holds detail d.
  Tesk::VertexBuffer* coarseVertices[DETAILS - 1] = {nullptr, nullptr};
  Tesk::IndexBuffer* coarseIndices[DETAILS - 1] = {nullptr, nullptr};
  // The extent along x and z and the lowest and highest ground, for the
  // choice of detail.
  float size = 0;
  float lowest = 0, highest = 0;

  // The detail renderLevel draws (0 = the full grid), set by setLevelView.
  int detail = 0;
  // The coarsest detail setLevelView may pick; 0 keeps the full grid.
  int coarsestDetail = DETAILS - 1;
  // The stretch of z whose rows of cells the camera can see, set by
  // setLevelView: renderLevel leaves out the rows wholly outside it, which
  // would be clipped away anyway. Empty when zMin > zMax.
  float viewZMin = -1e30f, viewZMax = 1e30f;
  // The terrain is opaque: it is drawn with blending off, which saves the
  // software renderer reading back every pixel it covers. False blends it
  // with the frame's blending state like everything else.
  bool opaqueTerrain = true;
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

// The ground of the game's terrain without drawing it: decodes the two maps,
// builds the height field and draws the places and turns of stoneCount
// stones as initLevel does (the same random draws in the same order), so
// that a battle run without a window meets the generator as the game's
// does. Needs no GL context; the caller owns the height field.
HeightField* loadGround(float size, int stoneCount);

// Frees what initLevel made (the maps, textures, buffers and the height
// field; not the stones) and empties the level, for a test that builds the
// level more than once in one process.
void releaseLevel();

// Starts making what initLevel needs that involves no GL (the two maps
// decoded, the grids' vertices and triangles, the height field's arrays) on
// a thread of its own, so that initLevel, later in the start-up, finds it
// ready and only uploads it and places the stones. Call it once, early; the
// terrain comes out the same with or without it. A missing map is left to
// initLevel, which ends the program naming it as it would without this.
void prepareLevel(float size);

// Draws the terrain at level.detail and its stones with their textures at
// `unit`. The terrain is drawn without blending when opaqueTerrain is set;
// the blending state is back as it was for the stones.
void renderLevel(int unit);

// The pixel size below which the terrain's grid is thinned out: the coarsest
// grid chosen has cells at most this many pixels across where the terrain
// comes closest to the camera.
const float COARSE_CELL_PIXELS = 8.0f;

// The coarsest detail (at most level.coarsestDetail) whose cells, at the point
// of the terrain nearest to the camera of `view`, appear no larger than
// COARSE_CELL_PIXELS on a viewport viewportHeight pixels high through
// `projection`. 0 when the camera is within the box of the terrain's relief.
int levelDetailFor(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight);
// Fits the terrain's drawing to the camera, for the frames that follow: the
// detail from levelDetailFor, and the rows of cells that lie at least partly
// inside the view.
void setLevelView(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight);

// The number of grid lines of a detail along each axis: 251, 126, 64.
int levelDetailLines(int detail);

// The ground normal at world (x, z) from the normal map, not normalised.
// Points beyond the map take the normal at its nearest edge; NaN gets the
// upright normal (0, 1, 0).
Tesk::vec3 normalAt(float x, float z);

// The height a height-map pixel stands for: green / 255 × 10.
float heightFromPixel(uint32_t pixel);
// The normal a normal-map pixel stands for: x from alpha, y from blue, z from
// green, each mapped from 0..255 to -1..1. Red is not used.
Tesk::vec3 normalFromPixel(uint32_t pixel);
