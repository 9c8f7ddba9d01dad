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

// A copy of the battlefield's ground beyond its edges, mirrored across each
// edge between it and the battlefield, so that the desert goes on without a
// seam: copy (a, b) spans x from size × a - size / 2 to size × a + size / 2
// (mirrored when a is odd), and z likewise with b. It is drawn from the
// battlefield's own vertices seen through the view times `place`, lit from
// the light's place seen the same way, so that it is lit as the ground it
// stands for would be. No stone lies there, and nothing acts there.
struct GroundCopy {
  int a = 0, b = 0;
  Tesk::mat4 place = Tesk::mat4::identity();  // from the battlefield to the copy; its own inverse
  bool mirrored = false;  // across one axis: its triangles turn the other way on screen
  int light = -1;         // its baked light (Level::bakedLight), -1: lit per vertex
  int tileStep[TerrainGrid::TILES * TerrainGrid::TILES];
  bool tileFar[TerrainGrid::TILES * TerrainGrid::TILES];
  // The steps of the tiles across its edges, of the grounds beside it
  // (terrainTriangles' border): its edge tiles stitch to theirs.
  int border[4 * TerrainGrid::TILES];
  int nearStart = 0, nearCount = 0, farStart = 0, farCount = 0;  // its indices at the last renderLevel
};

// The battlefield as it is drawn: the terrain's GL objects, made once from
// the ground (World/Terrain.h), the desert beyond it and the sky, and its
// stones. The run's assets hold the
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
  // Counts the changes to what the ground looks like from a given camera
  // (new stones, other detail settings): a picture of the ground kept for a
  // camera that stands still is of the revision it was drawn at.
  int revision = 0;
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
  // The far tiles lit per vertex are thinned to farCoarseCellPixels (every
  // triangle costs the software renderer's main thread alike, and every line
  // left out loses some of the relief's light); so are those lit from the
  // baked light when farErrorPixels is 0.
  // With farCellsBySlant their cells are measured by the area they cover,
  // foreshortened as the camera sees them at a slant (tileSlant): seen low
  // over the ground a cell is as wide as from above but far less high, and
  // shows as little of the relief's light as a smaller one would.
  float farCoarseCellPixels = FAR_COARSE_CELL_PIXELS;
  bool farCellsBySlant = true;
  // The far tiles lit from the baked light, whose light is right wherever
  // their triangles lie, are thinned by what they lose of the relief: to the
  // coarsest step whose height error moves the ground by at most
  // farErrorPixels on screen (tileErrorStep). Flat ground and ground seen
  // from above thin far, hills seen low keep their lines.
  float farErrorPixels = FAR_ERROR_PIXELS;
  // Which tiles setLevelView gave to the far ground's program.
  bool tileFar[TILES * TILES] = {};
  // The steps of the copies' tiles across the battlefield's edges.
  int tileBorder[4 * TILES] = {};
  // The far ground's tiles go on to coarser steps than the near ones: lit
  // from the baked light, they keep the relief's light however few of the
  // grid's lines they draw.
  int farCoarsestStep = FAR_COARSEST_STEP;
  // The far ground is lit from a light baked once per grid vertex at the
  // start (shader.frag's formula, the light never moves), sampled between
  // the vertices; false lights it once per vertex drawn, as before.
  bool bakedFarLight = true;
  // The diffuse share of the light at every grid vertex (one texel each, in
  // the top-left corner of a 256 × 256 texture), for the battlefield (4) and
  // its eight copies around it (index (b + 1) × 3 + a + 1).
  static const int BAKED_LIGHTS = 9;
  Tesk::Texture* bakedLight[BAKED_LIGHTS] = {};

  // The desert beyond the battlefield and the sky above it: without them
  // the clear colour shows past the edges.
  bool surround = true;
  // Copies that far from the camera's own copy, in each direction, may be in
  // view: beyond them the far plane (1000 units) has cut the ground off.
  static const int COPY_REACH = 4;
  static const int MAX_COPIES = (2 * COPY_REACH + 1) * (2 * COPY_REACH + 1);
  GroundCopy copies[MAX_COPIES];
  int copyCount = 0;  // those in view at the last setLevelView (not the battlefield itself)
  // The ground's triangles are wound one way, and those turned away from the
  // camera are left out; false draws both sides.
  bool cullTerrain = true;
  // The sky: a haze from horizonColour at the horizon to zenithColour high
  // up, behind the ground (drawn first, without depth, so that the depth
  // left where it shows is the clear's).
  Tesk::vec3 horizonColour, zenithColour;
  Tesk::VertexBuffer* skyVertices = nullptr;
  Tesk::IndexBuffer* skyIndices = nullptr;
  // The scene's program, whose view and light the copies' near tiles are
  // drawn with, and their locations in it.
  Tesk::Program* sceneProgram = nullptr;
  int sceneV = -1, sceneLightPos = -1;
  // How many of the indexCount indices are the near tiles': they come first,
  // the far tiles' after them.
  int nearIndexCount = 0;

  // The far ground's programs, one for each way it is drawn (FarWay): the
  // same two shaders ("farground.vert", "farground.frag") built for one way
  // each, so that no pixel pays for the ways it is not drawn. They are drawn
  // with the matrices of the last setLevelView.
  enum FarWay { BakedLight = 0, VertexLight = 1, Sky = 2, FAR_WAYS = 3 };
  struct FarProgram {
    Tesk::Program* program = nullptr;
    Tesk::Shader* shaders[2] = {nullptr, nullptr};
    int P = -1, V = -1, lightPos = -1, sandMean = -1, lightScale = -1, light = -1, horizon = -1, zenith = -1;
  };
  FarProgram farPrograms[FAR_WAYS];
  Tesk::vec4 sandMean;  // the sand's mean colour
  Tesk::mat4 projection = Tesk::mat4::identity(), view = Tesk::mat4::identity();
  int viewportHeight = 0;  // 0 until the first setLevelView

  // The defaults of the detail by size on screen.
  static constexpr float COARSE_CELL_PIXELS = 16.0f;
  static constexpr float FAR_CELL_PIXELS = 16.0f;
  static constexpr float FAR_COARSE_CELL_PIXELS = 48.0f;
  static const int FAR_COARSEST_STEP = 16;
  static constexpr float FAR_ERROR_PIXELS = 2.5f;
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

// Draws the sky, the tiles of the terrain at their steps (level.tileStep)
// and the copies of its ground beyond its edges at theirs, and its stones in
// view, each with the mesh its size on screen asks for, with their textures
// at `unit`. The terrain is drawn without blending when
// opaqueTerrain is set; the blending state is back as it was for the
// stones.
void renderLevel(Level& level, int unit);

// Fits the terrain's drawing to the camera, for the frames that follow: each
// tile's step, or 0 for the tiles out of view, and whether it is drawn as far
// ground; the same for the copies of the ground in view beyond its edges.
// Keeps the matrices for the far ground's program and, with the
// viewport's height, for the choice of the stones' meshes.
void setLevelView(Level& level, const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight);
