/*
 * Checks how fonts are named, loaded, measured and placed as quads, mostly against small font
 * files built in memory. VexlinFile produces the bytes, which then take one of two routes. Some
 * tests write them to a fresh folder and go through Font::load, which also uploads a texture and
 * so needs openWindow first. Others wrap them in a MemoryReader and call Font::parse, which needs
 * neither a window nor a disk. Bad input makes parse return false with a message, while load ends
 * the program, so that case runs as a death test.
 */
#include <gtest/gtest.h>

#include "Draw/Font.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"
#include "Support/TexturePixels.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A vexlin file built in memory: a header, 224 glyph records and atlases.
struct VexlinFile {
  int32_t baseline = 10;
  // One record for each character code from 32 to 255. Corners of -1 mark a character the font
  // lacks, and its advance of 0 adds nothing to a string's width.
  std::vector<Glyph> glyphs = std::vector<Glyph>(224, Glyph{-1, -1, -1, -1, 0, 0, 0});
  int32_t width = 64, height = 32;
  std::vector<std::vector<uint8_t>> atlases;  // the first one width x height

  VexlinFile() {
    // The offsets are chosen for the rounding test: a pen at 10.25 plus 0.25 lands exactly on a
    // half. The -9 is relative to the baseline, so with a baseline of 10 the glyph starts 1 pixel
    // below the top of the line.
    glyph('A', {0, 0, 8, 10, 0.25f, -9, 9.5f});
    glyph('B', {8, 0, 15, 10, 1, -9, 8.25f});
    // An empty box with an advance: a space moves the pen but has no pixels, and parse must accept
    // it.
    glyph(' ', {0, 0, 0, 0, 0, 0, 4});
    atlases.push_back(std::vector<uint8_t>(size_t(width) * height, 0));
    // Marks the first and last pixel, so that a test can tell whether the whole atlas arrived and
    // with the right row length.
    atlases[0][0] = 200;
    atlases[0][size_t(width) * height - 1] = 77;
  }
  // The code must lie in 32..255, as it indexes the table without a check.
  void glyph(int code, Glyph g) { glyphs[code - 32] = g; }

  // Writes the fields one by one, since the file stores corners as 16-bit integers, unlike a Glyph
  // in memory. The layout is 16 bytes of header, 224 records of 20 bytes and 8 bytes of atlas
  // size, so the first atlas starts at 16 + 4480 + 8 = 4504. Width and height are written as they
  // stand, whatever the atlases hold, which lets tests declare a size that the data doesn't match.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) { out.insert(out.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    int32_t header[4] = {0, baseline, 0, 0};
    put(header, 16);
    for (const Glyph& g : glyphs) {
      int16_t box[4] = {int16_t(g.x0), int16_t(g.y0), int16_t(g.x1), int16_t(g.y1)};
      put(box, 8);
      put(&g.xoff, 4);
      put(&g.yoff, 4);
      put(&g.xadvance, 4);
    }
    put(&width, 4);
    put(&height, 4);
    for (const auto& a : atlases) put(a.data(), a.size());
    return out;
  }
};

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // An empty vector may have a null data pointer, so the write is skipped; the file is still
  // created, with no bytes.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A folder of its own for every test's files.
std::string tempDir() { return makeTempDir(); }

void openWindow() {
  REQUIRE_DISPLAY();
  Tesk::initDisplays();
  Tesk::WindowOptions o;
  o.title = "fonts";
  o.width = 64;
  o.height = 64;
  ASSERT_GE(Tesk::System::createWindow(o), 0);
}

