// Bitmap fonts in the vexlin layout, baked from a TrueType face: a header of
// four 32-bit words (the second is the baseline), 224 glyph records for the
// codes 32 to 255, the atlas size and the single-channel atlas.
#include "Generator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stb_truetype.h>

namespace AssetGen {

namespace {

const int FIRST_CODE = 32;
const int GLYPH_COUNT = 224;

struct GlyphRecord {
  int16_t x0, y0, x1, y1;
  float xoff, yoff, xadvance;
};

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void putS16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(uint8_t(uint16_t(v)));
  out.push_back(uint8_t(uint16_t(v) >> 8));
}
void putF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  putU32(out, v);
}

// Packs the glyphs row by row into an atlas of the given width; returns false
// when they need more than `height` rows.
bool bake(const stbtt_fontinfo& font, float scale, int width, int height, std::vector<uint8_t>& atlas,
          std::vector<GlyphRecord>& glyphs) {
  atlas.assign(size_t(width) * height, 0);
  glyphs.assign(GLYPH_COUNT, GlyphRecord{-1, -1, -1, -1, 0, 0, 0});
  int penX = 1, penY = 1, rowHeight = 0;
  for (int i = 0; i < GLYPH_COUNT; ++i) {
    int code = FIRST_CODE + i;
    int glyph = stbtt_FindGlyphIndex(&font, code);
    if (glyph == 0) continue;  // not in the face (the C1 control codes): nothing to draw
    int advance, bearing, x0, y0, x1, y1;
    stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
    stbtt_GetGlyphBitmapBox(&font, glyph, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (penX + w + 1 > width) {
      penX = 1;
      penY += rowHeight + 1;
      rowHeight = 0;
    }
    if (penY + h + 1 > height) return false;
    if (w > 0 && h > 0)
      stbtt_MakeGlyphBitmap(&font, &atlas[size_t(penY) * width + penX], w, h, width, scale, scale, glyph);
    GlyphRecord& g = glyphs[i];
    g.x0 = int16_t(penX);
    g.y0 = int16_t(penY);
    g.x1 = int16_t(penX + w);
    g.y1 = int16_t(penY + h);
    g.xoff = float(x0);
    g.yoff = float(y0);  // from the baseline; the loader adds the baseline
    g.xadvance = advance * scale;
    penX += w + 1;
    if (h > rowHeight) rowHeight = h;
  }
  return true;
}

}  // namespace

void generateFonts(const std::string& dataDir, const std::string& fontFile) {
  FILE* f = std::fopen(fontFile.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "AssetGenerator: cannot open the font %s\n", fontFile.c_str());
    std::exit(1);
  }
  std::vector<uint8_t> ttf;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) ttf.insert(ttf.end(), chunk, chunk + got);
  std::fclose(f);
  stbtt_fontinfo font;
  if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    std::fprintf(stderr, "AssetGenerator: %s is not a TrueType font\n", fontFile.c_str());
    std::exit(1);
  }
  for (int size : {14, 24, 34, 44}) {
    // The size is the em height in pixels, as font sizes usually are.
    float scale = stbtt_ScaleForMappingEmToPixels(&font, float(size));
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    int baseline = int(std::lround(ascent * scale));
    // The smallest power-of-two square (or 2:1) atlas that holds every glyph.
    std::vector<uint8_t> atlas;
    std::vector<GlyphRecord> glyphs;
    int width = 64, height = 64;
    while (!bake(font, scale, width, height, atlas, glyphs)) {
      if (height < width)
        height *= 2;
      else
        width *= 2;
    }
    std::vector<uint8_t> out;
    putU32(out, uint32_t(size));
    putU32(out, uint32_t(baseline));
    putU32(out, uint32_t(int32_t(std::lround(descent * scale))));
    putU32(out, uint32_t(int32_t(std::lround((ascent - descent + lineGap) * scale))));
    for (const GlyphRecord& g : glyphs) {
      putS16(out, g.x0);
      putS16(out, g.y0);
      putS16(out, g.x1);
      putS16(out, g.y1);
      putF32(out, g.xoff);
      putF32(out, g.yoff);
      putF32(out, g.xadvance);
    }
    putU32(out, uint32_t(width));
    putU32(out, uint32_t(height));
    out.insert(out.end(), atlas.begin(), atlas.end());
    char name[64];
    std::snprintf(name, sizeof name, "/Fonts/arial%d.vexlin", size);
    writeFile(dataDir + name, out);
  }
}

}  // namespace AssetGen
