#include "TextFixture.h"
#include "Support/TexturePixels.h"

#include <Tesk/Graphics.h>
#include <Tesk/Texture.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using Tesk::mat3;
using Tesk::mat4;
using Tesk::vec4;

namespace {

const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t SHADOW = 0x000000AA;

// Vertex elements: position x, y, z, atlas s, t, colour r, g, b, a.
enum { X = 0, Y = 1, Z = 2, S = 3, T = 4, R = 5, G = 6, B = 7, A = 8 };

// Characters the font has a quad for (spaces included).
int drawable(Font* font, const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p)
    if (font->hasGlyph(static_cast<signed char>(*p) - Font::FIRST_CHARACTER)) ++n;
  return n;
}

mat3 matrix(float m00, float m01, float m02, float m10, float m11, float m12) {
  mat3 m = mat3::Identity();
  m.set(0, 0, m00);
  m.set(0, 1, m01);
  m.set(0, 2, m02);
  m.set(1, 0, m10);
  m.set(1, 1, m11);
  m.set(1, 2, m12);
  return m;
}

}  // namespace

// The whole picture of "Brastel!" in the 44-pixel font: inside the glyph
// quads every pixel shows the atlas coverage of its glyph (overlapping
// quads blend), everywhere else the background stays black.
TEST_F(TextTest, BrastelLightsPixelsOnlyInsideItsGlyphQuads) {
  Font* font = gameFont(44);
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame();
  text.begin();
  text.drawString("Brastel!", WHITE, identity(), 20, 30);
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].quads(), 8);

  // What is left of the black background under every pixel.
  std::vector<float> uncovered(size_t(WIDTH) * HEIGHT, 1.0f);
  std::vector<int> quadOf(size_t(WIDTH) * HEIGHT, -1);
  const std::vector<uint8_t> atlas = uploadedPixels(*font->texture);
  float penX = 20;
  int quad = 0;
  for (const char* p = "Brastel!"; *p; ++p, ++quad) {
    const int index = *p - Font::FIRST_CHARACTER;
    const GlyphQuad q = font->glyphQuad(index, penX, 30);
    const Glyph& g = font->glyphs[index];
    ASSERT_GE(q.x0, 0);
    ASSERT_LE(q.x1, WIDTH);
    ASSERT_LE(q.y1, HEIGHT);
    for (int y = int(q.y0); y < int(q.y1); ++y)
      for (int x = int(q.x0); x < int(q.x1); ++x) {
        const float a = atlas[size_t(g.y0 + y - int(q.y0)) * font->texture->texWidth + g.x0 + x - int(q.x0)] / 255.0f;
        uncovered[size_t(y) * WIDTH + x] *= 1 - a;
        quadOf[size_t(y) * WIDTH + x] = quad;
      }
    penX += q.xadvance;
  }

  const std::vector<uint8_t> pixels = readRed();
  int lit = 0, wrong = 0;
  std::vector<int> litInQuad(8, 0);
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const size_t i = size_t(y) * WIDTH + x;
      const int expected = int(std::lround(255 * (1 - uncovered[i])));
      const bool inside = quadOf[i] >= 0;
      if (pixels[i] > 0) {
        ++lit;
        if (inside) ++litInQuad[size_t(quadOf[i])];
      }
      if (inside ? std::abs(pixels[i] - expected) > 2 : pixels[i] != 0) {
        if (++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(pixels[i]) << ", expected "
                                         << (inside ? expected : 0);
      }
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(lit, 400);
  for (int i = 0; i < 8; ++i) EXPECT_GT(litInQuad[size_t(i)], 10) << "character " << i << " of Brastel!";
}

// A batch holds at most 99 quads; the pen runs on across batches.
TEST_F(TextTest, LongTextsAreDrawnInBatchesOf99Quads) {
  struct Case {
    int characters;
    std::vector<int> quadsPerDraw;
  };
  const Case cases[] = {{150, {99, 51}}, {99, {99}}, {100, {99, 1}}, {198, {99, 99}}, {1, {1}}, {0, {}}};
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    const size_t before = draws().size();
    const std::string line(size_t(c.characters), 'A');
    clearFrame();
    text.begin();
    text.drawString(line.c_str(), WHITE, identity(), 20, 30);
    EXPECT_EQ(text.count, c.characters - (c.characters - 1) / 99 * 99) << "quads waiting for end()";
    text.end();
    finishFrame();
    ASSERT_EQ(draws().size() - before, c.quadsPerDraw.size());
    for (size_t d = 0; d < c.quadsPerDraw.size(); ++d) {
      const RecordedDraw& draw = draws()[before + d];
      EXPECT_EQ(draw.quads(), c.quadsPerDraw[d]);
      EXPECT_EQ(draw.texture, font->texture->texture);
      // The first quad of batch d is character 99 d, 10 pixels apart ('A' advances 10).
      EXPECT_EQ(draw.at(0, 1, X), 20 + 99 * 10 * float(d));
      EXPECT_EQ(draw.at(draw.quads() - 1, 1, X), 20 + 10 * float(99 * d + size_t(draw.quads()) - 1));
    }
  }
}

