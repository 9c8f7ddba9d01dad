#pragma once

#include <Tesk/IO/Reader.h>

namespace Tesk {
class Texture;
}

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underlined = false;
};

// One character's box in the atlas (x1, y1 exclusive) and its metrics. A box
// with x0 < 0 has nothing to draw.
struct Glyph {
  int x0, y0, x1, y1;
  float xoff;      // from the pen to the box's left edge
  float yoff;      // from the pen to the box's top edge, baseline included
  float xadvance;  // how far the pen moves
};

// A character placed at a pen position: the screen rectangle (x0, y0)-(x1, y1),
// the atlas rectangle (s0, t0)-(s1, t1) in 0..1 and the advance. x0 = -1
// means that there is nothing to draw.
struct GlyphQuad {
  float x0, y0, s0, t0, x1, y1, s1, t1, xadvance;
};

// A bitmap font baked for one typeface and pixel size: the metrics of the
// 224 characters 32 to 255 and a single-channel glyph atlas, read from a
// vexlin file. Fonts are cached by file name and live until the program ends.
class Font {
public:
  static const int FIRST_CHARACTER = 32;
  static const int GLYPH_COUNT = 224;
  // Atlases larger than this in either direction are skipped for the next,
  // half-sized one stored after them.
  static const int MAX_ATLAS_SIZE = 4096;

  // The font for a base name, style and size, from the file named by the
  // base name, "#Bold", "#Italic", the size and ".vexlin"; loaded once.
  // A missing file ends the program with "Could not open file %s.", a
  // truncated or inconsistent one with a message naming the file.
  static Font* load(const char* name, FontStyle style, float size);
  // The file name load() uses for these arguments.
  static void fileName(const char* name, FontStyle style, float size, char* out, int outSize);

  float charWidth(int character);
  // Sum of the advances of the characters (bytes taken as signed; those below
  // 32 add nothing) up to `length`, or up to the terminating zero when
  // `length` is negative.
  float stringWidth(const char* text, int length = -1);
  // Whether the glyph index (character code - 32) has a box to draw. A quad
  // placed left of x = 0 also has a negative x0, so drawing code asks this
  // rather than testing x0 for -1.
  bool hasGlyph(int index);
  GlyphQuad glyphQuad(int index, float x, float y);

  // Reads the header, the glyph records and the atlas size from `reader`,
  // skips atlases that are too large and leaves the reader at the first byte
  // of the chosen atlas, whose size is stored in atlasWidth and atlasHeight.
  // Returns false with a message "<file>: <problem>" when the data is
  // truncated or inconsistent; never reads past the reader's size.
  bool parse(const char* file, Tesk::Reader& reader, int& atlasWidth, int& atlasHeight, char* problem,
             int problemSize);

  const char* name = nullptr;  // the caller's string, not copied
  FontStyle style;
  float size = 0;
  Glyph glyphs[GLYPH_COUNT];
  Tesk::Texture* texture = nullptr;  // the atlas, Grey8, readable
  int width = 0;                     // atlas size as first stored in the file;
  int height = 0;                    // texture coordinates are computed with these
  float baseline = 0;
  // A texel of the atlas amid fully covered ones, or -1: filled shapes are
  // drawn from it (TextRenderer::fillRectangle).
  int solidX = -1, solidY = -1;
};
