/*
 * Opens a window for a test, links programs from source strings, reads pixels back and writes
 * files for tests to load. The GL helpers work on the context that SetUp leaves current.
 * buildProgram hands what it makes to the fixture's lists, and TearDown empties them. GL counts
 * rows from the bottom and callers count from the top, so reading a pixel flips y, and the PNG
 * writers set stb's global flip switch before they write.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

#include <stb/stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Tesk;

void GraphicsTest::SetUp() {
  REQUIRE_DISPLAY();
  initDisplays();
  WindowOptions options;
  options.title = "graphics";
  options.width = WIDTH;
  options.height = HEIGHT;
  options.x = 0;
  options.y = 0;
  window = System::createWindow(options);
  // Tests name the window by this number, as in Graphics::begin(0).
  ASSERT_EQ(0, window);
}

// The order of add() sets the attribute locations: pos 0, tex 1 and nor 2 when this structure is
// linked first.
VertexStructure GraphicsTest::meshStructure() {
  VertexStructure structure;
  structure.add("pos", Float3);
  structure.add("tex", Float2);
  structure.add("nor", Float3);
  return structure;
}

// A Float4x4 takes four locations, one a column, so M, N and tint span nine, and a record is 36
// floats.
VertexStructure GraphicsTest::instanceStructure() {
  VertexStructure structure;
  structure.add("M", Float4x4);
  structure.add("N", Float4x4);
  structure.add("tint", Float4);
  return structure;
}

Program* GraphicsTest::buildProgram(const char* vertexSource, const char* fragmentSource,
                                    VertexStructure** structures, int count) {
  Shader* vertexShader = new Shader(vertexSource, (int)strlen(vertexSource), VertexShader);
  Shader* fragmentShader = new Shader(fragmentSource, (int)strlen(fragmentSource), FragmentShader);
  Program* program = new Program;
  // The lists own the three objects before the link, so a failed link still leaves them to be
  // freed.
  builtShaders.emplace_back(vertexShader);
  builtShaders.emplace_back(fragmentShader);
  builtPrograms.emplace_back(program);
  program->setVertexShader(vertexShader);
  program->setFragmentShader(fragmentShader);
  program->link(structures, count);
  return program;
}

void GraphicsTest::TearDown() {
  // The programs go before the shaders they were linked from.
  builtPrograms.clear();
  builtShaders.clear();
}

uint32_t readPixel(int x, int y, int height) {
  uint8_t p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  // Alpha is widened to unsigned first, as shifting 128 or more by 24 would overflow an int.
  return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

bool savePng(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels(width * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

// Files of a test go to the temporary folder under names of their own process,
// so that runs of the same test side by side do not meet.
static std::string temporaryPath(const std::string& name) {
  return ::testing::TempDir() + "brastel-" + std::to_string(getpid()) + "-" + name;
}

std::string writePng(const std::string& name, int width, int height, uint32_t (*pixel)(int x, int y)) {
  std::vector<uint32_t> pixels(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[y * width + x] = pixel(x, y);
  std::string path = temporaryPath(name);
  // Turned off here because savePng leaves the switch on for the rest of the process.
  stbi_flip_vertically_on_write(0);
  stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
  return path;
}

std::string writeFile(const std::string& name, const void* bytes, size_t size) {
  std::string path = temporaryPath(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(bytes, 1, size, file);
    fclose(file);
  }
  return path;
}

std::string writeHdr(const std::string& name, int width, int height, const float* rgb) {
  std::string path = temporaryPath(name);
  stbi_write_hdr(path.c_str(), width, height, 3, rgb);
  return path;
}
