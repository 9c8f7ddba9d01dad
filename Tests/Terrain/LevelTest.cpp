#include "TerrainFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

uint32_t word(int r, int g, int b, int a) {
  return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

// The pixel of the fixture's maps that grid vertex i (or row j) samples.
int pixelOf(int i) { return (int)(MAP_PIXELS * ((float)i / 251)); }

void expectVec3Near(vec3 actual, vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PixelDecoding, HeightIsTheGreenByteOnly) {
  struct Case {
    uint32_t pixel;
    float height;
  };
  const Case cases[] = {
      {word(0, 255, 0, 0), 10.0f},       {word(255, 0, 255, 255), 0.0f},
      {word(0, 0, 0, 0), 0.0f},          {word(17, 51, 200, 3), 2.0f},
      {word(255, 255, 255, 255), 10.0f}, {word(0, 128, 0, 255), 128 / 255.0f * 10},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(heightFromPixel(c.pixel), c.height) << std::hex << c.pixel;
}

TEST(PixelDecoding, NormalIsAlphaBlueGreen) {
  struct Case {
    uint32_t pixel;
    vec3 normal;
  };
  const Case cases[] = {
      {word(0, 128, 255, 255), vec3(1, 1, (128 / 255.0f - 0.5f) * 2)},  // (1, 1, 0.0039216)
      {word(255, 128, 255, 128), vec3(0.0039216f, 1, 0.0039216f)},       // upright; red ignored
      {word(0, 0, 0, 0), vec3(-1, -1, -1)},
      {word(9, 255, 128, 0), vec3(-1, 0.0039216f, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
    expectVec3Near(normalFromPixel(c.pixel), c.normal, 1e-6f);
  }
}

using LevelTest = TerrainFixture;

TEST_F(LevelTest, LoadsTheMapsThenTheSandAndNamesEachImage) {
  testing::internal::CaptureStdout();
  build();
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Image Data/Textures/map.png\nImage Data/Textures/mapnormals.png\n"
                     "Image Data/Textures/sand.png\n"),
            std::string::npos)
      << out;
}

TEST(LevelDeathTest, AMissingMapEndsTheProgram) {
  const std::string dir = makeTempDir();
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/Data/Textures");
  std::filesystem::copy_file(TestSupport::runDir() + "/Data/Textures/map.png", dir + "/Data/Textures/map.png");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    const char* remove;  // nothing, or a file taken away first
    const char* missing;
  };
  const Case cases[] = {{nullptr, "Data/Textures/mapnormals.png"}, {"Data/Textures/map.png", "Data/Textures/map.png"}};
  ASSERT_EQ(chdir(dir.c_str()), 0);
  for (const Case& c : cases) {
    if (c.remove) std::filesystem::remove(c.remove);
    HeightField* field = nullptr;
    Level level;
    // Both maps are read before anything is made on the GPU.
    EXPECT_EXIT(initLevel(level, nullptr, nullptr, 0, &field, TERRAIN_SIZE), testing::ExitedWithCode(1),
                std::string("Could not open file ") + c.missing + "\\.");
  }
  EXPECT_EQ(chdir(cwd), 0);
  std::filesystem::remove_all(dir);
}

TEST_F(LevelTest, GridVerticesSpacingTextureCoordinatesAndSamples) {
  build();
  ASSERT_EQ(level.vertexBuffers[0]->count(), 63001);
  struct Case {
    int i, j;
    float x, z, u, v;
  };
  // The texture coordinates count grid lines: the sand, mirrored at every
  // repetition, spans one cell.
  const Case cases[] = {
      {0, 0, -150, -150, 0, 0},        {250, 250, 150, 150, 250, 250}, {250, 0, 150, -150, 250, 0},
      {0, 250, -150, 150, 0, 250},     {1, 0, -148.8f, -150, 1, 0},   {0, 1, -150, -148.8f, 0, 1},
      {125, 125, 0, 0, 125, 125},      {17, 240, -129.6f, 138, 17, 240}, {249, 3, 148.8f, -146.4f, 249, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vertex " << c.i << ", " << c.j);
    std::vector<float> v = terrainVertex(level, c.i, c.j);
    EXPECT_NEAR(v[0], c.x, 1e-4f);
    EXPECT_NEAR(v[2], c.z, 1e-4f);
    EXPECT_EQ(v[3], c.u);
    EXPECT_EQ(v[4], c.v);
    // Height and normal from the pixel the vertex samples in both maps, the
    // normal decoded from the bytes as stored.
    const int px = pixelOf(c.i), py = pixelOf(c.j);
    EXPECT_FLOAT_EQ(v[1], heightFromPixel(heightPixel(px, py)));
    expectVec3Near(vec3(v[5], v[6], v[7]), normalFromPixel(normalPixel(px, py)), 1e-6f);
  }
  EXPECT_EQ(terrainVertex(level, 0, 0)[0], -150.0f);
  EXPECT_EQ(terrainVertex(level, 250, 250)[2], 150.0f);
  // The last vertex samples just short of the maps' right and bottom edges.
  EXPECT_EQ(pixelOf(250), 15);
  // Neighbours are 1.2 apart along both axes, everywhere.
  for (int k = 0; k < 250; ++k) {
    ASSERT_NEAR(terrainVertex(level, k + 1, 7)[0] - terrainVertex(level, k, 7)[0], 1.2f, 1e-4f) << k;
    ASSERT_NEAR(terrainVertex(level, 7, k + 1)[2] - terrainVertex(level, 7, k)[2], 1.2f, 1e-4f) << k;
  }
}

TEST_F(LevelTest, NormalsKeepTheBytesAsStoredWhateverTheirAlpha) {
  build();
  struct Case {
    int px, py;
    vec3 normal;
  };
  // Multiplied by alpha, the upright pixel would decode to about
  // (0, 0, -0.5) and the alpha-0 pixel to (-1, -1, -1).
  const Case cases[] = {
      {0, 0, vec3(1, 1, 0.0039216f)},
      {8, 8, vec3(0.0039216f, 1, 0.0039216f)},
      {15, 15, vec3(-1, 200 / 255.0f * 2 - 1, 50 / 255.0f * 2 - 1)},
  };
  // Grid point (i, j) samples pixel (16 i / 251, 16 j / 251); the height
  // field keeps its normal at entry j × 250 + i.
  const int points[][2] = {{0, 0}, {126, 126}, {250, 249}};
  for (int k = 0; k < 3; ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(testing::Message() << "pixel " << c.px << ", " << c.py);
    const int i = points[k][0], j = points[k][1];
    std::vector<float> vertex = terrainVertex(level, i, j);
    expectVec3Near(vec3(vertex[5], vertex[6], vertex[7]), c.normal, 1e-6f);
    if (i < 250) expectVec3Near(heightField->normals[j * 250 + i], c.normal, 1e-6f);
  }
  // The vertex at the far corner samples pixel (15, 15).
  std::vector<float> corner = terrainVertex(level, 250, 250);
  expectVec3Near(vec3(corner[5], corner[6], corner[7]), cases[2].normal, 1e-6f);
}

TEST_F(LevelTest, TerrainAtStepOneHoldsEveryCellAsTwoTriangles) {
  build();
  // Until a camera is set every tile is at step 1: the whole full grid, as
  // the first renderLevel draws it.
  ASSERT_EQ(level.indexBuffer->count(), 375000);
  EXPECT_EQ(level.indexCount, 0);
  loadGameProgram();
  Tesk::Graphics::begin(window);
  program->set();
  renderLevel(level, unit);
  Tesk::Graphics::end(window);
  ASSERT_EQ(level.indexCount, 375000);
  // 16-bit indices, uploaded as such.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, level.indexBuffer->buffer);
  GLint bytes = 0;
  glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
  EXPECT_EQ(bytes, 375000 * 2);
  EXPECT_EQ(level.indexBuffer->lock(), nullptr);
  const uint16_t* indices = level.indexBuffer->lockShort();
  // Each cell (i, j), v = j × 251 + i, once, as the corner triangle and the
  // opposite one sharing the diagonal from v + 1 to v + 251.
  std::vector<int> seen(250 * 250, 0);
  for (int k = 0; k < 375000; k += 6) {
    const int v = indices[k];
    ASSERT_TRUE(v >= 0 && v % 251 < 250 && v / 251 < 250) << k;
    ASSERT_EQ(std::vector<int>(indices + k, indices + k + 6), (std::vector<int>{v, v + 1, v + 251, v + 1, v + 251, v + 252}))
        << k;
    ++seen[v / 251 * 250 + v % 251];
  }
  for (int c = 0; c < 250 * 250; ++c) ASSERT_EQ(seen[c], 1) << c;
}

TEST_F(LevelTest, HeightFieldHoldsTheHeightsWithARowStrideOf250) {
  build();
  ASSERT_NE(heightField, nullptr);
  EXPECT_EQ(heightField->columns, 250);
  EXPECT_EQ(heightField->rows, 250);
  EXPECT_EQ(heightField->width, 300.0f);
  EXPECT_EQ(heightField->depth, 300.0f);
  struct Case {
    int entry, i, j;  // entry holds vertex (i, j)
  };
  const Case cases[] = {{0, 0, 0}, {249, 249, 0}, {250, 0, 1}, {300, 50, 1}, {62749, 249, 250}, {62750, 250, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(heightField->heights[c.entry], terrainVertex(level, c.i, c.j)[1]);
    std::vector<float> v = terrainVertex(level, c.i, c.j);
    EXPECT_EQ(heightField->normals[c.entry], vec3(v[5], v[6], v[7]));
  }
  // Entries past the last written one are zero.
  for (int k = 62751; k < 63001; ++k) ASSERT_EQ(heightField->heights[k], 0.0f) << k;
  EXPECT_EQ(heightField->normals[63000], vec3(0, 0, 0));
  // Inside, the height field follows the terrain: at a vertex of the first
  // row it answers that vertex's sample of row 0.
  EXPECT_FLOAT_EQ(heightField->heightAt(-150, -150), terrainVertex(level, 0, 0)[1]);
  EXPECT_EQ(heightField->heightAt(150.5f, 0), -10.0f);
}

TEST_F(LevelTest, NormalAtBlendsTheHeightFieldsNormalsAndStaysInsideIt) {
  build();
  // At a grid point the normal of its sample, made unit length; between
  // two the blend of theirs; beyond the field the nearest edge's.
  auto unit = [](vec3 n) { return Tesk::normalize(n); };
  const vec3* normals = heightField->normals;
  struct Case {
    float x, z;
    vec3 expected;
  };
  const Case cases[] = {
      {-150, -150, unit(normals[0])},
      {0, 0, unit(normals[125 * 250 + 125])},
      {-150 + 1.2f * 10.5f, -150 + 1.2f * 20, unit(normals[20 * 250 + 10] + normals[20 * 250 + 11])},
      {-151, -1e9f, unit(normals[0])},
      {1e30f, -150, unit(normals[249])},
      {-INF, 150, unit(normals[250 * 250])},
      {150, 150, unit(normals[250 * 250 + 249])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    expectVec3Near(heightField->normalAt(c.x, c.z), c.expected, 1e-4f);
  }
  for (vec3 n : {heightField->normalAt(NaN, 0), heightField->normalAt(0, NaN)}) EXPECT_EQ(n, vec3(0, 1, 0));
}

TEST_F(LevelTest, StonesStandUprightOnTerrainVertices) {
  // The first stone's draws, taken first: row, column, then the angles a,
  // b, c; the generator is then rewound for the level.
  const int seed = 99;
  Tesk::Random::restart(seed);
  const int row = Tesk::Random::get(0, 250), column = Tesk::Random::get(0, 250);
  const float a = Tesk::Random::get(0, 1000) * 6.2831855f / 1000;
  const float b = Tesk::Random::get(0, 1000) * 6.2831855f / 1000;
  const float c = Tesk::Random::get(0, 1000) * 6.2831855f / 1000;
  build(64, seed);
  EXPECT_EQ(level.stones, stones);
  EXPECT_EQ(level.stoneCount, 64);
  const float* records = stones->vertexBuffers[1]->lock();
  for (int k = 0; k < 64; ++k) {
    SCOPED_TRACE(k);
    mat4 M, N;
    for (int e = 0; e < 16; ++e) {
      M.data[e] = records[k * 36 + e];
      N.data[e] = records[k * 36 + 16 + e];
    }
    // Upper-left 3 × 3 orthonormal, with determinant 1 (no mirroring).
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        float dot = 0;
        for (int r = 0; r < 3; ++r) dot += M.get(r, a) * M.get(r, b);
        EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(N.get(a, b), M.get(a, b), 1e-5f);
      }
    vec3 c0(M.get(0, 0), M.get(1, 0), M.get(2, 0)), c1(M.get(0, 1), M.get(1, 1), M.get(2, 1));
    vec3 c2(M.get(0, 2), M.get(1, 2), M.get(2, 2));
    EXPECT_NEAR(c0.cross(c1).dot(c2), 1.0f, 1e-5f);
    // N is the inverse transpose of M: transpose(N) × M is the identity.
    // (With seed 99, stone 3 is turned by a = 3π/2 about x, where inverting
    // M by elimination without row swaps goes wrong.)
    const mat4 I = N.transpose() * M;
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(I.get(r, col), r == col ? 1.0f : 0.0f, 1e-4f) << r << col;
    EXPECT_EQ(M.get(3, 0), 0.0f);
    EXPECT_EQ(M.get(3, 3), 1.0f);
    // Standing on a terrain vertex, at its height.
    const float x = M.get(0, 3), y = M.get(1, 3), z = M.get(2, 3);
    const int i = (int)std::lround((x + 150) / 1.2f), j = (int)std::lround((z + 150) / 1.2f);
    ASSERT_TRUE(i >= 0 && i <= 250 && j >= 0 && j <= 250);
    std::vector<float> v = terrainVertex(level, i, j);
    EXPECT_EQ(x, v[0]);
    EXPECT_EQ(y, v[1]);
    EXPECT_EQ(z, v[2]);
    EXPECT_EQ(std::vector<float>(records + k * 36 + 32, records + k * 36 + 36), (std::vector<float>{1, 1, 1, 1}));
  }
  // The first stone: rotated about x by a, then y by c, then z by b, at
  // vertex (column, row).
  std::vector<float> v = terrainVertex(level, column, row);
  const mat4 expected = mat4::translation(v[0], v[1], v[2]) * mat4::rotationZ(b) * mat4::rotationY(c) *
                        mat4::rotationX(a);
  for (int e = 0; e < 16; ++e) EXPECT_NEAR(records[e], expected.data[e], 1e-5f) << e;
}

TEST_F(LevelTest, RenderDrawsTheTerrainOnceAndItsStones) {
  build(3);
  loadGameProgram();
  Tesk::Graphics::begin(window);
  Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
  program->set();
  // From high above the centre: the terrain fills the view.
  Tesk::Graphics::setMatrix(pLocation, mat4::perspectiveProjection(1.0f, 160.0f / 120, 1.0f, 1000.0f));
  Tesk::Graphics::setMatrix(vLocation, mat4::lookAt(vec3(0, 100, 0), vec3(0, 0, 0), vec3(0, 0, 1)));
  Tesk::Graphics::setFloat3(lightLocation, 100, 100, 100);
  renderLevel(level, unit);
  Tesk::Graphics::end(window);
  glFinish();
  std::vector<uint32_t> pixels(160 * 120);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int black = 0;
  for (uint32_t p : pixels) black += (p & 0xffffff) == 0;
  EXPECT_EQ(black, 0);
  // The terrain's own record: identity matrices, white.
  const float* record = level.vertexBuffers[1]->lock();
  std::vector<float> expected(36, 0.0f);
  for (int d = 0; d < 4; ++d) expected[d * 5] = expected[16 + d * 5] = 1;
  for (int k = 32; k < 36; ++k) expected[k] = 1;
  EXPECT_EQ(std::vector<float>(record, record + 36), expected);
  EXPECT_EQ(level.vertexBuffers[1]->instanceDataStepRate, 1);
  // The stones' draw came last.
  EXPECT_EQ(Tesk::currentIndexBuffer, stones->indexBuffer);
}

// The stones drawn by one renderLevel from the camera of `view` (none
// before any setLevelView when `view` is null): the records of those drawn
// with their own mesh and of those drawn with the far mesh.
struct DrawnStones {
  std::vector<std::vector<float>> near, far;
};

TEST_F(LevelTest, StonesSmallOnScreenTakeTheFarMeshAndThoseOutOfViewAreLeftOut) {
  build(64);
  loadGameProgram();
  const mat4 P = mat4::perspectiveProjection(1.5707964f, 160.0f / 120, 1.0f, 2000.0f);
  auto record = [](const float* records, int k) {
    return std::vector<float>(records + k * 36, records + (k + 1) * 36);
  };
  auto draw = [&](const mat4* view) {
    if (view != nullptr) setLevelView(level, P, *view, 120);
    Tesk::Graphics::begin(window);
    program->set();
    Tesk::Graphics::setMatrix(pLocation, P);
    Tesk::Graphics::setMatrix(vLocation, view != nullptr ? *view : mat4::identity());
    renderLevel(level, unit);
    Tesk::Graphics::end(window);
    DrawnStones drawn;
    const float* nearRecords = level.nearStoneInstances->lock();
    for (int k = 0; k < level.nearStonesDrawn; ++k) drawn.near.push_back(record(nearRecords, k));
    const float* farRecords = level.farStones->vertexBuffers[1]->lock();
    for (int k = 0; k < level.farStonesDrawn; ++k) drawn.far.push_back(record(farRecords, k));
    return drawn;
  };
  std::vector<std::vector<float>> placed;
  for (int k = 0; k < 64; ++k) placed.push_back(record(level.stoneRecords.data(), k));
  const vec3 first(placed[0][12], placed[0][13], placed[0][14]);

  // Until a camera is known, every stone in full.
  DrawnStones drawn = draw(nullptr);
  EXPECT_EQ(drawn.near, placed);
  EXPECT_TRUE(drawn.far.empty());

  // From 1000 above the middle the whole terrain is in view and every stone
  // is a pixel or two wide.
  const mat4 high = mat4::lookAt(vec3(0, 1000, 0), vec3(0, 0, 0), vec3(0, 0, 1));
  drawn = draw(&high);
  EXPECT_TRUE(drawn.near.empty());
  EXPECT_EQ(drawn.far, placed);
  // With no size for the far mesh, every stone in full.
  level.farStonePixels = 0;
  drawn = draw(&high);
  EXPECT_EQ(drawn.near, placed);
  EXPECT_TRUE(drawn.far.empty());
  level.farStonePixels = Level::FAR_STONE_PIXELS;

  // Looking down on the first stone from 4 above: it is drawn in full, and
  // the stones beyond the few units around it that the view takes in are
  // left out.
  const mat4 close = mat4::lookAt(first + vec3(0, 4, 0), first, vec3(0, 0, 1));
  drawn = draw(&close);
  ASSERT_FALSE(drawn.near.empty());
  EXPECT_EQ(drawn.near[0], placed[0]);
  EXPECT_LT(drawn.near.size() + drawn.far.size(), 64u);
  for (const std::vector<float>& r : drawn.near) {
    const float dx = r[12] - first.x, dz = r[14] - first.z;
    EXPECT_LT(std::sqrt(dx * dx + dz * dz), 20.0f) << "a stone drawn from far outside the view";
  }
}

}  // namespace
