#pragma once

// The terrain's part that needs no GL, shared by the level's drawing
// (initLevel) and by loadGround, which builds the ground for a battle run
// without a window: the two maps decoded, the full grid's vertices, the
// height field's arrays and the stones' random places.

#include <algorithm>
#include <vector>

#include <Tesk/Math.h>

#include "Level.h"

// The last grid line of the tiles in column or row t.
inline int tileEnd(int t) { return std::min((t + 1) * Level::TILE, Level::GRID - 1); }

// Everything of the terrain that needs no GL: the two decoded maps, the
// full grid's vertices, the height field's arrays and the tiles' relief.
// It can be made on another thread while the start-up goes on (prepareLevel).
struct LevelData {
  float size = 0;
  Tesk::Image* heightMap = nullptr;
  Tesk::Image* normalMap = nullptr;
  std::vector<float> vertices;  // 8 floats a vertex
  float* heights = nullptr;
  Tesk::vec3* normals = nullptr;
  float lowest = 0, highest = 0;
  float tileLowest[Level::TILES * Level::TILES] = {};
  float tileHighest[Level::TILES * Level::TILES] = {};
};

// The level data for a terrain of `size`: the prepared one when prepareLevel
// made it, else decoded and built here (a missing map ends the program).
LevelData* levelData(float size);
// A new height field over the data's arrays (it takes them over).
HeightField* newHeightField(LevelData& data);
// Writes the instance records of `count` stones, each at a random terrain
// vertex (read from the grid's vertices) and turned at random.
void placeStones(float* records, int count, const float* vertices);
