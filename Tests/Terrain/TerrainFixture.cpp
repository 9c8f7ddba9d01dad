/*
 * Prepares a window and a throwaway folder of small game data, so that terrain tests know every
 * input pixel by formula. SetUp first opens the window and fills the vertex layouts, then writes
 * maps, textures, meshes and shaders into the folder, and enters it last. build() then makes a
 * level from the layouts and a chosen random seed, and terrainVertex reads vertices back from it.
 * TearDown leaves the folder before deleting it.
 */
#include "TerrainFixture.h"

#include <Tesk/Display.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Random.h>
#include <Tesk/System.h>
#include <Tesk/VertexBuffer.h>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "Battle/HeightField.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/TerrainRenderer.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

namespace {

// Each argument must lie in 0 to 255, or its bits spill into the next channel. word(0, 128, 255,
// 128) gives 0x80FF8000.
uint32_t word(int r, int g, int b, int a) {
  return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24;
}

bool writeMap(const std::string& path, uint32_t (*pixel)(int, int)) {
  std::vector<uint8_t> rgba(MAP_PIXELS * MAP_PIXELS * 4);
  for (int y = 0; y < MAP_PIXELS; ++y)
    for (int x = 0; x < MAP_PIXELS; ++x) {
      uint32_t w = pixel(x, y);
      // Shifting takes red out first, so the bytes are in RGBA order whatever the machine's byte
      // order.
      for (int k = 0; k < 4; ++k) rgba[(y * MAP_PIXELS + x) * 4 + k] = (uint8_t)(w >> (8 * k));
    }
  return stbi_write_png(path.c_str(), MAP_PIXELS, MAP_PIXELS, 4, rgba.data(), MAP_PIXELS * 4) != 0;
}

// A small tetrahedron standing on its base at the origin.
const char* const STONE_OBJ =
    "v -1 0 -1\nv 1 0 -1\nv 0 0 1\nv 0 1.5 0\n"
    "vt 0 0\nvt 1 0\nvt 0.5 1\n"
    "vn 0 1 0\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 2/2/1 4/3/1\nf 2/1/1 3/2/1 4/3/1\nf 3/1/1 1/2/1 4/3/1\n";

}  // namespace

// For coordinates 0 to 15 no channel leaves its byte: green ends at 15 * 16 + 15 = 255 and differs
// for every pixel. Pixel (2, 3) is R 223, G 35, B 27.
uint32_t heightPixel(int px, int py) { return word(255 - px * 16, px * 16 + py, py * 9, 255); }

uint32_t normalPixel(int px, int py) {
  if (px == 0 && py == 0) return word(0, 128, 255, 255);
  if (px == 8 && py == 8) return word(0, 128, 255, 128);
  if (px == 15 && py == 15) return word(9, 50, 200, 0);
  return word(77, (px + py) * 8, 255 - py * 8, px * 16);
}

void WindowFixture::openWindow(int width, int height) {
  REQUIRE_DISPLAY();
  window = TestSupport::openTestWindow("terrain", width, height);
  ASSERT_EQ(0, window);
  addSceneLayouts(meshStructure, instanceStructure);
}

void WindowFixture::loadGameProgram() {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  program = g.program;
  unit = g.unit;
  pLocation = g.pLocation;
  vLocation = g.vLocation;
  lightLocation = g.lightLocation;
}

void TerrainFixture::SetUp() {
  openWindow(160, 120);
  // A fatal assertion inside openWindow returns from that function only, so SetUp has to stop
  // itself.
  if (HasFatalFailure()) return;
  dir = makeTempDir();
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/Data/Textures");
  std::filesystem::create_directories(dir + "/Data/Meshes");
  ASSERT_TRUE(writeMap(dir + "/Data/Textures/map.png", heightPixel));
  ASSERT_TRUE(writeMap(dir + "/Data/Textures/mapnormals.png", normalPixel));
  std::vector<uint8_t> sand(4 * 4 * 4, 200);
  ASSERT_NE(stbi_write_png((dir + "/Data/Textures/sand.png").c_str(), 4, 4, 4, sand.data(), 16), 0);
  ASSERT_NE(stbi_write_png((dir + "/Data/Textures/stone.png").c_str(), 4, 4, 4, sand.data(), 16), 0);
  // One small mesh serves as the stone seen near and far.
  for (const char* mesh : {"/Data/Meshes/stone.obj", "/Data/Meshes/stone_far.obj"}) {
    FILE* f = fopen((dir + mesh).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(STONE_OBJ, f);
    fclose(f);
  }
  // The far ground's shaders, which the level reads beside the game.
  for (const char* shader : {"farground.vert", "farground.frag"})
    std::filesystem::copy_file(TestSupport::runDir() + "/" + shader, dir + "/" + shader);
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Kept before the chdir below, so an empty previousDir tells TearDown that the directory was
  // never changed.
  previousDir = cwd;
  ASSERT_EQ(chdir(dir.c_str()), 0);
}

void TerrainFixture::TearDown() {
  if (!previousDir.empty()) {
    EXPECT_EQ(chdir(previousDir.c_str()), 0);
  }
  // TearDown also runs after a failed SetUp; the error code keeps a failed removal from throwing.
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

void TerrainFixture::build(int stoneCount, int seed) {
  stones = makeMesh(STONE_MESH, structures);
  // Restarted right before initLevel, so numbers drawn earlier do not change the level.
  Tesk::Random::restart(seed);
  initLevel(level, structures, stones, stoneCount, &heightField, TERRAIN_SIZE);
}

std::vector<float> terrainVertex(const Level& level, int i, int j) {
  // Rows of GRID vertices follow each other, 8 floats a vertex: (2, 1) starts at float (GRID + 2)
  // * 8.
  const float* v = level.vertexBuffers[0]->lock() + (j * Level::GRID + i) * 8;
  return std::vector<float>(v, v + 8);
}
