/*
 * Lets text tests check both the draws handed to GL and the pixels that come out. SetUp puts
 * recordDrawElements in the place of epoxy's glDrawElements pointer; each draw with indices is
 * copied into a list, which draws() returns, and then passed on to GL. FontFile assembles a font
 * in memory and goes through a real file to load it. The list and the kept pointer are shared by
 * the tests of a process, so SetUp empties the list and TearDown puts the pointer back.
 */
#include "TextFixture.h"

#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

namespace {

// Grows with each recorded draw, so a reference to an entry may dangle once another draw follows.
std::vector<RecordedDraw> recorded;
decltype(epoxy_glDrawElements) realDrawElements = nullptr;

// Sits in front of GL's glDrawElements: notes what is about to be drawn,
// then draws it.
void GLAPIENTRY recordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  // Empty draws are not recorded but still reach GL below.
  if (count > 0) {
    RecordedDraw draw;
    draw.indices = count;
    GLint texture = 0, buffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    draw.texture = unsigned(texture);
    // Six indices make a quad of four vertices: 48 indices give 8 quads, so 32 vertices are read.
    // They are taken from the start of the buffer, whatever offset the draw uses.
    draw.vertices.resize(size_t(count / 6) * 4 * TextRenderer::VERTEX_FLOATS);
    if (buffer != 0)
      glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(draw.vertices.size() * sizeof(float)), draw.vertices.data());
    recorded.push_back(draw);
  }
  realDrawElements(mode, count, type, indices);
}

void put(std::vector<uint8_t>& out, const void* p, size_t n) {
  out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

}  // namespace

// Inside the parentheses the names mean the parameters, so the atlas size does not depend on the
// order of the members.
FontFile::FontFile(int width, int height, int baseline)
    : baseline(baseline), width(width), height(height), atlas(size_t(width) * height, 0) {}

void FontFile::glyph(int character, int x0, int y0, int x1, int y1, float xoff, float yoff, float xadvance) {
  glyphs[size_t(character - Font::FIRST_CHARACTER)] = Glyph{x0, y0, x1, y1, xoff, yoff, xadvance};
}

// Call it after glyph(), which sets the box. The far edges are exclusive, so an unset glyph's box
// from -1 to -1 fills nothing.
void FontFile::fill(int character, uint8_t coverage) {
  const Glyph& g = glyphs[size_t(character - Font::FIRST_CHARACTER)];
  for (int y = g.y0; y < g.y1; ++y)
    for (int x = g.x0; x < g.x1; ++x) pixel(x, y) = coverage;
}

// The file holds four 32-bit integers with the baseline second, then 20 bytes per glyph (four
// 16-bit box edges, three floats), then width, height and the coverage bytes. Returns null, with a
// test failure noted, when the file cannot be opened.
Font* FontFile::load(const std::string& dir, const std::string& name, float size) const {
  std::vector<uint8_t> out;
  int32_t header[4] = {0, baseline, 0, 0};
  put(out, header, sizeof header);
  for (const Glyph& g : glyphs) {
    int16_t box[4] = {int16_t(g.x0), int16_t(g.y0), int16_t(g.x1), int16_t(g.y1)};
    put(out, box, sizeof box);
    put(out, &g.xoff, 4);
    put(out, &g.yoff, 4);
    put(out, &g.xadvance, 4);
  }
  put(out, &width, 4);
  put(out, &height, 4);
  put(out, atlas.data(), atlas.size());

  // The cache keeps the base name's pointer: it must live as long as the font.
  char* base = strdup((dir + "/" + name).c_str());
  char file[1100];
  // The same base, style and size go to Font::load below, so it looks for the file written here.
  Font::fileName(base, FontStyle(), size, file, sizeof file);
  FILE* f = std::fopen(file, "wb");
  EXPECT_NE(f, nullptr) << file;
  if (f == nullptr) return nullptr;
  std::fwrite(out.data(), 1, out.size(), f);
  // Closing flushes the buffered bytes before the font is read back.
  std::fclose(f);
  return Font::load(base, FontStyle(), size);
}

void TextTest::SetUp() {
  REQUIRE_DISPLAY();
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  window = TestSupport::openTestWindow("text", WIDTH, HEIGHT);
  ASSERT_EQ(0, window);
  // One call resolves epoxy's entry point, so that what is kept is GL's own
  // function; with no indices bound a draw of nothing does nothing.
  glDrawElements(GL_TRIANGLES, 0, GL_UNSIGNED_INT, nullptr);
  realDrawElements = epoxy_glDrawElements;
  epoxy_glDrawElements = recordDrawElements;
  recorded.clear();
}

void TextTest::TearDown() {
  // The pointer is null if no SetUp has got as far as the swap; restoring it twice does no harm.
  if (realDrawElements != nullptr) epoxy_glDrawElements = realDrawElements;
}

std::string TextTest::tempDir() {
  const std::string dir = makeTempDir();
  EXPECT_FALSE(dir.empty());
  return dir;
}

Font* TextTest::gameFont(int size) { return Font::load("Data/Fonts/arial", FontStyle(), float(size)); }

FontFile TextTest::blockFontFile() {
  FontFile file(50, 30, 10);
  file.glyph('A', 0, 0, 8, 8, 0, -10, 10);
  file.glyph('B', 10, 0, 18, 8, 1, -10, 9);
  // The stored yoff of -7.5 becomes 2.5 once the baseline of 10 is added.
  file.glyph('F', 0, 10, 8, 18, 0.25f, -7.5f, 10);
  file.glyph('G', 20, 0, 50, 20, 0, -10, 31);
  file.glyph('j', 0, 20, 6, 28, -2, -10, 5);
  file.glyph(' ', 0, 0, 0, 0, 0, 0, 4);
  file.fill('A', 255);
  file.fill('j', 255);
  file.fill('B', 255);
  file.fill('F', 255);
  // The values run from 15 to 254, so no pixel is empty, and neighbours differ: (20, 0) is 155,
  // (21, 0) is 162 and (20, 1) is 166. A copy shifted by one pixel therefore shows.
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 50; ++x) file.pixel(x, y) = uint8_t(15 + (x * 7 + y * 11) % 240);
  return file;
}

Font* TextTest::blockFont(const std::string& name) { return blockFontFile().load(tempDir(), name, 10); }

void TextTest::clearFrame(uint32_t color, float depth) {
  Tesk::Graphics::begin(window);
  // Text drawing leaves the depth test off, so each frame turns it on again.
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
  Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, color, depth, 0);
}

void TextTest::finishFrame() {
  Tesk::Graphics::end(window);
  glFinish();
}

std::vector<uint8_t> TextTest::readRed() {
  std::vector<uint8_t> rgba(size_t(WIDTH) * HEIGHT * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint8_t> out(size_t(WIDTH) * HEIGHT);
  // GL's rows start at the bottom: output row 0 comes from GL row 119.
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) out[size_t(y) * WIDTH + x] = rgba[(size_t(HEIGHT - 1 - y) * WIDTH + x) * 4];
  return out;
}

const std::vector<RecordedDraw>& TextTest::draws() { return recorded; }

uint32_t TextTest::readPixel(int x, int y) {
  uint8_t p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  // Alpha is widened before the shift, as 128 or more shifted by 24 does not fit an int.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
