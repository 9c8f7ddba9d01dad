#pragma once

#include <cstdint>
#include <vector>

#include <Tesk/Math.h>

#include "Draw/TerrainDetail.h"
#include "World/Terrain.h"

class MeshObject;
struct HeightField;

namespace Tesk {
class IndexBuffer;
class Program;
class Shader;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// The battlefield as it is drawn: the terrain's GL objects, made once from
// the ground (World/Terrain.h), and its stones. The run's assets hold the
// one terrain, for the whole run; releaseLevel frees every GL object it made.
//
// The grid is drawn in tiles, each at the detail its size on screen asks for
// (TerrainDetail.h): near the camera the full grid with the sand's texture,
// farther away coarser and, where a cell covers only a few pixels, as far
// ground. Tiles wholly outside the view are left out. Every step draws from
// the one vertex buffer of the full grid, whose texture coordinates count
// grid lines (u = i, v = j): with the sand texture mirrored at every
// repetition this maps the sand onto each grid cell as alternating 0 and 1
// would, whatever the triangles.
struct Level : TerrainGrid {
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
  // The placed stones' instance records, stoneCount of them, as the stones'
  // own instance buffer holds them: every renderLevel picks from them the
  // stones it draws, and with which mesh.
  std::vector<float> stoneRecords;
  // A stone whose sphere covers fewer than farStonePixels pixels across
  // shows no facet a pixel could resolve: it is drawn with the far stone's
  // mesh ("Data/Meshes/stone_far.obj", the same rock with a quarter of the
  // triangles, which is what the software renderer spends its time on). 0
  // draws every stone with its own mesh. A stone wholly outside the view is
  // left out. Until the first setLevelView every stone is drawn in full.
  float farStonePixels = FAR_STONE_PIXELS;
  MeshObject* farStones = nullptr;  // owned; drawn with the stones' texture
  // The records of the stones drawn with their own mesh at the last
  // renderLevel (the far ones' go into farStones' instance buffer).
  Tesk::VertexBuffer* nearStoneInstances = nullptr;
  int nearStonesDrawn = 0, farStonesDrawn = 0;
  // Which of the session's placements of stones is drawn (showWarStones);
  // 0 for the start-up's.
  int stonesPlaced = 0;
  // The height field handed out by initLevel, kept with the level for the
  // whole run.
  HeightField* heightField = nullptr;

  // The terrain's extent and the relief of its tiles, for the choice of
  // their steps and the view test.
  TerrainRelief relief;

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
  // chain when mipmappedSand is set: from the one level nearest the size of
  // its texels on screen, or, with sandBetweenLevels, blended between the two
  // nearest (trilinear: two bilinear fetches a pixel, for a difference the
  // eye barely finds on sand). A tile whose cells cover
  // fewer than farCellPixels pixels there shows no grain a pixel could
  // resolve: it is drawn with the far ground's program, the sand's mean
  // colour lit once per vertex (0 draws every tile with the sand).
  float coarseCellPixels = COARSE_CELL_PIXELS;
  bool mipmappedSand = true;
  bool sandBetweenLevels = false;
  float farCellPixels = FAR_CELL_PIXELS;
  // The far ground's tiles are thinned to farCoarseCellPixels: lit per
  // vertex, they lose the relief's light with every grid line left out.
  // With farCellsBySlant their cells are measured by the area they cover,
  // foreshortened as the camera sees them at a slant (tileSlant): seen low
  // over the ground a cell is as wide as from above but far less high, and
  // shows as little of the relief's light as a smaller one would.
  float farCoarseCellPixels = FAR_COARSE_CELL_PIXELS;
  bool farCellsBySlant = true;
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
  Tesk::mat4 projection = Tesk::mat4::identity(), view = Tesk::mat4::identity();
  int viewportHeight = 0;  // 0 until the first setLevelView

  // The defaults of the detail by size on screen.
  static constexpr float COARSE_CELL_PIXELS = 16.0f;
  static constexpr float FAR_CELL_PIXELS = 16.0f;
  static constexpr float FAR_COARSE_CELL_PIXELS = 12.0f;
  static constexpr float FAR_STONE_PIXELS = 24.0f;

  Level() {
    for (int& step : tileStep) step = 1;
  }
};

// Builds the terrain from the ground of "Data/Textures/map.png" and
// "Data/Textures/mapnormals.png" (the one prepareLevel made, if it did) with
// the sand texture and its mipmap chain and the far ground's program
// ("farground.vert", "farground.frag"), places stoneCount stones at random
// terrain vertices (at most the stones' instance capacity), and stores a new
// HeightField of the terrain in *heightField. The terrain spans -size / 2 to
// size / 2 along x and z. Needs the GL context current and the random
// generator seeded.
void initLevel(Level& level, Tesk::VertexStructure** structures, MeshObject* stones, int stoneCount, HeightField** heightField,
               float size);

// The stones of a new war in place of those drawn, from the next frame on:
// `records` holds their instance records (as many as the stones' capacity
// takes), `placement` the session's count of placements, so that a placement
// already shown is not uploaded again.
void showWarStones(Level& level, const std::vector<float>& records, int placement);

// Frees what initLevel made (the textures, the far ground's program, the
// buffers and the height field; not the stones) and empties the level, for a
// test that builds the level more than once in one process.
void releaseLevel(Level& level);

// Draws the tiles of the terrain at their steps (level.tileStep), and its
// stones in view, each with the mesh its size on screen asks for, with their
// textures at `unit`. The terrain is drawn without blending when
// opaqueTerrain is set; the blending state is back as it was for the
// stones.
void renderLevel(Level& level, int unit);

// Fits the terrain's drawing to the camera, for the frames that follow: each
// tile's step, or 0 for the tiles out of view, and whether it is drawn as far
// ground. Keeps the matrices for the far ground's program and, with the
// viewport's height, for the choice of the stones' meshes.
void setLevelView(Level& level, const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight);
