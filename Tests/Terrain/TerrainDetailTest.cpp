// The terrain drawn in tiles: their triangles at every mix of steps (closed,
// without cracks or T-junctions), each tile's step and whether it is in view
// from the camera, and the opaque drawing of the terrain: the battlefield
// must look the same as the full grid blended like everything else.
#include "TerrainFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"
#include "Support/TestSupport.h"
#include "Truth.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

const float PI = 3.14159265358979f;

// The game's projection: a quarter turn of view vertically, 4:3.
mat4 gameProjection() { return mat4::perspectiveProjection(PI / 2, 1.3333334f, 0.1f, 1000.0f); }

// Looking straight down from `height` over (x, z), up along +z, as the
// game's camera does after the intro.
mat4 lookingDown(float x, float height, float z) {
  return mat4::lookAt(vec3(x, height, z), vec3(x, height - 1, z), vec3(0, 0, 1));
}

std::vector<uint8_t> readPixels(int width, int height) {
  glFinish();
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

using TerrainDetailTest = TerrainFixture;

const int N = Level::TILES;

// Plans of tile steps, row by row (tile tx + tz × N).
std::vector<int> uniformPlan(int step) { return std::vector<int>(N * N, step); }
std::vector<int> checkerPlan(int a, int b) {
  std::vector<int> plan(N * N);
  for (int t = 0; t < N * N; ++t) plan[t] = (t % N + t / N) % 2 ? a : b;
  return plan;
}
// Finer towards tile (0, 0), as a camera over that corner would choose.
std::vector<int> ringPlan() {
  std::vector<int> plan(N * N);
  for (int t = 0; t < N * N; ++t) plan[t] = 1 << std::min(3, std::max(t % N, t / N) / 2);
  return plan;
}
std::vector<int> randomPlan(unsigned seed) {
  std::vector<int> plan(N * N);
  for (int& step : plan) {
    seed = seed * 1103515245u + 12345u;
    step = 1 << ((seed >> 16) % 4);
  }
  return plan;
}

// The grid point (i, j) of a vertex index.
int column(int v) { return v % Level::GRID; }
int row(int v) { return v / Level::GRID; }

TEST(TerrainTiles, EveryMixOfStepsClosesTheGroundWithoutCracksOrTJunctions) {
  struct Case {
    const char* what;
    std::vector<int> plan;
  };
  const Case cases[] = {
      {"every tile at step 1", uniformPlan(1)},
      {"every tile at step 8", uniformPlan(8)},
      {"steps 1 and 8 in a checkerboard", checkerPlan(1, 8)},
      {"steps 2 and 4 in a checkerboard", checkerPlan(4, 2)},
      {"finer towards a corner", ringPlan()},
      {"random steps", randomPlan(7)},
      {"other random steps", randomPlan(2024)},
  };
  std::vector<int> indices(Level::INDICES);
  std::vector<uint16_t> shorts(Level::INDICES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int count = terrainTriangles(c.plan.data(), indices.data());
    ASSERT_EQ(count % 3, 0);
    // Written as 16-bit indices, the same triangles: the grid's vertex
    // numbers all fit.
    const int shortCount = terrainTriangles(c.plan.data(), nullptr, false, shorts.data());
    ASSERT_EQ(shortCount, count);
    EXPECT_TRUE(std::equal(indices.begin(), indices.begin() + count, shorts.begin()));
    // Every edge inside the terrain is shared by exactly two triangles, and
    // every edge on its border belongs to one: a crack or a vertex in the
    // middle of a neighbour's edge (a T-junction) leaves an inner edge with
    // one. The triangles cover the whole ground once: their areas add up
    // to the 250 × 250 cells, none of them empty.
    std::map<std::pair<int, int>, int> edges;
    double area = 0;
    for (int k = 0; k < count; k += 3) {
      const int* t = &indices[k];
      for (int e = 0; e < 3; ++e) {
        ASSERT_TRUE(t[e] >= 0 && t[e] < Level::VERTICES);
        ++edges[std::minmax(t[e], t[(e + 1) % 3])];
      }
      const double twice = (double)(column(t[1]) - column(t[0])) * (row(t[2]) - row(t[0])) -
                           (double)(column(t[2]) - column(t[0])) * (row(t[1]) - row(t[0]));
      ASSERT_NE(twice, 0) << "triangle " << k / 3;
      area += std::fabs(twice) / 2;
    }
    EXPECT_EQ(area, 250.0 * 250.0);
    int open = 0;
    for (const auto& [edge, uses] : edges) {
      const int a = edge.first, b = edge.second;
      const bool border = (column(a) == column(b) && (column(a) == 0 || column(a) == 250)) ||
                          (row(a) == row(b) && (row(a) == 0 || row(a) == 250));
      open += uses != (border ? 1 : 2);
    }
    EXPECT_EQ(open, 0);
  }
}

TEST(TerrainTiles, TilesOutOfViewHaveNoTrianglesAndTheirNeighboursStayWhole) {
  // Only tiles (3, 4) and (4, 4) (32 cells a side) at steps 1 and 8: the
  // fine one is stitched to the coarse one, and nothing of the others is
  // drawn.
  std::vector<int> plan(N * N, 0);
  plan[4 * N + 3] = 1;
  plan[4 * N + 4] = 8;
  std::vector<int> indices(Level::INDICES);
  const int count = terrainTriangles(plan.data(), indices.data());
  // The fine tile: 31 × 32 cells as cells, and along its east side the 32
  // cells inside with the 4 cells of the coarse side (lines 128, 136, 144,
  // 152, 160); the coarse tile: 4 × 4 cells.
  EXPECT_EQ(count, (31 * 32 * 2 + 32 + 4 + 4 * 4 * 2) * 3);
  for (int k = 0; k < count; ++k) {
    const int i = column(indices[k]), j = row(indices[k]);
    ASSERT_TRUE(i >= 96 && i <= 160 && j >= 128 && j <= 160) << i << ", " << j;
  }
}

// The game's projection: a quarter turn of view vertically, 4:3.
mat4 camera(float zoom, float x = 0, float z = 0) {
  View view;
  view.zoom = view.previousZoom = zoom;
  view.cameraPosition = view.previousCameraPosition = vec3(x, 0, z);
  poseCamera(view, 1.0f);
  return view.view;
}

// The game's terrain: 300 wide, ground from 0 to 10 in every tile.
TerrainRelief gameTerrain() {
  TerrainRelief relief;
  relief.size = TERRAIN_SIZE;
  relief.lowest = 0;
  relief.highest = 10;
  for (int t = 0; t < N * N; ++t) {
    relief.tileLowest[t] = 0;
    relief.tileHighest[t] = 10;
  }
  return relief;
}

TEST(TerrainTiles, StepGrowsWithTheDistanceFromTheCamera) {
  const TerrainRelief relief = gameTerrain();
  const mat4 P = gameProjection();
  // 300 units of width onto 768 pixels: 2.56 pixels per unit at any depth.
  mat4 orthographic = mat4::identity();
  orthographic.set(0, 0, 1.0f / 200);
  orthographic.set(1, 1, 1.0f / 150);
  orthographic.set(2, 2, -1.0f / 500);
  struct Case {
    const char* what;
    mat4 projection, view;
    int viewportHeight, coarsest, tx, tz;
    float coarsePixels;
    int step;
  };
  // A cell is 1.2 units: 1.2 × 384 / distance pixels through the game's
  // projection. Step s while s cells are at most coarsePixels pixels.
  const Case cases[] = {
      {"after the intro, 140 above the middle tile: 3.3 pixels", P, lookingDown(0, 150, 0), 768, 8, 4, 4, 8, 2},
      {"the same thinned to 12 pixels", P, lookingDown(0, 150, 0), 768, 8, 4, 4, 12, 2},
      {"the same thinned to 16 pixels", P, lookingDown(0, 150, 0), 768, 8, 4, 4, 16, 4},
      {"after the intro, a corner tile 211 away: 2.2 pixels", P, lookingDown(0, 150, 0), 768, 8, 0, 0, 8, 2},
      {"the same thinned to 16 pixels", P, lookingDown(0, 150, 0), 768, 8, 0, 0, 16, 4},
      {"the same on a window twice as high", P, lookingDown(0, 150, 0), 1536, 8, 4, 4, 8, 1},
      {"from 500 units: 0.94 pixels", P, lookingDown(0, 500, 0), 768, 8, 4, 4, 8, 8},
      {"from 500 units, the full grid asked for", P, lookingDown(0, 500, 0), 768, 1, 4, 4, 8, 1},
      {"from 500 units, at most every fourth line", P, lookingDown(0, 500, 0), 768, 4, 4, 4, 8, 4},
      {"as the intro starts, the tile under the camera", P, camera(0), 768, 8, 3, 3, 16, 1},
      {"as the intro starts, the far row 119 away: 3.9 pixels", P, camera(0), 768, 8, 3, 7, 8, 2},
      {"far beyond the edge: 850 away", P, mat4::lookAt(vec3(1000, 10, 0), vec3(0, 0, 0), vec3(0, 1, 0)), 768, 8, 7, 4,
       8, 8},
      {"orthographic, 3.1 pixels a cell", orthographic, lookingDown(0, 150, 0), 768, 8, 0, 0, 8, 2},
      {"no viewport", P, lookingDown(0, 500, 0), 0, 8, 4, 4, 8, 1},
  };
  for (const Case& c : cases) {
    const float cellPixels = tileCellPixels(relief, c.projection, c.view, c.viewportHeight, c.tx, c.tz);
    EXPECT_EQ(tileStep(cellPixels, c.coarsePixels, c.coarsest), c.step) << c.what;
  }
}

TEST(TerrainTiles, SlantIsOneFromAboveAndShrinksAsTheRayGrazesTheGroundDownToItsFloor) {
  const TerrainRelief relief = gameTerrain();
  struct Case {
    const char* what;
    mat4 view;
    int tx, tz;
    float low, high;
  };
  const Case cases[] = {
      {"the tile straight below", lookingDown(0, 150, 0), 3, 3, 1.0f, 1.0f},
      {"a corner tile from above, 211 away at 140 up", lookingDown(0, 150, 0), 0, 0, 0.80f, 0.84f},
      {"the camera within the tile's box", mat4::lookAt(vec3(0, 5, 0), vec3(10, 0, 0), vec3(0, 1, 0)), 3, 3, 1.0f,
       1.0f},
      {"850 away, 10 up: the floor", mat4::lookAt(vec3(1000, 10, 0), vec3(0, 0, 0), vec3(0, 1, 0)), 7, 4, 0.7f, 0.7f},
  };
  for (const Case& c : cases) {
    const float slant = tileSlant(relief, c.view, c.tx, c.tz);
    EXPECT_GE(slant, c.low) << c.what;
    EXPECT_LE(slant, c.high) << c.what;
  }
}

TEST(TerrainTiles, TilesWhoseCellsCoverFewPixelsAreFarGround) {
  // From above after the intro every cell covers about 3 pixels: the whole
  // ground is far, thinned to the far ground's cell size. Low as the intro
  // starts, the tile under the camera is textured and the far rows are not.
  Level level;
  level.relief = gameTerrain();
  const mat4 P = gameProjection();
  const mat4 above = lookingDown(0, 150, 0);
  setLevelView(level, P, above, 768);
  for (int t = 0; t < N * N; ++t) {
    EXPECT_TRUE(level.tileFar[t]) << t;
    const float cellPixels = tileCellPixels(level.relief, P, above, 768, t % N, t / N);
    EXPECT_LT(cellPixels, 3.5f) << t;
    const float slant = tileSlant(level.relief, above, t % N, t / N);
    EXPECT_GT(slant, 0.8f) << t;
    EXPECT_EQ(level.tileStep[t], tileStep(cellPixels * slant, Level::FAR_COARSE_CELL_PIXELS, Level::FAR_COARSEST_STEP))
        << t;
  }
  setLevelView(level, P, camera(0), 768);
  EXPECT_FALSE(level.tileFar[3 * N + 3]);
  EXPECT_EQ(level.tileStep[3 * N + 3], 1);
  EXPECT_TRUE(level.tileFar[7 * N + 3]);
  // The far row seen low, at a slant, is thinned further than its width on
  // screen alone would have it; measured by width alone, it is not.
  const float farRowPixels = tileCellPixels(level.relief, P, camera(0), 768, 3, 7);
  const float farRowSlant = tileSlant(level.relief, camera(0), 3, 7);
  EXPECT_LT(farRowSlant, 0.75f);
  EXPECT_EQ(level.tileStep[7 * N + 3], tileStep(farRowPixels * farRowSlant, Level::FAR_COARSE_CELL_PIXELS, Level::FAR_COARSEST_STEP));
  EXPECT_GT(level.tileStep[7 * N + 3], tileStep(farRowPixels, Level::FAR_COARSE_CELL_PIXELS, Level::FAR_COARSEST_STEP));
  level.farCellsBySlant = false;
  setLevelView(level, P, camera(0), 768);
  EXPECT_EQ(level.tileStep[7 * N + 3], tileStep(farRowPixels, Level::FAR_COARSE_CELL_PIXELS, Level::FAR_COARSEST_STEP));
  level.farCellsBySlant = true;
  // No far ground asked for: every tile in view textured.
  level.farCellPixels = 0;
  setLevelView(level, P, camera(0), 768);
  for (int t = 0; t < N * N; ++t) EXPECT_FALSE(level.tileFar[t]) << t;
}

TEST(TerrainTiles, HeightErrorIsHowFarTheGroundDrawnAtAStepLiesFromTheGrid) {
  // Bumps of 5 on flat ground, the errors of one tile at steps 1 to 32.
  struct Bump {
    int i, j;
  };
  struct Case {
    const char* what;
    std::vector<Bump> bumps;
    bool plane;  // the ground a slope instead of flat
    int tx, tz;
    float error[6];
  };
  const Case cases[] = {
      {"flat ground", {}, false, 1, 1, {0, 0, 0, 0, 0, 0}},
      {"a slope: the triangles keep a plane at every step", {}, true, 1, 1, {0, 0, 0, 0, 0, 0}},
      {"on an odd line: inside a cell at every step but 1", {{33, 33}}, false, 1, 1, {0, 5, 5, 5, 5, 5}},
      // On the lines of steps 2 and 4 the bump is a corner of the cells, which
      // lift the vertices beside it towards it: the one after it in x by a
      // half at step 2, by three quarters at step 4. From step 8 on it lies
      // on a cell's side between two vertices of height 0.
      {"on the lines of step 4", {{36, 40}}, false, 1, 1, {0, 2.5f, 3.75f, 5, 5, 5}},
      {"in the next tile only", {{33, 33}}, false, 2, 1, {0, 0, 0, 0, 0, 0}},
      // The last tile has 26 cells: at step 32 one cell, at 16 a cell of 16
      // and one of 10.
      {"in the last tile, beside its last line", {{249, 249}}, false, 7, 7, {0, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> vertices((size_t)Level::VERTICES * 8, 0.0f);
    for (int j = 0; j < Level::GRID; ++j)
      for (int i = 0; i < Level::GRID; ++i)
        if (c.plane) vertices[((size_t)j * Level::GRID + i) * 8 + 1] = 0.1f * (float)i + 0.05f * (float)j;
    for (const Bump& b : c.bumps) vertices[((size_t)b.j * Level::GRID + b.i) * 8 + 1] = 5;
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(tileHeightError(vertices.data(), c.tx, c.tz, 1 << k), c.error[k], 1e-4f) << "step " << (1 << k);
  }
}

TEST(TerrainTiles, BakedFarGroundIsThinnedAsFarAsItsHeightErrorStaysWithinItsPixels) {
  // Tile (4, 4) spans x and z from 3.6 to 42, ground from 0 to 10. Its
  // height errors double with every step.
  TerrainRelief relief = gameTerrain();
  const int t = 4 * N + 4;
  const float errors[6] = {0, 0.1f, 0.2f, 0.4f, 0.8f, 1.6f};
  std::copy(errors, errors + 6, relief.tileHeightError + t * 6);
  TerrainRelief flat = relief;
  std::fill(flat.tileHeightError + t * 6, flat.tileHeightError + t * 6 + 6, 0.0f);
  const mat4 P = gameProjection();
  // Level with the ground, 38.4 units west of the tile: 384 / 38.4 = 10
  // pixels a unit, the ray horizontal, a unit of height error 10 pixels.
  const vec3 beside(3.6f - 38.4f, 5, 20), fartherBeside(3.6f - 76.8f, 5, 20);
  struct Case {
    const char* what;
    const TerrainRelief* relief;
    vec3 eye;
    float errorPixels;
    int coarsest, step;
  };
  const Case cases[] = {
      {"beside it, 2.5 pixels: errors up to 0.25", &relief, beside, 2.5f, 16, 4},
      {"beside it, 1 pixel", &relief, beside, 1, 16, 2},
      {"beside it, half a pixel", &relief, beside, 0.5f, 16, 1},
      {"twice as far: errors up to 0.5", &relief, fartherBeside, 2.5f, 16, 8},
      {"any error allowed, at most 16", &relief, beside, 1000, 16, 16},
      {"any error allowed, at most 32", &relief, beside, 1000, 32, 32},
      {"straight from above: the error moves nothing", &relief, vec3(22.8f, 60, 22.8f), 0.5f, 16, 16},
      {"flat ground beside it", &flat, beside, 0.5f, 16, 16},
      {"the camera within its box", &relief, vec3(22.8f, 5, 22.8f), 1000, 16, 1},
  };
  for (const Case& c : cases) {
    const float cellPixels = tileCellPixelsFrom(*c.relief, P, c.eye, 768, 4, 4);
    EXPECT_EQ(tileErrorStep(*c.relief, c.eye, cellPixels, 4, 4, c.errorPixels, c.coarsest), c.step) << c.what;
  }
}

TEST(TerrainTiles, TilesOutOfViewAreLeftOutOneByOne) {
  const TerrainRelief relief = gameTerrain();
  Level level;
  level.relief = relief;
  const mat4 P = gameProjection();
  struct Case {
    const char* what;
    mat4 view;
    int txMin, txMax, tzMin, tzMax;  // the tiles in view; txMin > txMax: none
    bool nearSidesVary;              // the tiles in view beside the camera are checked below
  };
  const Case cases[] = {
      {"straight down over the middle", lookingDown(0, 150, 0), 0, 7, 0, 7, false},
      // A quarter turn of view, 4:3: at the ground, 40 units down, z from
      // 65 to 145 and x within 53; tiles are 38.4 units from -150 on: tiles
      // 2 to 5 of rows 5 to 7, the rest of those rows left out.
      {"straight down over z = 105 from 40 units", lookingDown(0, 40, 105), 2, 5, 5, 7, false},
      // The lower edge of the view points straight down: the tiles behind
      // the camera (at z = 15) are out, and so are those beyond the sides
      // near it.
      {"low and oblique as the intro starts", camera(0, 0, 15), 0, 7, 4, 7, true},
      {"at the sky", mat4::lookAt(vec3(0, 20, 0), vec3(0, 21, 0), vec3(0, 0, 1)), 1, 0, 1, 0, false},
      {"beyond the edge, looking away", mat4::lookAt(vec3(0, 20, -200), vec3(0, 20, -201), vec3(0, 1, 0)), 1, 0, 1, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setLevelView(level, P, c.view, 768);
    for (int tz = 0; tz < N; ++tz) {
      for (int tx = 0; tx < N; ++tx) {
        const bool inside = tx >= c.txMin && tx <= c.txMax && tz >= c.tzMin && tz <= c.tzMax;
        const int step = level.tileStep[tz * N + tx];
        if (c.nearSidesVary && inside) continue;
        EXPECT_EQ(step > 0, inside) << "tile " << tx << ", " << tz;
        EXPECT_EQ(tileInView(relief, P, c.view, tx, tz), inside) << "tile " << tx << ", " << tz;
      }
    }
  }
  // As the intro starts, the tiles beside the camera are out of view though
  // their row is in it.
  setLevelView(level, P, camera(0, 0, 15), 768);
  EXPECT_GT(level.tileStep[4 * N + 3], 0);
  EXPECT_EQ(level.tileStep[4 * N + 0], 0);
  EXPECT_EQ(level.tileStep[4 * N + 7], 0);
  EXPECT_GT(level.tileStep[7 * N + 0], 0);
}

TEST_F(TerrainDetailTest, OpaqueTerrainIsDrawnWithoutBlendingWhichIsRestoredForTheRest) {
  // The fixture's sand has alpha 200: blended over the black clear colour it
  // comes out darker than drawn opaque.
  build(0);
  loadGameProgram();
  auto draw = [&](bool blending, bool opaque, bool& blendingAfter) {
    level.opaqueTerrain = opaque;
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
    program->set();
    Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
    Tesk::Graphics::setRenderState(Tesk::BlendingState, blending);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    Tesk::Graphics::setMatrix(pLocation, mat4::perspectiveProjection(1.0f, 160.0f / 120, 1.0f, 1000.0f));
    Tesk::Graphics::setMatrix(vLocation, lookingDown(0, 100, 0));
    Tesk::Graphics::setFloat3(lightLocation, 100, 100, 100);
    renderLevel(level, unit);
    blendingAfter = Tesk::Graphics::renderStateOn(Tesk::BlendingState);
    Tesk::Graphics::end(window);
    return readPixels(160, 120)[(60 * 160 + 80) * 4 + 1];  // green in the middle
  };
  struct Case {
    bool blending, opaque, darker;
  };
  const Case cases[] = {{true, true, false}, {false, true, false}, {false, false, false}, {true, false, true}};
  bool after = false;
  const int unblended = draw(false, false, after);
  ASSERT_GT(unblended, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blending " << c.blending << " opaque " << c.opaque);
    const int green = draw(c.blending, c.opaque, after);
    EXPECT_EQ(after, c.blending);
    if (c.darker) {
      EXPECT_NEAR(green, unblended * 200 / 255, 3);
    } else {
      EXPECT_EQ(green, unblended);
    }
  }
}

// Everything the level uploads and the stones' records, to compare two builds.
struct LevelContents {
  std::vector<float> vertices;
  std::vector<int> indices;
  std::vector<float> heights, stones, tileLowest, tileHighest, tileHeightError;
  float lowest = 0, highest = 0;
  std::string printed;
};

LevelContents contents(const Level& level, MeshObject* stones, HeightField* field, const std::string& printed) {
  LevelContents c;
  const float* v = level.vertexBuffers[0]->lock();
  c.vertices.assign(v, v + Level::VERTICES * 8);
  const uint16_t* i = level.indexBuffer->lockShort();
  c.indices.assign(i, i + level.indexCount);
  c.heights.assign(field->heights, field->heights + Level::VERTICES);
  const float* records = stones->vertexBuffers[1]->lock();
  c.stones.assign(records, records + 64 * 36);
  c.tileLowest.assign(level.relief.tileLowest, level.relief.tileLowest + N * N);
  c.tileHighest.assign(level.relief.tileHighest, level.relief.tileHighest + N * N);
  c.tileHeightError.assign(level.relief.tileHeightError, level.relief.tileHeightError + N * N * 6);
  c.lowest = level.relief.lowest;
  c.highest = level.relief.highest;
  c.printed = printed;
  return c;
}

TEST_F(TerrainDetailTest, LevelPreparedOnAThreadIsTheSameLevel) {
  std::vector<LevelContents> builds;
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "built in place");
    releaseLevel(level);
    delete stones;
    stones = nullptr;
    testing::internal::CaptureStdout();
    if (prepared) prepareLevel(TERRAIN_SIZE);
    build(64, 99);
    fflush(stdout);
    builds.push_back(contents(level, stones, heightField, testing::internal::GetCapturedStdout()));
  }
  EXPECT_EQ(builds[1].printed, builds[0].printed);
  EXPECT_NE(builds[0].printed.find("Image Data/Textures/map.png\nImage Data/Textures/mapnormals.png\n"
                                   "Image Data/Textures/sand.png\n"),
            std::string::npos)
      << builds[0].printed;
  EXPECT_EQ(builds[1].vertices, builds[0].vertices);
  EXPECT_EQ(builds[1].indices, builds[0].indices);
  EXPECT_EQ(builds[1].heights, builds[0].heights);
  EXPECT_EQ(builds[1].stones, builds[0].stones);
  EXPECT_EQ(builds[1].tileLowest, builds[0].tileLowest);
  EXPECT_EQ(builds[1].tileHighest, builds[0].tileHighest);
  EXPECT_EQ(builds[1].tileHeightError, builds[0].tileHeightError);
  EXPECT_GT(*std::max_element(builds[0].tileHeightError.begin(), builds[0].tileHeightError.end()), 0.0f);
  EXPECT_EQ(builds[1].lowest, builds[0].lowest);
  EXPECT_EQ(builds[1].highest, builds[0].highest);
  EXPECT_LT(builds[0].lowest, builds[0].highest);
}

TEST_F(TerrainDetailTest, PreparedLevelWithAMissingMapEndsTheProgramNamingIt) {
  std::filesystem::remove("Data/Textures/mapnormals.png");
  HeightField* field = nullptr;
  EXPECT_EXIT(
      {
        prepareLevel(TERRAIN_SIZE);
        initLevel(level, nullptr, nullptr, 0, &field, TERRAIN_SIZE);
      },
      testing::ExitedWithCode(1), "Could not open file Data/Textures/mapnormals.png\\.");
}

// The battlefield from the generated assets, seeded as in the pictures of
// docs/, drawn at 1024 × 768 with the game's camera.
class TerrainDetailPictureTest : public WindowFixture {
 protected:
  static const int WIDTH = 1024;
  static const int HEIGHT = 768;

  void SetUp() override {
    openWindow(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousDir = cwd;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    loadGameProgram();
    MeshObject* stones = nullptr;
    createLevel(level, structures, unit, 4711, &stones, &heightField);
  }

  void TearDown() override {
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }

  // One frame with the tiles at the steps of level.tileStep, the projection
  // multiplied on the left by `piece`, left unswapped.
  void drawPlanned(const mat4& view, const mat4& piece) {
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag | Tesk::ClearStencilFlag, 0xff000000, 1.0f,
                          0);
    program->set();
    Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
    Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    Tesk::Graphics::setMatrix(pLocation, piece * gameProjection());
    Tesk::Graphics::setMatrix(vLocation, view);
    Tesk::Graphics::setFloat3(lightLocation, 100, 100, 100);
    renderLevel(level, unit);
    Tesk::Graphics::end(window);
  }

  // The truth of the view: drawn at 4 times the width and height with the
  // full grid, the sand mipmapped trilinearly on every tile and every stone
  // in full, box-filtered down.
  Truth::Picture truth(const mat4& view) {
    const Level settings = level;
    level.coarsestStep = 1;
    level.farCellPixels = 0;
    level.mipmappedSand = true;
    level.sandBetweenLevels = true;
    level.farStonePixels = 0;
    level.cullTerrain = false;
    const Truth::Picture picture = Truth::drawTruth(WIDTH, HEIGHT, 4, [&](const mat4& piece) {
      setLevelView(level, piece * gameProjection(), view, HEIGHT);
      drawPlanned(view, piece);
      Tesk::Graphics::begin(window);
    });
    Tesk::Graphics::end(window);
    level.coarsestStep = settings.coarsestStep;
    level.farCellPixels = settings.farCellPixels;
    level.mipmappedSand = settings.mipmappedSand;
    level.sandBetweenLevels = settings.sandBetweenLevels;
    level.farStonePixels = settings.farStonePixels;
    level.cullTerrain = settings.cullTerrain;
    return picture;
  }

  // Puts the settings of `settings` on the level but keeps the level's own
  // index buffer: renderLevel makes it anew, larger, when a plan needs more
  // room, so a copy taken before holds a buffer that is gone.
  void useSettings(const Level& settings) {
    Tesk::IndexBuffer* indices = level.indexBuffer;
    static_cast<Level&>(level) = settings;
    level.indexBuffer = indices;
  }

  Truth::Picture frame(const mat4& view) {
    setLevelView(level, gameProjection(), view, HEIGHT);
    drawPlanned(view, mat4::identity());
    Tesk::Graphics::begin(window);
    Truth::Picture picture = Truth::readPicture(WIDTH, HEIGHT);
    Tesk::Graphics::end(window);
    return picture;
  }

  // Saves a picture (RGB rows from the top) when BRASTEL_SCREENSHOT_DIR
  // names a directory, to look at.
  static void save(const std::vector<uint8_t>& rgb, const std::string& name) {
    const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0) return;
    stbi_write_png((std::string(dir) + "/" + name).c_str(), WIDTH, HEIGHT, 3, rgb.data(), WIDTH * 3);
  }

  std::string previousDir;
  HeightField* heightField = nullptr;
};

TEST_F(TerrainDetailPictureTest, BattlefieldStaysCloseToTheTruthAtTheDetailTheCameraChooses) {
  // The terrain as it was drawn before its detail followed the size on
  // screen: cells thinned to 8 pixels, the sand without mipmaps, every tile
  // textured, every stone in full, nothing beyond the battlefield's edges.
  // Its distance from the truth (which has the desert beyond) is the bound's
  // measure: the detail chosen now must come at least that much closer to
  // the truth, over the whole ground and over its far band.
  Level before = level;
  before.coarseCellPixels = before.farCoarseCellPixels = 8;
  before.mipmappedSand = false;
  before.farCellPixels = 0;
  before.farStonePixels = 0;
  before.surround = false;
  before.bakedFarLight = false;
  before.cullTerrain = false;
  const Level now = level;
  // The far ground lit from its baked light thinned by its cells' size, as
  // that lit per vertex is, instead of by its height error on screen.
  Level byCells = level;
  byCells.farErrorPixels = 0;
  // Thinned by its height error the far ground takes fewer triangles than
  // by its cells' size from above and where the ground seen far is flat; low
  // over hills it keeps more of their lines.
  struct Case {
    const char* what;
    mat4 view;
    bool fewerTriangles;
  };
  const Case cases[] = {
      {"straight down after the intro", lookingDown(0, 150, 0), true},
      {"low as the intro starts", camera(0), false},
      {"the intro after 4 s", camera(0.5f), true},
      {"lowered with the wheel over a corner", camera(0.3f, -100, -120), false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Truth::Picture truth = this->truth(c.view);
    useSettings(before);
    const Truth::Distance former = Truth::distance(frame(c.view), truth);
    useSettings(byCells);
    const Truth::Distance cells = Truth::distance(frame(c.view), truth);
    const int cellsIndices = level.indexCount;
    useSettings(now);
    const Truth::Picture drawn = frame(c.view);
    // Not the full grid compared with itself: some tiles are coarser, far or out.
    int fitted = 0;
    for (int t = 0; t < N * N; ++t) fitted += level.tileStep[t] != 1 || level.tileFar[t];
    EXPECT_GT(fitted, 0);
    const Truth::Distance d = Truth::distance(drawn, truth);
    printf("%s: %.2f / 255 from the truth (far band %.2f), before %.2f (%.2f), by the cells' size %.2f (%.2f); "
           "%d against %d triangles\n",
           c.what, d.ground, d.farBand, former.ground, former.farBand, cells.ground, cells.farBand,
           level.indexCount / 3, cellsIndices / 3);
    EXPECT_LE(d.ground, 0.4 * former.ground);
    EXPECT_LE(d.farBand, 0.4 * former.farBand);
    // Thinned by what it loses of the relief, the ground comes no farther
    // from the truth over the ground and its far band together than thinned
    // by its cells' size.
    EXPECT_LE(d.ground + d.farBand, cells.ground + cells.farBand + 0.01);
    if (c.fewerTriangles) {
      EXPECT_LT(level.indexCount, cellsIndices);
    }
    // Not an empty picture compared with itself.
    EXPECT_GT(d.groundPixels, WIDTH * HEIGHT / 3);
    save(Truth::topDownBytes(truth), "truth-" + std::to_string(k) + ".png");
    save(Truth::topDownBytes(drawn), "drawn-" + std::to_string(k) + ".png");
    ++k;
  }
}

TEST_F(TerrainDetailPictureTest, NoCrackShowsBetweenTilesOfDifferentSteps) {
  // From 100 units above the middle the terrain fills the whole view: a
  // crack between two tiles would let the black of the clear colour through.
  // The last plan draws every third tile as far ground, with the other
  // program: its tiles must meet the textured ones as closely.
  const mat4 view = lookingDown(0, 100, 0);
  level.opaqueTerrain = true;
  setLevelView(level, gameProjection(), view, HEIGHT);
  int k = 0;
  for (const std::vector<int>& plan : {checkerPlan(1, 8), ringPlan(), randomPlan(7), randomPlan(8)}) {
    SCOPED_TRACE(k);
    std::copy(plan.begin(), plan.end(), level.tileStep);
    for (int t = 0; t < N * N; ++t) level.tileFar[t] = k == 3 && t % 3 == 0;
    drawPlanned(view, mat4::identity());
    if (k == 3) {
      EXPECT_GT(level.indexCount, level.nearIndexCount);
    }
    const std::vector<uint8_t> frame = readPixels(WIDTH, HEIGHT);
    int black = 0;
    for (size_t i = 0; i < frame.size(); i += 4) black += frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 0;
    EXPECT_EQ(black, 0);
    ++k;
  }
}

}  // namespace
