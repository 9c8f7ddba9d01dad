#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The size of the test window.
const int WIDTH = 320;
const int HEIGHT = 240;

// A window with a current GL context (Mesa's software renderer under Xvfb) for
// every test, and helpers to build programs and read pixels back.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Frees the programs and shaders that buildProgram made.
  void TearDown() override;

  // The game's two layouts: mesh vertices and instance records.
  static Tesk::VertexStructure meshStructure();
  static Tesk::VertexStructure instanceStructure();

  // Links a program from two sources against the given structures. The
  // shaders live as long as the test.
  Tesk::Program* buildProgram(const char* vertexSource, const char* fragmentSource,
                              Tesk::VertexStructure** structures, int count);

  int window = -1;
  std::vector<std::unique_ptr<Tesk::Program>> builtPrograms;
  std::vector<std::unique_ptr<Tesk::Shader>> builtShaders;
};

// The pixel at (x, y), y counted from the top of the framebuffer read from
// (of the given height), as 0xAABBGGRR (red in the lowest byte).
uint32_t readPixel(int x, int y, int height = HEIGHT);
// Writes the RGBA pixels of the bound read framebuffer as a PNG file.
bool savePng(const std::string& path, int width, int height);
// A PNG of the RGBA pixels from a function, written for a test (the caller
// removes it); returns its path.
std::string writePng(const std::string& name, int width, int height, uint32_t (*pixel)(int x, int y));

// A colour as readPixel gives it, alpha left out (the window may have no alpha channel).
inline uint32_t rgb(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16; }
// A file of the given bytes written for a test; returns its path.
std::string writeFile(const std::string& name, const void* bytes, size_t size);
// A Radiance HDR file of RGB floats written for a test; returns its path.
std::string writeHdr(const std::string& name, int width, int height, const float* rgb);