// The HUD's three lines, each as a shadow and a white copy, all with one
// font: one draw for the lot, in the order drawn.
TEST_F(TextTest, StringsOfOneFontShareOneBatch) {
  Font* font = gameFont(24);
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  const char* lines[] = {"Time: 42", "Destroyed: 7", "Deserted: 2 / 5"};
  clearFrame();
  text.begin();
  int quads = 0;
  for (int i = 0; i < 3; ++i) {
    text.drawString(lines[i], SHADOW, identity(), 17, 17 + 30.0f * i);
    text.drawString(lines[i], WHITE, identity(), 15, 15 + 30.0f * i);
    quads += 2 * drawable(font, lines[i]);
  }
  EXPECT_TRUE(draws().empty());
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 1u);
  ASSERT_EQ(draws()[0].quads(), quads);
  const RecordedDraw& draw = draws()[0];
  EXPECT_FLOAT_EQ(draw.at(0, 0, A), 170 / 255.0f) << "the first quad is the shadow of 'T'";
  EXPECT_FLOAT_EQ(draw.at(drawable(font, lines[0]), 0, A), 1.0f) << "then comes the white 'T'";
  EXPECT_EQ(draw.at(drawable(font, lines[0]), 1, X) - draw.at(0, 1, X), -2.0f) << "two pixels left of its shadow";
}

// A string in another font's texture draws the batch so far before its own
// characters are added: every draw holds the quads of one font only.
TEST_F(TextTest, AFontSwitchDrawsTheBatchFirst) {
  Font* small = gameFont(24);
  Font* large = gameFont(44);
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  clearFrame();
  text.begin();
  text.setFont(small);
  text.drawString("Time: 42", WHITE, identity(), 10, 10);
  EXPECT_TRUE(draws().empty());
  text.setFont(large);
  text.drawString("Brastel!", WHITE, identity(), 10, 50);
  ASSERT_EQ(draws().size(), 1u) << "the small text is drawn before the large is added";
  EXPECT_EQ(draws()[0].quads(), 8);
  EXPECT_EQ(draws()[0].texture, small->texture->texture);
  EXPECT_EQ(text.count, 8);
  text.drawString("Go", WHITE, identity(), 200, 50);
  EXPECT_EQ(draws().size(), 1u) << "the same font goes on in the same batch";
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[1].quads(), 10);
  EXPECT_EQ(draws()[1].texture, large->texture->texture);
  EXPECT_EQ(text.lastTexture, nullptr);
}

// Even an empty string in another font ends the batch.
TEST_F(TextTest, AnEmptyStringInAnotherFontDrawsTheBatch) {
  Font* first = blockFont("first");
  Font* second = blockFont("second");
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  clearFrame();
  text.begin();
  text.setFont(first);
  text.drawString("AB", WHITE, identity(), 10, 10);
  text.setFont(second);
  text.drawString("", WHITE, identity(), 10, 10);
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].quads(), 2);
  EXPECT_EQ(text.lastTexture, second->texture);
  text.end();
  finishFrame();
  EXPECT_EQ(draws().size(), 1u) << "nothing is left to draw";
}

// Colours are 0xRRGGBBAA; a full-coverage block shows the colour blended
// over the background by its alpha.
TEST_F(TextTest, ColoursAreRedGreenBlueAlphaFromTheHighestByte) {
  struct Case {
    uint32_t color;
    uint32_t background;  // clear colour, 0xAARRGGBB
    unsigned r, g, b;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0xFF000000, 255, 255, 255},  // the HUD's text
      {0x000000AA, 0xFFFFFFFF, 85, 85, 85},     // its shadow: black at 170 / 255 over white
      {0x000000AA, 0xFF906030, 48, 32, 16},     // the shadow over sand-like ground keeps a third
      {0xFF000080, 0xFF000000, 128, 0, 0},      // red, half alpha
      {0x00FF00FF, 0xFF000000, 0, 255, 0},      // green, opaque
      {0x123456FF, 0xFF000000, 0x12, 0x34, 0x56},
      {0xFFFFFF00, 0xFF204060, 0x20, 0x40, 0x60},  // alpha 0: invisible
  };
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.color);
    const size_t before = draws().size();
    clearFrame(c.background);
    text.begin();
    text.drawString("A", c.color, identity(), 40, 40);
    text.end();
    finishFrame();
    ASSERT_EQ(draws().size(), before + 1);
    const RecordedDraw& draw = draws().back();
    for (int v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(draw.at(0, v, R), (c.color >> 24) / 255.0f);
      EXPECT_FLOAT_EQ(draw.at(0, v, A), (c.color & 0xff) / 255.0f);
    }
    const uint32_t p = readPixel(44, 44);
    EXPECT_NEAR(red(p), c.r, 1);
    EXPECT_NEAR(green(p), c.g, 1);
    EXPECT_NEAR(blue(p), c.b, 1);
  }
}

