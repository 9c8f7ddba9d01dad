#pragma once
// The battlefield's ground without drawing it: the grid of the terrain built
// from its height map and normal map, the relief of its tiles, the height
// field the tanks stand on and the places of the stones. Nothing here needs
// a GL context; the level (Level.h) uploads and draws it.
#include <Tesk/Math.h>

#include <cstdint>
#include <vector>

struct HeightField;

namespace Tesk {
class Image;
}

// The terrain's extent along x and z, in world units, centred on the origin.
const float TERRAIN_SIZE = 300.0f;
// How many stones lie on the ground.
const int STONE_COUNT = 64;

// The terrain's grid and its tiles.
struct TerrainGrid {
  static const int GRID = 251;                      // vertices per row and per column
  static const int VERTICES = GRID * GRID;          // 63001
  static const int INDICES = (GRID - 1) * (GRID - 1) * 6;  // 375000: every cell at step 1
  // Cells along a tile's side: 32, so that every step divides it and a
  // coarse tile has no thin last cells; the last tile of a row or column
  // has the 26 cells that are left.
  static const int TILE = 32;
  static const int TILES = (GRID - 2) / TILE + 1;   // tiles along each axis: 8
  static const int COARSEST_STEP = 8;               // the near ground's steps are 1, 2, 4 and 8
  static const int COARSEST_FAR_STEP = TILE;        // the far ground's go on to 16 and 32
  static const int STEP_LEVELS = 6;                 // steps 1, 2, 4, 8, 16 and 32
};

// The terrain's extent, its lowest and highest ground, and each tile's lowest
// and highest ground (tile tx + tz × TILES), for the choice of the tiles'
// detail and the view test (TerrainDetail.h).
struct TerrainRelief {
  float size = 0;
  float lowest = 0, highest = 0;
  float tileLowest[TerrainGrid::TILES * TerrainGrid::TILES] = {};
  float tileHighest[TerrainGrid::TILES * TerrainGrid::TILES] = {};
  // How far at most tile t's ground drawn at step 2^k (every 2^k-th grid
  // line, as terrainTriangles draws it) lies above or below the full grid's
  // heights, in world units: tileHeightError[t * STEP_LEVELS + k]; 0 at
  // step 1.
  float tileHeightError[TerrainGrid::TILES * TerrainGrid::TILES * TerrainGrid::STEP_LEVELS] = {};
};

// Everything of the terrain that needs no GL: the two decoded maps, the full
// grid's vertices (8 floats a vertex: position, texture coordinates counting
// grid lines, normal), the height field's arrays and the relief.
struct Ground {
  float size = 0;
  Tesk::Image* heightMap = nullptr;
  Tesk::Image* normalMap = nullptr;
  std::vector<float> vertices;
  float* heights = nullptr;  // handed to the height field by newHeightField
  Tesk::vec3* normals = nullptr;
  TerrainRelief relief;
};

// The height a height-map pixel stands for: green / 255 × 10.
float heightFromPixel(uint32_t pixel);
// The normal a normal-map pixel stands for: x from alpha, y from blue, z from
// green, each mapped from 0..255 to -1..1. Red is not used.
Tesk::vec3 normalFromPixel(uint32_t pixel);

// Starts making the ground of a terrain of `size` (the two maps decoded, the
// grid, the height field's arrays, the relief) on a thread of its own, so
// that takeGround, later in the start-up, finds it ready. Call it once, early;
// the ground comes out the same with or without it. A missing map is left to
// takeGround, which ends the program naming it as it would without this.
void prepareLevel(float size);

// The ground of a terrain of `size`: the one prepareLevel made, else decoded
// and built here (a missing map ends the program). The caller frees it with
// freeGround, after newHeightField has taken the arrays it wants.
Ground* takeGround(float size);
void freeGround(Ground* ground);

// A new height field over the ground's heights and normals, which it takes
// over.
HeightField* newHeightField(Ground& ground);

// The world x of the grid's column `line` (or z of its row) on a terrain of
// `size`: the grid's vertices and the stones stand on these lines.
float gridLine(float size, int line);

// How far at most tile (tx, tz) of the full grid's `vertices` (8 floats a
// vertex, its height second) lies above or below the grid's heights when it
// is drawn at `step`, every step-th grid line from the tile's first and then
// its last, each cell two triangles on the diagonal terrainTriangles gives
// it; in world units, 0 at step 1. Every grid vertex of the tile is measured
// against the triangle over or under it.
float tileHeightError(const float* vertices, int tx, int tz, int step);

// Writes the instance records of `count` stones, each at a random grid
// vertex and turned at random, drawn from the shared random generator: the
// same seed places the same stones. The vertex's height is read from the
// height field, which outlives the grid, so that the start-up and every new
// war place them alike. The field keeps no height for the grid's last column
// (its rows are a vertex short): a stone there stands at the height of the
// vertex beside it, at most 0.4 units off on the game's map.
void placeStones(float* records, int count, const HeightField& field);

// The ground of the game's terrain without drawing it: decodes the two maps,
// builds the height field and draws the places and turns of stoneCount
// stones as initLevel does (the same random draws in the same order), so
// that a battle run without a window meets the generator as the game's
// does. The caller owns the height field.
HeightField* loadGround(float size, int stoneCount);
