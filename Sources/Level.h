#pragma once

#include <cstdint>

#include <Tesk/Math.h>

class MeshObject;
struct HeightField;

namespace Tesk {
class Image;
class IndexBuffer;
class Program;
class Shader;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// The battlefield: a square terrain of 251 × 251 vertices built once from a
// height map and a normal map, drawn as one textured grid, with stones
// scattered over it. Only one terrain exists; its state lives for the run.
//
// The grid is drawn in square tiles of up to TILE × TILE cells, each at a
// step of its own chosen from the camera: step 1 draws every grid line of the
// tile, step s every s-th one (and the tile's last line). Near the camera the full
// grid, farther away coarser and coarser; tiles wholly outside the view are
// left out. Where a tile meets a coarser neighbour, its cells along that
// side are stitched to the neighbour's vertices only, so that the two meet
// without a crack or a T-junction. Every step draws from the one vertex
// buffer of the full grid, whose texture coordinates count grid lines
// (u = i, v = j): with the sand texture mirrored at every repetition this
// maps the sand onto each grid cell as alternating 0 and 1 would, whatever
// the triangles.
struct Level {
  static const int GRID = 251;                      // vertices per row and per column
  static const int VERTICES = GRID * GRID;          // 63001
  static const int INDICES = (GRID - 1) * (GRID - 1) * 6;  // 375000: every cell at step 1
  // Cells along a tile's side: 32, so that every step divides it and a
  // coarse tile has no thin last cells; the last tile of a row or column
  // has the 26 cells that are left.
  static const int TILE = 32;
  static const int TILES = (GRID - 2) / TILE + 1;   // tiles along each axis: 8
  static const int COARSEST_STEP = 8;               // steps are 1, 2, 4 and 8

  Tesk::Image* normalMap = nullptr;  // the normal map, kept for normalAt
  Tesk::Texture* sandTexture = nullptr;
  // Element 0: the terrain vertices (the full grid, uploaded once, no CPU
  // copy kept); element 1: its single instance record.
  Tesk::VertexBuffer* vertexBuffers[2] = {nullptr, nullptr};
  // The triangles of the tiles in view at their steps, rewritten by every
  // renderLevel; room for the whole grid at step 1, empty until the first.
  Tesk::IndexBuffer* indexBuffer = nullptr;
  int indexCount = 0;  // how many of them the last renderLevel drew
  MeshObject* stones = nullptr;  // not owned
  int stoneCount = 0;
  // The height field handed out by initLevel, kept with the level for the
  // whole run.
  HeightField* heightField = nullptr;

  // The extent along x and z, the lowest and highest ground, and each
  // tile's lowest and highest ground (tile tx + tz × TILES), for the choice
  // of steps and the view test.
  float size = 0;
  float lowest = 0, highest = 0;
  float tileLowest[TILES * TILES] = {};
  float tileHighest[TILES * TILES] = {};

  // The step renderLevel draws each tile at, 0 for a tile out of view; set
  // by setLevelView. Until then every tile at step 1: the whole full grid.
  int tileStep[TILES * TILES];
  // The coarsest step setLevelView may pick; 1 keeps the full grid.
  int coarsestStep = COARSEST_STEP;
  // The terrain is opaque: it is drawn with blending off, which saves the
  // software renderer reading back every pixel it covers. False blends it
  // with the frame's blending state like everything else.
  bool opaqueTerrain = true;

