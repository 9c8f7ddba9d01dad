#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/VertexStructure.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Support/TestLevel.h"

class MeshObject;
struct HeightField;

// The fixture's maps are 16 × 16 pixels.
const int MAP_PIXELS = 16;

// The bytes of the fixture's height-map pixel (px, py) as a word, red lowest:
// green (the height) counts up over the pixels, red, blue vary, opaque.
uint32_t heightPixel(int px, int py);
// The bytes of the fixture's normal-map pixel (px, py), red lowest. Pixel
// (0, 0) is R 0, G 128, B 255, A 255; the centre pixel (8, 8) is the upright
// normal with alpha 128; pixel (15, 15) has alpha 0.
uint32_t normalPixel(int px, int py);

// A window with a GL context and the game's two vertex layouts.
class WindowFixture : public ::testing::Test {
 protected:
  void openWindow(int width, int height);
  // The scene program of the game, from the shaders beside the executable.
  void loadGameProgram();

 public:
  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  // The terrain the test builds, freed with the fixture.
  TestLevel level;
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1, lightLocation = -1;
};

// A fresh directory holding small terrain maps of the test's own, a sand
// texture and a stone mesh under Data/, made the working directory while the
// test runs. build() makes the level there.
class TerrainFixture : public WindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Builds the level with `stoneCount` stones (capacity 64), size 300.
  void build(int stoneCount = 64, int seed = 1234);

 public:
  std::string dir;
  std::string previousDir;
  MeshObject* stones = nullptr;
  HeightField* heightField = nullptr;
};

// The terrain vertex (i, j) of the level: its 8 floats.
std::vector<float> terrainVertex(const Level& level, int i, int j);
