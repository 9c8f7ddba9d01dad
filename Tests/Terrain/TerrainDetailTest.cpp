// The terrain's coarser grids, the choice between them from the camera, and
// the opaque drawing of the terrain: the battlefield must look the same as
// the full grid blended like everything else.
#include "TerrainFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Level.h"
#include "MeshObject.h"
#include "Support/TestSupport.h"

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

// Mean absolute difference of the colour bytes (alpha left out), 0 to 255.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / (double(a.size()) * 3 / 4);
}

std::vector<uint8_t> readPixels(int width, int height) {
  glFinish();
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

using TerrainDetailTest = TerrainFixture;

TEST_F(TerrainDetailTest, CoarseGridsCopyTheFullGridAndCountGridLinesForTheSand) {
  build(0);
  const float* full = level.vertexBuffers[0]->lock();
  struct Case {
    int detail, lines;
    // Grid lines of the detail, and the full grid's lines they stand on.
    int a, b, i, j;
  };
  const Case cases[] = {
      {1, 126, 0, 0, 0, 0},    {1, 126, 1, 0, 2, 0},       {1, 126, 7, 3, 14, 6},
      {1, 126, 125, 125, 250, 250},  // 125 × 2 is the last line itself
      {2, 64, 1, 2, 4, 8},     {2, 64, 62, 0, 248, 0},
      {2, 64, 63, 63, 250, 250},  // the last line closes a row of cells 2 wide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "detail " << c.detail << " line " << c.a << ", " << c.b);
    ASSERT_EQ(levelDetailLines(c.detail), c.lines);
    Tesk::VertexBuffer* vertices = level.coarseVertices[c.detail - 1];
    ASSERT_EQ(vertices->count(), c.lines * c.lines);
    EXPECT_EQ(vertices->instanceDataStepRate, 0);
    const float* coarse = vertices->lock() + (c.b * c.lines + c.a) * 8;
    const float* original = full + (c.j * Level::GRID + c.i) * 8;
    // Position and normal as the full grid's; the texture coordinates count
    // the full grid's lines.
    std::vector<float> expected(original, original + 8);
    expected[3] = (float)c.i;
    expected[4] = (float)c.j;
    EXPECT_EQ(std::vector<float>(coarse, coarse + 8), expected);
  }
  // Two triangles per cell, as in the full grid, over the coarse vertices.
  for (int detail = 1; detail < Level::DETAILS; ++detail) {
    SCOPED_TRACE(detail);
    const int n = levelDetailLines(detail);
    Tesk::IndexBuffer* indices = level.coarseIndices[detail - 1];
    ASSERT_EQ(indices->count(), (n - 1) * (n - 1) * 6);
    const int* index = indices->lock();
    EXPECT_EQ(std::vector<int>(index, index + 6), (std::vector<int>{0, 1, n, 1, n, n + 1}));
    const int last = (n - 2) * n + n - 2;
    EXPECT_EQ(std::vector<int>(index + indices->count() - 6, index + indices->count()),
              (std::vector<int>{last, last + 1, last + n, last + 1, last + n, last + n + 1}));
  }
  EXPECT_EQ(levelDetailLines(0), 251);
}

TEST(TerrainDetail, CoarserGridsWhereACellCoversFewPixels) {
  // The game's terrain: 300 wide, ground from 0 to 10. A cell is 1.2 units.
  level.size = 300;
  level.lowest = 0;
  level.highest = 10;
  const mat4 P = gameProjection();
  // 300 units of width onto 768 pixels: 2.56 pixels per unit at any depth.
  mat4 orthographic = mat4::identity();
  orthographic.set(0, 0, 1.0f / 200);
  orthographic.set(1, 1, 1.0f / 150);
  orthographic.set(2, 2, -1.0f / 500);
  struct Case {
    const char* what;
    mat4 projection, view;
    int viewportHeight, coarsest, detail;
  };
  const Case cases[] = {
      // 140 units above the highest ground: a cell is 3.3 pixels, two 6.6.
      {"the game after the intro", P, lookingDown(0, 150, 0), 768, 2, 1},
      {"the same on a window twice as high", P, lookingDown(0, 150, 0), 1536, 2, 0},
      {"from 500 units: four cells are 3.8 pixels", P, lookingDown(0, 500, 0), 768, 2, 2},
      {"from 500 units, the full grid asked for", P, lookingDown(0, 500, 0), 768, 0, 0},
      {"from 500 units, at most every second line", P, lookingDown(0, 500, 0), 768, 1, 1},
      {"low over the ground as the intro starts", P,
       mat4::lookAt(vec3(0, 10, 0), vec3(0, 9, 1), vec3(0, 0, 1)), 768, 2, 0},
      {"inside the relief", P, lookingDown(20, 5, -30), 768, 2, 0},
      {"20 units above the ground", P, lookingDown(0, 30, 0), 768, 2, 0},
      // The nearest point of the terrain is its edge, 850 units away.
      {"far beyond the edge", P, mat4::lookAt(vec3(1000, 10, 0), vec3(0, 0, 0), vec3(0, 1, 0)), 768, 2, 2},
      {"orthographic, 3.1 pixels a cell", orthographic, lookingDown(0, 150, 0), 768, 2, 1},
      {"no viewport", P, lookingDown(0, 500, 0), 0, 2, 0},
  };
  for (const Case& c : cases) {
    level.coarsestDetail = c.coarsest;
    EXPECT_EQ(levelDetailFor(c.projection, c.view, c.viewportHeight), c.detail) << c.what;
  }
  level.coarsestDetail = 2;
  setLevelView(P, lookingDown(0, 150, 0), 768);
  EXPECT_EQ(level.detail, 1);
}

TEST(TerrainDetail, RowsOutOfViewAreLeftOut) {
  level.size = 300;
  level.lowest = 0;
  level.highest = 10;
  const mat4 P = gameProjection();
  struct Case {
    const char* what;
    mat4 view;
    float zMin, zMax;  // the rows in view, to the nearest cell; zMin > zMax: none
  };
  const Case cases[] = {
      {"straight down over the centre", lookingDown(0, 150, 0), -150, 150},
      // The lower edge of the view points straight down: the rows behind
      // the camera are out.
      {"low and oblique as the intro starts", mat4::lookAt(vec3(0, 10, 0), vec3(0, 9, 1), vec3(0, 0, 1)), 0, 150},
      // A quarter turn of view: at the ground, 40 units down, 40 each way.
      {"straight down over z = 100 from 40 units", lookingDown(0, 40, 100), 60, 140},
      {"at the sky", mat4::lookAt(vec3(0, 20, 0), vec3(0, 21, 0), vec3(0, 0, 1)), 1, 0},
      {"beyond the edge, looking away", mat4::lookAt(vec3(0, 20, -200), vec3(0, 20, -201), vec3(0, 1, 0)), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setLevelView(P, c.view, 768);
    if (c.zMin > c.zMax) {
      EXPECT_GT(level.viewZMin, level.viewZMax);
    } else {
      EXPECT_NEAR(level.viewZMin, c.zMin, 1.3f);
      EXPECT_NEAR(level.viewZMax, c.zMax, 1.3f);
    }
  }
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
    renderLevel(unit);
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
  std::vector<std::vector<float>> vertices;
  std::vector<std::vector<int>> indices;
  std::vector<float> heights, stones;
  float lowest = 0, highest = 0;
  std::string printed;
};

LevelContents contents(MeshObject* stones, HeightField* field, const std::string& printed) {
  LevelContents c;
  Tesk::VertexBuffer* vertices[3] = {level.vertexBuffers[0], level.coarseVertices[0], level.coarseVertices[1]};
  Tesk::IndexBuffer* indices[3] = {level.indexBuffer, level.coarseIndices[0], level.coarseIndices[1]};
  for (int d = 0; d < 3; ++d) {
    const float* v = vertices[d]->lock();
    c.vertices.emplace_back(v, v + vertices[d]->count() * 8);
    const int* i = indices[d]->lock();
    c.indices.emplace_back(i, i + indices[d]->count());
  }
  c.heights.assign(field->heights, field->heights + Level::VERTICES);
  const float* records = stones->vertexBuffers[1]->lock();
  c.stones.assign(records, records + 64 * 36);
  c.lowest = level.lowest;
  c.highest = level.highest;
  c.printed = printed;
  return c;
}

TEST_F(TerrainDetailTest, LevelPreparedOnAThreadIsTheSameLevel) {
  std::vector<LevelContents> builds;
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared" : "built in place");
    releaseLevel();
    delete stones;
    stones = nullptr;
    testing::internal::CaptureStdout();
    if (prepared) prepareLevel(300.0f);
    build(64, 99);
    fflush(stdout);
    builds.push_back(contents(stones, heightField, testing::internal::GetCapturedStdout()));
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
  EXPECT_EQ(builds[1].lowest, builds[0].lowest);
  EXPECT_EQ(builds[1].highest, builds[0].highest);
  EXPECT_LT(builds[0].lowest, builds[0].highest);
}

TEST_F(TerrainDetailTest, PreparedLevelWithAMissingMapEndsTheProgramNamingIt) {
  std::filesystem::remove("Data/Textures/mapnormals.png");
  HeightField* field = nullptr;
  EXPECT_EXIT(
      {
        prepareLevel(300.0f);
        initLevel(nullptr, nullptr, 0, &field, 300.0f);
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
    MeshObject* stones = new MeshObject("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, 64, 1.0f);
    Tesk::Graphics::setRenderState(Tesk::DepthTestCompare, Tesk::ZCompareLess);
    Tesk::Random::init(4711);
    initLevel(structures, stones, 64, &heightField, 300.0f);
  }

  void TearDown() override {
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }

  // One frame of the terrain and its stones as the game draws it, blending
  // on; the terrain whole at `detail`, or fitted to the camera when it is -1.
  std::vector<uint8_t> draw(const mat4& view, int detail, bool opaque) {
    level.opaqueTerrain = opaque;
    if (detail < 0) {
      setLevelView(gameProjection(), view, HEIGHT);
    } else {
      level.detail = detail;
      level.viewZMin = -1e30f;
      level.viewZMax = 1e30f;
    }
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag | Tesk::ClearStencilFlag, 0xff000000, 1.0f,
                          0);
    program->set();
    Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
    Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    Tesk::Graphics::setMatrix(pLocation, gameProjection());
    Tesk::Graphics::setMatrix(vLocation, view);
    Tesk::Graphics::setFloat3(lightLocation, 100, 100, 100);
    renderLevel(unit);
    Tesk::Graphics::end(window);
    return readPixels(WIDTH, HEIGHT);
  }

  // Saves a frame when BRASTEL_SCREENSHOT_DIR names a directory, to look at.
  static void save(const std::vector<uint8_t>& rgba, const std::string& name) {
    const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0) return;
    stbi_flip_vertically_on_write(1);
    stbi_write_png((std::string(dir) + "/" + name).c_str(), WIDTH, HEIGHT, 4, rgba.data(), WIDTH * 4);
  }

  std::string previousDir;
  HeightField* heightField = nullptr;
};

TEST_F(TerrainDetailPictureTest, BattlefieldLooksTheSameAtTheDetailTheCameraChooses) {
  struct Case {
    const char* what;
    mat4 view;
    int detail;             // the detail the camera chooses
    double maxDifference;   // against the full grid, blended
  };
  const Case cases[] = {
      // The sand's grain falls on slightly different pixels where the coarse
      // grid's triangles run; seen from 150 units that is all.
      {"straight down after the intro", lookingDown(0, 150, 0), 1, 2.0},
      {"straight down over a corner", lookingDown(-120, 150, 110), 1, 2.0},
      // Oblique and close views keep the full grid: blending is off, and
      // the sand is opaque, and rows out of view are left out, so not a
      // byte changes.
      {"oblique halfway through the intro", mat4::lookAt(vec3(0, 80, 0), vec3(0, 79, 0.5f), vec3(0, 0, 1)), 0,
       0.0},
      {"low as the intro starts", mat4::lookAt(vec3(0, 10, 0), vec3(0, 9, 1), vec3(0, 0, 1)), 0, 0.0},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = draw(c.view, 0, false);
    const std::vector<uint8_t> after = draw(c.view, -1, true);
    EXPECT_EQ(level.detail, c.detail);
    EXPECT_LE(meanDifference(before, after), c.maxDifference);
    // Not an empty picture compared with itself.
    int lit = 0;
    for (size_t i = 0; i < after.size(); i += 4) lit += after[i] > 30;
    EXPECT_GT(lit, WIDTH * HEIGHT / 3);
    save(before, "detail-" + std::to_string(k) + "-before.png");
    save(after, "detail-" + std::to_string(k) + "-after.png");
    ++k;
  }
}

}  // namespace