// Control characters and the bytes 128 to 255 have no glyph: they are left
// out and the pen does not move.
TEST_F(TextTest, CharactersWithoutAGlyphAreSkipped) {
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  const char plain[] = "AB";
  const char mixed[] = {'\n', 'A', '\t', '\x1f', '\x80', 'B', '\xc8', '\xff', '~', 0};  // '~' has no glyph here
  clearFrame();
  text.begin();
  text.drawString(plain, WHITE, identity(), 10, 10);
  text.end();
  text.begin();
  text.drawString(mixed, WHITE, identity(), 10, 10);
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 2u);
  EXPECT_EQ(draws()[1].quads(), 2);
  EXPECT_EQ(draws()[1].vertices, draws()[0].vertices);
}

// A glyph that starts left of the screen's edge is drawn (cut by the edge)
// and moves the pen like any other.
TEST_F(TextTest, AGlyphLeftOfTheScreenEdgeIsStillDrawn) {
  Font* font = blockFont();
  EXPECT_TRUE(font->hasGlyph('j' - Font::FIRST_CHARACTER));
  EXPECT_FALSE(font->hasGlyph('~' - Font::FIRST_CHARACTER));
  EXPECT_FALSE(font->hasGlyph(-1));
  EXPECT_FALSE(font->hasGlyph(Font::GLYPH_COUNT));
  EXPECT_EQ(font->glyphQuad('j' - Font::FIRST_CHARACTER, 1, 10).x0, -1) << "placed at x = -1, not 'nothing'";
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame();
  text.begin();
  text.drawString("jA", WHITE, identity(), 0, 10);
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0].quads(), 2);
  EXPECT_EQ(red(readPixel(0, 12)), 255u) << "the visible part of 'j'";
  EXPECT_EQ(red(readPixel(3, 12)), 255u);
  EXPECT_EQ(red(readPixel(4, 12)), 0u);
  EXPECT_EQ(red(readPixel(5, 12)), 255u) << "'A' one advance of 'j' on";
  EXPECT_EQ(red(readPixel(12, 12)), 255u);
  EXPECT_EQ(red(readPixel(13, 12)), 0u);
}

// Each corner (x, y) goes to M (x, y, 1) with M a column-major 3 x 3 matrix.
TEST_F(TextTest, TheTransformationPlacesEveryCorner) {
  struct Case {
    const char* name;
    mat3 m;
    int left, top, right, bottom;  // the lit rectangle, right and bottom exclusive
  };
  // 'A' at pen (5, 5) covers (5, 5) to (13, 13).
  const Case cases[] = {
      {"identity", identity(), 5, 5, 13, 13},
      {"translated", matrix(1, 0, 100, 0, 1, 40), 105, 45, 113, 53},
      {"scaled and translated", matrix(2, 0, 30, 0, 2, 10), 40, 20, 56, 36},
      // Quarter turn: (x, y) to (200 - y, x + 10).
      {"turned", matrix(0, -1, 200, 1, 0, 10), 187, 15, 195, 23},
  };
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearFrame();
    text.begin();
    text.drawString("A", WHITE, c.m, 5, 5);
    text.end();
    finishFrame();
    EXPECT_FLOAT_EQ(draws().back().at(0, 0, Z), TextRenderer::TEXT_Z);
    const std::vector<uint8_t> pixels = readRed();
    // Magnified, the border pixels blend with the empty atlas around the
    // glyph: only the inner pixels are fully lit.
    int outside = 0, dark = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        const bool inner = x > c.left && x < c.right - 1 && y > c.top && y < c.bottom - 1;
        const uint8_t v = pixels[size_t(y) * WIDTH + x];
        if (inner && v < 250) ++dark;
        if (!in && v != 0) ++outside;
      }
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(outside, 0);
  }
}