// Bytes in memory as a Reader, for parsing without a file or a GL context.
class MemoryReader : public Tesk::Reader {
public:
  explicit MemoryReader(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  int read(void* data, int size) override {
    // Reads are cut to what is left, and the outer max gives 0 when a seek has gone past the end.
    // With 10 bytes and the position at 8, asking for 4 returns 2.
    int n = std::max(0, std::min(size, int(bytes.size()) - position));
    if (n > 0) std::memcpy(data, bytes.data() + position, size_t(n));
    position += n;
    return n;
  }
  // Hands out the whole buffer from its start, wherever the position was. The pointer belongs to
  // the reader and is valid only while its bytes are.
  uint8_t* readAll() override {
    position = int(bytes.size());
    return bytes.data();
  }
  int32_t size() override { return int32_t(bytes.size()); }
  int pos() override { return position; }
  void seek(int p) override { position = p; }
  std::vector<uint8_t> bytes;
  int position = 0;
};

// Escapes the characters that are special in a regular expression, because death tests match their
// output against a pattern: "14.vexlin" becomes "14\.vexlin", and a folder name can hold special
// characters too.
std::string literally(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

TEST(Font, FileNamesFollowStyleAndSize) {
  struct Case {
    bool bold, italic, underlined;
    float size;
    const char* expected;
  };
  // Bold comes before italic in the name, underlining leaves no trace in it, and a whole size is
  // written without decimals.
  const Case cases[] = {
      {false, false, false, 14, "Data/Fonts/arial14.vexlin"},
      {true, true, false, 14, "Data/Fonts/arial#Bold#Italic14.vexlin"},
      {true, false, true, 24, "Data/Fonts/arial#Bold24.vexlin"},
      {false, true, false, 14.5f, "Data/Fonts/arial#Italic14.5.vexlin"},
  };
  for (const Case& c : cases) {
    FontStyle style;
    style.bold = c.bold;
    style.italic = c.italic;
    style.underlined = c.underlined;
    char name[200];
    Font::fileName("Data/Fonts/arial", style, c.size, name, sizeof name);
    EXPECT_STREQ(name, c.expected);
  }
}

TEST(Font, LoadsOnceAndReturnsTheCachedFont) {
  openWindow();
  std::string dir = tempDir(), base = dir + "/face";
  writeFile(base + "14.vexlin", VexlinFile().bytes());
  Font* first = Font::load(base.c_str(), FontStyle(), 14);
  ASSERT_NE(first, nullptr);
  // The file is gone: a second open would end the program.
  unlink((base + "14.vexlin").c_str());
  EXPECT_EQ(Font::load(base.c_str(), FontStyle(), 14), first);
  EXPECT_EQ(first->name, base.c_str()) << "the caller's string is kept";
  EXPECT_EQ(first->size, 14);
  EXPECT_EQ(first->baseline, 10);
  EXPECT_EQ(first->width, 64);
  EXPECT_EQ(first->height, 32);
  EXPECT_EQ(first->glyphs['A' - 32].yoff, 1.0f) << "the stored yoff plus the baseline";
  ASSERT_NE(first->texture, nullptr);
  EXPECT_EQ(first->texture->width, 64);
  EXPECT_EQ(first->texture->format, Tesk::Image::Grey8);
  // The atlas is drawn from its GL copy alone: the CPU pixels are freed
  // once uploaded, and the GL texture holds them, first and last.
  EXPECT_EQ(first->texture->data, nullptr);
  const std::vector<uint8_t> uploaded = uploadedPixels(*first->texture);
  EXPECT_EQ(uploaded[0], 200);
  // Row 31, column 63 is the last atlas pixel. The row length is texWidth, the texture's own,
  // which need not be the atlas width.
  EXPECT_EQ(uploaded[size_t(first->texture->texWidth) * 31 + 63], 77);
  rmdir(dir.c_str());
}

TEST(Font, BoldItalicFileName) {
  openWindow();
  std::string dir = tempDir(), base = dir + "/face";
  writeFile(base + "#Bold#Italic14.vexlin", VexlinFile().bytes());
  FontStyle style;
  style.bold = style.italic = true;
  Font* font = Font::load(base.c_str(), style, 14);
  EXPECT_TRUE(font->style.bold && font->style.italic);
  unlink((base + "#Bold#Italic14.vexlin").c_str());
  rmdir(dir.c_str());
}

TEST(Font, SkipsAtlasesLargerThan4096) {
  openWindow();
  std::string dir = tempDir(), base = dir + "/big";
  VexlinFile file;
  file.width = file.height = 8192;
  // Leaves only the 4504 bytes before the atlases in bytes(); the pixels are written by hand
  // below.
  file.atlases.clear();
  // The 8192 x 8192 atlas is a hole in a sparse file; the 4096 one follows.
  std::vector<uint8_t> small(size_t(4096) * 4096, 2);
  // Row 1, column 3: it is found there again only if the rows are read 4096 bytes apart.
  small[4096 + 3] = 77;
  FILE* f = std::fopen((base + "20.vexlin").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> head = file.bytes();
  std::fwrite(head.data(), 1, head.size(), f);
  // Steps over 67,108,864 bytes, the size of the large atlas. The write that follows extends the
  // file across the gap.
  std::fseek(f, long(8192) * 8192, SEEK_CUR);
  std::fwrite(small.data(), 1, small.size(), f);
  std::fclose(f);
  Font* font = Font::load(base.c_str(), FontStyle(), 20);
  EXPECT_EQ(font->width, 8192) << "texture coordinates keep the stored size";
  EXPECT_EQ(font->height, 8192);
  EXPECT_EQ(font->texture->width, 4096);
  EXPECT_EQ(font->texture->height, 4096);
  const std::vector<uint8_t> uploaded = uploadedPixels(*font->texture);
  EXPECT_EQ(uploaded[0], 2);
  EXPECT_EQ(uploaded[4096 + 3], 77);
  // Coordinates are fractions of the stored 8192, so they fit the half-size atlas unchanged:
  // 8/8192 is texel 8 of the large one and texel 4 of the small one.
  GlyphQuad q = font->glyphQuad('B' - 32, 0, 0);
  EXPECT_FLOAT_EQ(q.s0, 8.0f / 8192);
  EXPECT_FLOAT_EQ(q.s1, 15.0f / 8192);
  unlink((base + "20.vexlin").c_str());
  rmdir(dir.c_str());
}

TEST(Font, StringWidthAddsTheAdvancesOfPrintableCharacters) {
  MemoryReader reader(VexlinFile().bytes());
  Font font;
  int w, h;
  char problem[300];
  ASSERT_TRUE(font.parse("memory", reader, w, h, problem, sizeof problem)) << problem;
  struct Case {
    std::string text;
    int length;
    float width;
  };
  // A length of -1 measures up to the terminating zero; otherwise that many characters count, even
  // past a zero inside the text. Tabs, newlines and zeros add nothing, nor does 0xc8, a code in
  // range with no glyph here. Its literal is split because the hex escape would otherwise take in
  // the A.
  const Case cases[] = {
      {"AB", -1, 9.5f + 8.25f},  {"A\tB\n", -1, 9.5f + 8.25f}, {"A B", -1, 9.5f + 4 + 8.25f},
      {"\xc8" "A", -1, 9.5f},    {"ABAB", 2, 9.5f + 8.25f},    {std::string("A\0B", 3), 3, 9.5f + 8.25f},
      {"", -1, 0},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(font.stringWidth(c.text.c_str(), c.length), c.width) << c.text;
  EXPECT_EQ(font.charWidth('A'), 9.5f);
  // 31 and 256 lie just outside the table on either side.
  EXPECT_EQ(font.charWidth(31), 0.0f);
  EXPECT_EQ(font.charWidth(256), 0.0f);
}

TEST(Font, GlyphQuadRoundsThePenAndRejectsMissingGlyphs) {
  MemoryReader reader(VexlinFile().bytes());
  Font font;
  int w, h;
  char problem[300];
  ASSERT_TRUE(font.parse("memory", reader, w, h, problem, sizeof problem)) << problem;
  EXPECT_EQ(reader.pos(), 4504) << "left at the atlas";
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  GlyphQuad q = font.glyphQuad('A' - 32, 10.25f, 15.0f);
  EXPECT_EQ(q.x0, 11.0f) << "floor(10.25 + 0.25 + 0.5): halves round up";
  EXPECT_EQ(q.y0, 16.0f) << "floor(15 + (-9 + 10) + 0.5)";
  // The far corner is the rounded near corner plus the box size, 11 + 8 and 16 + 10, so rounding
  // never stretches a glyph.
  EXPECT_EQ(q.x1, 19.0f);
  EXPECT_EQ(q.y1, 26.0f);
  EXPECT_EQ(q.s0, 0.0f);
  EXPECT_EQ(q.t0, 0.0f);
  EXPECT_EQ(q.s1, 8.0f / 64);
  EXPECT_EQ(q.t1, 10.0f / 32);
  EXPECT_EQ(q.xadvance, 9.5f);
  EXPECT_EQ(font.glyphQuad('A' - 32, 10.0f, 15.0f).x0, 10.0f) << "10.25 rounds down";
  // The first three indices are outside the table; 'C' is inside it but has no glyph. An x0 of -1
  // reports both.
  for (int index : {-1, 224, 0x7fffffff, 'C' - 32}) EXPECT_EQ(font.glyphQuad(index, 5, 5).x0, -1.0f) << index;
}

TEST(Font, BadFilesAreReportedWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  VexlinFile good;
  std::vector<uint8_t> truncatedHeader = good.bytes();
  truncatedHeader.resize(4000);
  std::vector<uint8_t> shortAtlas = good.bytes();
  // One byte short of the 2048 that a 64 x 32 atlas needs.
  shortAtlas.resize(shortAtlas.size() - 1);
  VexlinFile outside;
  // The right edge of 70 exceeds the width of 64; the box below it in the next case ends at 33 of
  // 32 rows.
  outside.glyph('C', {60, 0, 70, 10, 0, 0, 5});
  VexlinFile below;
  below.glyph('C', {0, 30, 4, 33, 0, 0, 5});
  VexlinFile inverted;
  inverted.glyph('C', {10, 0, 5, 10, 0, 0, 5});
  VexlinFile notANumber;
  notANumber.glyph('C', {0, 0, 1, 1, NAN, 0, 5});
  VexlinFile huge;
  // The product of these sides overflows 32 bits, so the size check has to be done in a wider type
  // to give the expected message.
  huge.width = huge.height = 0x7fffffff;
  VexlinFile empty;
  empty.width = 0;
  VexlinFile bigButShort;
  // Too large to be used, so parse has to look past it for a smaller atlas, and the file ends long
  // before that.
  bigButShort.width = bigButShort.height = 8192;
  const Case cases[] = {
      {"truncated header", truncatedHeader, "the font file is truncated: 4000 bytes, but its header and glyphs need 4504."},
      {"atlas larger than the file", shortAtlas, "the file ends before its atlas of 64 x 32 pixels does."},
      {"glyph right of the atlas", outside.bytes(), "the glyph of character 67 lies outside the atlas"},
      {"glyph below the atlas", below.bytes(), "the glyph of character 67 lies outside the atlas"},
      {"inverted glyph box", inverted.bytes(), "the glyph of character 67 lies outside the atlas"},
      {"metrics not a number", notANumber.bytes(), "the metrics of character 67 are not sensible numbers."},
      {"huge atlas", huge.bytes(), "the file ends before its atlas of 2147483647 x 2147483647 pixels does."},
      {"empty atlas", empty.bytes(), "the atlas size 0 x 32 is not positive."},
      {"large atlas without the smaller one", bigButShort.bytes(), "the file ends before its atlas of 8192 x 8192"},
  };
  for (const Case& c : cases) {
    MemoryReader reader(c.bytes);
    Font font;
    int w = 0, h = 0;
    char problem[300];
    EXPECT_FALSE(font.parse("bad.vexlin", reader, w, h, problem, sizeof problem)) << c.what;
    // Finding the text at position 0 makes it a required beginning; the message may go on after
    // it.
    EXPECT_EQ(std::string(problem).find(std::string("bad.vexlin: ") + c.message), 0u) << c.what << ": " << problem;
    EXPECT_LE(reader.pos(), int(c.bytes.size())) << c.what;
  }
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the child processes
// start before other tests open a window. None is needed here, as load fails before it has a
// texture to make.
TEST(FontDeathTest, ABadFileEndsTheProgramNamingIt) {
  std::string dir = tempDir(), base = dir + "/broken";
  std::vector<uint8_t> bytes = VexlinFile().bytes();
  bytes.resize(100);
  writeFile(base + "14.vexlin", bytes);
  EXPECT_EXIT(Font::load(base.c_str(), FontStyle(), 14), testing::ExitedWithCode(1),
              literally(base + "14.vexlin: the font file is truncated"));
  EXPECT_EXIT(Font::load((dir + "/missing").c_str(), FontStyle(), 14), testing::ExitedWithCode(1),
              literally("Could not open file " + dir + "/missing14.vexlin."));
  unlink((base + "14.vexlin").c_str());
  rmdir(dir.c_str());
}

TEST(Font, GeneratedFontsLoadAndGrowWithTheirSize) {
  openWindow();
  // The font path below is relative, so the working directory has to be the run folder.
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  float previous = 0;
  for (float size : {14.0f, 24.0f, 34.0f, 44.0f}) {
    Font* font = Font::load("Data/Fonts/arial", FontStyle(), size);
    float width = font->stringWidth("Make the war last forever.");
    EXPECT_GT(width, previous) << size;
    previous = width;
    // Scales a limit of 1024 pixels at size 44 down to each size; at 14 it is about 325.8.
    EXPECT_LT(width, 1024.0f * size / 44) << size;
    GlyphQuad q = font->glyphQuad('W' - 32, 0, 0);
    EXPECT_GT(q.x1, q.x0);
    EXPECT_GE(q.y0, 0.0f) << "the pen's y is the top of the line";
    EXPECT_LE(q.y1, size * 1.3f);
    EXPECT_LT(font->texture->width, 4096);
  }
}
