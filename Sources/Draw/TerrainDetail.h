#pragma once
// The detail of the terrain's tiles by their size on screen, and which of
// them are in view, as functions of the relief they are given.
//
// The grid is drawn in square tiles of up to TILE × TILE cells, each at a
// step of its own: step 1 draws every grid line of the tile, step s every
// s-th one (and the tile's last line). Where a tile meets a coarser
// neighbour, its cells along that side are stitched to the neighbour's
// vertices only, so that the two meet without a crack or a T-junction. Every
// step draws from the one vertex buffer of the full grid.
#include <Tesk/Math.h>

#include <cstdint>

#include "World/Terrain.h"

// How many pixels across a grid cell of tile (tx, tz) appears, seen through
// `projection` and `view` on a viewport viewportHeight pixels high, at the
// point of the tile's box (from its lowest to its highest ground) nearest to
// the camera; infinity when the camera is within the box or there is no
// viewport.
float tileCellPixels(const TerrainRelief& relief, const Tesk::mat4& projection, const Tesk::mat4& view,
                     int viewportHeight, int tx, int tz);

// The same from the camera's eye in world coordinates (eyeOf the view).
float tileCellPixelsFrom(const TerrainRelief& relief, const Tesk::mat4& projection, const Tesk::vec3& eye,
                         int viewportHeight, int tx, int tz);
// The eye of a view matrix, in world coordinates.
Tesk::vec3 eyeOf(const Tesk::mat4& view);

// How much of its width a grid cell of tile (tx, tz) keeps in area on
// screen, seen through `view` from the camera at a slant: the square root of
// the cosine between the vertical and the ray from the camera to the tile's
// nearest point (as for tileCellPixels), but never less than 0.7. 1
// straight from above or when the camera is within the tile's box, 0.7 from
// 60° off the vertical on. A cell tileCellPixels wide and this slant covers
// about as many pixels as a square of tileCellPixels × tileSlant pixels;
// the floor keeps the grazing far rows, whose relief shows as a skyline
// rather than as light, from being thinned more than one step further than
// their width asks.
float tileSlant(const TerrainRelief& relief, const Tesk::mat4& view, int tx, int tz);

float tileSlantFrom(const TerrainRelief& relief, const Tesk::vec3& eye, int tx, int tz);

// The step (1, 2, 4, 8, 16 or 32, at most coarsestStep) for a tile whose cells
// appear cellPixels across: the coarsest whose cells are no larger than
// coarseCellPixels.
int tileStep(float cellPixels, float coarseCellPixels, int coarsestStep);

// The step (1, 2, 4, 8, 16 or 32, at most coarsestStep) for a tile of ground
// lit from its baked light, whose light is right wherever its triangles lie,
// and whose cells appear cellPixels across (tileCellPixels): the coarsest at
// which the tile's height error (TerrainRelief) moves its ground by at most
// errorPixels on screen, seen from `eye` at the point of the tile's box
// nearest to the camera. A height error seen along a ray at an angle θ from
// the vertical moves the ground across the view by its length × sin θ:
// straight from above not at all, flat ground never; hills seen low over the
// ground keep their lines. 1 where the camera is within the box (cellPixels
// infinite).
int tileErrorStep(const TerrainRelief& relief, const Tesk::vec3& eye, float cellPixels, int tx, int tz,
                  float errorPixels, int coarsestStep);

// Whether any of tile (tx, tz), a box from its lowest to its highest ground,
// lies inside the view of projection × view.
bool tileInView(const TerrainRelief& relief, const Tesk::mat4& projection, const Tesk::mat4& view, int tx, int tz);
// Whether any of the whole ground, from its lowest to its highest, lies
// inside the view.
bool groundInView(const TerrainRelief& relief, const Tesk::mat4& projection, const Tesk::mat4& view);
// Whether any of the box from `low` to `high` lies inside the view of the
// matrix C (projection × view).
bool boxInView(const Tesk::mat4& C, const Tesk::vec3& low, const Tesk::vec3& high);

// Writes the triangles of the tiles at the steps of `tileSteps` (TILES ×
// TILES entries, 0 leaves a tile out) as indices into the full grid's
// vertices, and returns how many it wrote (at most TerrainGrid::INDICES). A
// tile at step 1 beside tiles no coarser than itself comes out exactly as the
// full grid's cells: two triangles each, sharing the diagonal from (i + 1, j)
// to (i, j + 1). Every triangle is wound counter-clockwise seen from above
// (+y, x to the right, z upwards).
int terrainTriangles(const int* tileSteps, int* indices);
// The same for only the tiles whose entry in tileFar (TILES × TILES) equals
// `far`; every tile when tileFar is null. Tiles left out still count as
// neighbours for the stitching, so the two sets meet without a crack.
// With `border` (4 × TILES entries, by TileSide, each side's tiles in the
// order of their column or row), the steps of the tiles of the grounds that
// meet this one across its four edges (0 where none is drawn), to be
// stitched to as to its own tiles.
enum TileSide { TileWest = 0, TileEast = 1, TileSouth = 2, TileNorth = 3 };
int terrainTriangles(const int* tileSteps, const bool* tileFar, bool far, int* indices,
                     const int* border = nullptr);
// The same as 16-bit indices: the full grid has fewer than 65536 vertices.
int terrainTriangles(const int* tileSteps, const bool* tileFar, bool far, uint16_t* indices,
                     const int* border = nullptr);