// A pen at (10.25, 15) with xoff 0.25 and yoff 2.5 (baseline included): the
// box starts at floor(10.25 + 0.25 + 0.5) = 11 and floor(15 + 2.5 + 0.5) = 18.
TEST_F(TextTest, QuadsStartAtTheRoundedPenPlusOffset) {
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame();
  text.begin();
  text.drawString("F", WHITE, identity(), 10.25f, 15);
  text.end();
  finishFrame();
  EXPECT_EQ(red(readPixel(11, 18)), 255u);
  EXPECT_EQ(red(readPixel(18, 25)), 255u);
  EXPECT_EQ(red(readPixel(10, 18)), 0u);
  EXPECT_EQ(red(readPixel(11, 17)), 0u);
  EXPECT_EQ(red(readPixel(19, 25)), 0u);
  EXPECT_EQ(red(readPixel(18, 26)), 0u);
}

// The atlas of 50 x 30 lies in the corner of a 64 x 32 texture: a glyph is
// still copied pixel for pixel, the texture clamped and without mipmaps.
TEST_F(TextTest, AGlyphOfAPaddedAtlasIsCopiedPixelForPixel) {
  Font* font = blockFont();
  ASSERT_EQ(font->texture->texWidth, 64);
  ASSERT_EQ(font->texture->texHeight, 32);
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame();
  text.begin();
  text.drawString("G", WHITE, identity(), 100, 50);
  text.end();
  finishFrame();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_FLOAT_EQ(draws()[0].at(0, 1, S), 20 / 64.0f);
  EXPECT_FLOAT_EQ(draws()[0].at(0, 0, T), 20 / 32.0f);
  const std::vector<uint8_t> pixels = readRed();
  const std::vector<uint8_t> atlas = uploadedPixels(*font->texture);
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      if (std::abs(pixels[size_t(50 + y) * WIDTH + 100 + x] - atlas[size_t(y) * 64 + 20 + x]) > 1) ++wrong;
  EXPECT_EQ(wrong, 0);

  GLint wrapS = 0, wrapT = 0, minFilter = 0;
  glBindTexture(GL_TEXTURE_2D, font->texture->texture);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(minFilter, GL_LINEAR);
}

// Text lies over the scene: begin() turns the depth test off (and blending
// on), and it stays off after end().
TEST_F(TextTest, TextIsDrawnOverAFullDepthBuffer) {
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame(0xff000000, 0.0f);  // nothing would pass the depth test
  Tesk::Graphics::setRenderState(Tesk::DepthTestCompare, Tesk::ZCompareLess);
  Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  text.begin();
  text.drawString("A", WHITE, identity(), 40, 40);
  text.end();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  finishFrame();
  EXPECT_EQ(red(readPixel(44, 44)), 255u);
}

// The projection maps pixels onto clip space: (0, 0) to the top-left, (1024,
// 768) to the bottom-right, and the text's z between the near and far planes.
TEST_F(TextTest, TheProjectionMapsPixelsOntoTheScreen) {
  TextRenderer text;
  for (float value : text.projection.data) EXPECT_EQ(value, 0.0f);
  text.setProjection(1024, 768);
  const vec4 topLeft = text.projection * vec4(0, 0, TextRenderer::TEXT_Z, 1);
  const vec4 bottomRight = text.projection * vec4(1024, 768, TextRenderer::TEXT_Z, 1);
  EXPECT_FLOAT_EQ(topLeft.x, -1);
  EXPECT_FLOAT_EQ(topLeft.y, 1);
  EXPECT_FLOAT_EQ(bottomRight.x, 1);
  EXPECT_FLOAT_EQ(bottomRight.y, -1);
  EXPECT_FLOAT_EQ(topLeft.w, 1);
  EXPECT_GT(topLeft.z, -1);
  EXPECT_LT(topLeft.z, 1);
  EXPECT_FLOAT_EQ(text.projection.get(2, 2), -0.0020002f);
  EXPECT_FLOAT_EQ(text.projection.get(2, 3), -1.0002f);
}

// A pass with nothing in it draws nothing, and the next pass starts afresh.
TEST_F(TextTest, AnEmptyPassDrawsNothing) {
  Font* font = blockFont();
  TextRenderer text;
  text.setProjection(WIDTH, HEIGHT);
  text.setFont(font);
  clearFrame();
  text.begin();
  text.end();
  text.begin();
  text.drawString("", WHITE, identity(), 0, 0);
  text.drawString("\n", WHITE, identity(), 0, 0);
  text.end();
  finishFrame();
  EXPECT_TRUE(draws().empty());
  EXPECT_EQ(text.lastTexture, nullptr);
}
