#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Texture.h>
#include <Tesk/VertexStructure.h>

#include <memory>

// A window with a current GL context (the particle renderer owns GL
// buffers), the game's two vertex layouts and a small white particle texture.
class ParticleFixture : public ::testing::Test {
 protected:
  static const int WIDTH = 160;
  static const int HEIGHT = 120;

  void SetUp() override;
  void TearDown() override;

 public:
  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  Tesk::Texture* texture = nullptr;
  int window = -1;
};
