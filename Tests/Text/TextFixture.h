#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Math.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Draw/Font.h"
#include "Draw/TextRenderer.h"

// One indexed draw as GL received it: the index count, the texture bound on
// the active unit and the first count / 6 quads of the bound vertex buffer.
struct RecordedDraw {
  int indices = 0;
  unsigned texture = 0;
  std::vector<float> vertices;  // TextRenderer::VERTEX_FLOATS per vertex, 4 vertices per quad

  int quads() const { return indices / 6; }
  // Float `element` of vertex `vertex` (0..3) of quad `quad`.
  float at(int quad, int vertex, int element) const {
    return vertices[size_t((quad * 4 + vertex) * TextRenderer::VERTEX_FLOATS + element)];
  }
};

// A vexlin font written to a file for a test: every glyph has nothing to draw
// unless set, the atlas starts out empty.
struct FontFile {
  int32_t baseline = 0;
  std::vector<Glyph> glyphs = std::vector<Glyph>(Font::GLYPH_COUNT, Glyph{-1, -1, -1, -1, 0, 0, 0});
  int32_t width = 0, height = 0;
  std::vector<uint8_t> atlas;

  FontFile(int width, int height, int baseline);
  // A glyph for the character; yoff as stored, without the baseline.
  void glyph(int character, int x0, int y0, int x1, int y1, float xoff, float yoff, float xadvance);
  // Fills the glyph's box in the atlas with the coverage value.
  void fill(int character, uint8_t coverage);
  uint8_t& pixel(int x, int y) { return atlas[size_t(y) * width + x]; }
  // Writes "<dir>/<name><size>.vexlin" and loads it; the font needs the GL context.
  Font* load(const std::string& dir, const std::string& name, float size) const;
};

// A window with a current GL context, the run folder as working directory (the
// renderer reads "text.vert" and "text.frag" from it, the game's fonts lie
// under "Data/Fonts/"), and every glDrawElements of the test recorded.
class TextTest : public ::testing::Test {
 protected:
  static constexpr int WIDTH = 320;
  static constexpr int HEIGHT = 120;

  void SetUp() override;
  void TearDown() override;

  // A fresh folder for the test's files.
  std::string tempDir();
  // The game's font of the size (14, 24, 34 or 44).
  Font* gameFont(int size);
  // A font of blocks: 'A' and 'B' are 8 x 8 boxes of full coverage (advances
  // 10 and 9), 'G' a 30 x 20 box in which every pixel has its own coverage,
  // 'F' an 8 x 8 box at fractional offsets (xoff 0.25, yoff 2.5 with the
  // baseline), 'j' a 6 x 8 box that starts 2 pixels left of the pen (advance
  // 5), ' ' an empty box with advance 4. The atlas is 50 x 30, so its
  // texture is padded to 64 x 32.
  FontFile blockFontFile();
  Font* blockFont(const std::string& name = "blocks");

  // Starts a frame: clears to the colour (0xAARRGGBB) and the depth.
  void clearFrame(uint32_t color = 0xff000000, float depth = 1.0f);
  // Ends the frame and waits for GL; the pixels stay readable.
  void finishFrame();
  // The grey level of the red channel of every pixel, rows from the top.
  std::vector<uint8_t> readRed();

  // The pixel at (x, y), y from the top, as 0xAABBGGRR (red in the lowest byte).
  static uint32_t readPixel(int x, int y);

  const std::vector<RecordedDraw>& draws();
  static Tesk::mat3 identity() { return Tesk::mat3::Identity(); }

  int window = -1;
};

inline unsigned red(uint32_t pixel) { return pixel & 0xff; }
inline unsigned green(uint32_t pixel) { return (pixel >> 8) & 0xff; }
inline unsigned blue(uint32_t pixel) { return (pixel >> 16) & 0xff; }