  // The detail of the ground by its size on screen. A tile is thinned to the
  // coarsest step whose cells, where it comes nearest to the camera, cover
  // at most coarseCellPixels pixels. The sand is sampled from its mipmap
  // chain, trilinearly, when mipmappedSand is set. A tile whose cells cover
  // fewer than farCellPixels pixels there shows no grain a pixel could
  // resolve: it is drawn with the far ground's program, the sand's mean
  // colour lit once per vertex (0 draws every tile with the sand).
  float coarseCellPixels = COARSE_CELL_PIXELS;
  bool mipmappedSand = true;
  float farCellPixels = FAR_CELL_PIXELS;
  // The far ground's tiles are thinned to farCoarseCellPixels: lit per
  // vertex, they lose the relief's light with every grid line left out.
  float farCoarseCellPixels = FAR_COARSE_CELL_PIXELS;
  // Which tiles setLevelView gave to the far ground's program.
  bool tileFar[TILES * TILES] = {};
  // How many of the indexCount indices are the near tiles': they come first,
  // the far tiles' after them.
  int nearIndexCount = 0;

  // The far ground's program, with the matrices of the last setLevelView,
  // which it is drawn with.
  Tesk::Program* farProgram = nullptr;
  Tesk::Shader* farShaders[2] = {nullptr, nullptr};
  int farP = -1, farV = -1, farLightPos = -1, farSandMean = -1;
  Tesk::vec4 sandMean;  // the sand's mean colour
  Tesk::mat4 projection, view;

  // The defaults of the detail by size on screen.
  static constexpr float COARSE_CELL_PIXELS = 16.0f;
  static constexpr float FAR_CELL_PIXELS = 16.0f;
  static constexpr float FAR_COARSE_CELL_PIXELS = 12.0f;

  Level() {
    for (int& step : tileStep) step = 1;
  }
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

// Draws the tiles of the terrain at their steps (level.tileStep), and its
// stones, with their textures at `unit`. The terrain is drawn without
// blending when opaqueTerrain is set; the blending state is back as it was
// for the stones.
void renderLevel(int unit);

// How many pixels across a grid cell of tile (tx, tz) appears, seen through
// `projection` and `view` on a viewport viewportHeight pixels high, at the
// point of the tile's box nearest to the camera; infinity when the camera is
// within the box.
float levelTileCellPixels(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, int tx, int tz);
// The step (1, 2, 4 or 8, at most level.coarsestStep) for tile (tx, tz): the
// coarsest whose cells appear no larger than level.coarseCellPixels
// (levelTileCellPixels), or level.farCoarseCellPixels for a tile of the far
// ground. 1 when the camera is within the tile's box.
int levelTileStep(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, int tx, int tz);
// Whether any of tile (tx, tz), a box from its lowest to its highest ground,
// lies inside the view of projection × view.
bool levelTileInView(const Tesk::mat4& projection, const Tesk::mat4& view, int tx, int tz);
// Fits the terrain's drawing to the camera, for the frames that follow: each
// tile's step, or 0 for the tiles out of view, and whether it is drawn as far
// ground. Keeps the matrices for the far ground's program.
void setLevelView(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight);

// Writes the triangles of the tiles at the steps of `tileSteps` (TILES ×
// TILES entries, 0 leaves a tile out) as indices into the full grid's
// vertices, and returns how many it wrote (at most Level::INDICES). A tile at
// step 1 beside tiles no coarser than itself comes out exactly as the full
// grid's cells: two triangles each, sharing the diagonal from (i + 1, j) to
// (i, j + 1).
int levelTriangles(const int* tileSteps, int* indices);
// The same for only the tiles whose entry in tileFar (TILES × TILES) equals
// `far`; every tile when tileFar is null. Tiles left out still count as
// neighbours for the stitching, so the two sets meet without a crack.
int levelTriangles(const int* tileSteps, const bool* tileFar, bool far, int* indices);

// The ground normal at world (x, z) from the normal map, not normalised.
// Points beyond the map take the normal at its nearest edge; NaN gets the
// upright normal (0, 1, 0).
Tesk::vec3 normalAt(float x, float z);

// The height a height-map pixel stands for: green / 255 × 10.
float heightFromPixel(uint32_t pixel);
// The normal a normal-map pixel stands for: x from alpha, y from blue, z from
// green, each mapped from 0..255 to -1..1. Red is not used.
Tesk::vec3 normalFromPixel(uint32_t pixel);
