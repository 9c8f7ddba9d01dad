#include "Draw/Font.h"

#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>
#include <Tesk/Texture.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

const int HEADER_BYTES = 16;
const int GLYPH_RECORD_BYTES = 20;
const int ATLAS_SIZE_OFFSET = HEADER_BYTES + Font::GLYPH_COUNT * GLYPH_RECORD_BYTES;  // 4496
const int ATLAS_OFFSET = ATLAS_SIZE_OFFSET + 8;                                       // 4504

// Fonts live until the program ends: the cache is never destroyed, so that
// they stay reachable to the end (and a leak checker sees them as kept).
std::map<std::string, Font*>& cache() {
  static std::map<std::string, Font*>* fonts = new std::map<std::string, Font*>;
  return *fonts;
}

// The atlas texture: width x height Grey8 pixels read row by row from the
// reader and uploaded; the text is drawn from the GL copy alone, so the CPU
// pixels are freed.
// Also finds a texel amid fully covered ones (solidX, solidY; -1 when there
// is none), from which a quad of any size draws in one solid colour.
Tesk::Texture* createAtlas(Tesk::Reader& reader, int width, int height, int& solidX, int& solidY) {
  Tesk::Texture* texture = new Tesk::Texture(width, height, Tesk::Image::Grey8, true);
  uint8_t* pixels = texture->lock();
  for (int y = 0; y < height; ++y) reader.read(pixels + size_t(y) * width, width);
  solidX = solidY = -1;
  for (int y = 1; y + 1 < height && solidX < 0; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      bool solid = true;
      for (int dy = -1; dy <= 1 && solid; ++dy)
        for (int dx = -1; dx <= 1 && solid; ++dx) solid = pixels[size_t(y + dy) * width + x + dx] == 255;
      if (solid) {
        solidX = x;
        solidY = y;
        break;
      }
    }
  }
  texture->unlock();
  texture->dropPixels();
  return texture;
}

}  // namespace

void Font::fileName(const char* name, FontStyle style, float size, char* out, int outSize) {
  std::ostringstream file;
  file << name;
  if (style.bold) file << "#Bold";
  if (style.italic) file << "#Italic";
  file << size << ".vexlin";
  std::snprintf(out, size_t(outSize), "%s", file.str().c_str());
}

Font* Font::load(const char* name, FontStyle style, float size) {
  char file[1100];
  fileName(name, style, size, file, sizeof file);
  auto found = cache().find(file);
  if (found != cache().end()) return found->second;

  Tesk::FileReader reader(file);
  Font* font = new Font();
  int atlasWidth = 0, atlasHeight = 0;
  char problem[1300];
  if (!font->parse(file, reader, atlasWidth, atlasHeight, problem, sizeof problem)) Tesk::error("%s", problem);
  font->texture = createAtlas(reader, atlasWidth, atlasHeight, font->solidX, font->solidY);
  reader.seek(0);
  font->name = name;
  font->style = style;
  font->size = size;
  cache()[file] = font;
  reader.close();
  return font;
}

bool Font::parse(const char* file, Tesk::Reader& reader, int& atlasWidth, int& atlasHeight, char* problem,
                 int problemSize) {
  auto fail = [&](const char* what, long long a, long long b) {  // b may be unused by `what`
    char reason[200];
    std::snprintf(reason, sizeof reason, what, a, b);
    std::snprintf(problem, size_t(problemSize), "%s: %s", file, reason);
    return false;
  };
  const long long fileSize = reader.size();
  if (fileSize < ATLAS_OFFSET)
    return fail("the font file is truncated: %lld bytes, but its header and glyphs need %lld.", fileSize, ATLAS_OFFSET);

  reader.readS32LE();
  baseline = float(reader.readS32LE());
  reader.readS32LE();
  reader.readS32LE();
  for (Glyph& g : glyphs) {
    g.x0 = reader.readS16LE();
    g.y0 = reader.readS16LE();
    g.x1 = reader.readS16LE();
    g.y1 = reader.readS16LE();
    g.xoff = reader.readF32LE();
    g.yoff = reader.readF32LE() + baseline;
    g.xadvance = reader.readF32LE();
  }
  width = reader.readS32LE();
  height = reader.readS32LE();
  if (width <= 0 || height <= 0) return fail("the atlas size %lld x %lld is not positive.", width, height);

  // Atlases too large for the texture are skipped for the half-sized ones
  // stored after them.
  long long w = width, h = height, offset = ATLAS_OFFSET;
  while (w > MAX_ATLAS_SIZE || h > MAX_ATLAS_SIZE) {
    if (offset + w * h > fileSize) break;
    offset += w * h;
    w /= 2;
    h /= 2;
  }
  if (w > MAX_ATLAS_SIZE || h > MAX_ATLAS_SIZE || w <= 0 || h <= 0 || offset + w * h > fileSize)
    return fail("the file ends before its atlas of %lld x %lld pixels does.", w, h);

  for (int i = 0; i < GLYPH_COUNT; ++i) {
    const Glyph& g = glyphs[i];
    // Offsets become whole pixel positions: they must be numbers in a range
    // that an int holds with room to spare.
    const float limit = float(1 << 20);
    if (!(std::fabs(g.xoff) < limit && std::fabs(g.yoff) < limit && std::fabs(g.xadvance) < limit))
      return fail("the metrics of character %lld are not sensible numbers.", i + FIRST_CHARACTER, 0);
    if (g.x0 < 0) continue;  // nothing to draw
    if (g.x1 < g.x0 || g.y0 < 0 || g.y1 < g.y0 || g.x1 > width || g.y1 > height)
      return fail("the glyph of character %lld lies outside the atlas of width %lld.", i + FIRST_CHARACTER, width);
  }
  reader.seek(int(offset));
  atlasWidth = int(w);
  atlasHeight = int(h);
  return true;
}

float Font::charWidth(int character) {
  int index = character - FIRST_CHARACTER;
  return index >= 0 && index < GLYPH_COUNT ? glyphs[index].xadvance : 0.0f;
}

float Font::stringWidth(const char* text, int length) {
  float total = 0;
  for (int i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
    signed char c = static_cast<signed char>(text[i]);
    if (c >= FIRST_CHARACTER) total += charWidth(c);
  }
  return total;
}

bool Font::hasGlyph(int index) { return unsigned(index) < unsigned(GLYPH_COUNT) && glyphs[index].x0 >= 0; }

GlyphQuad Font::glyphQuad(int index, float x, float y) {
  GlyphQuad q = {};
  if (!hasGlyph(index)) {
    q.x0 = -1;
    return q;
  }
  const Glyph& g = glyphs[index];
  const int rx = int(std::floor(x + g.xoff + 0.5f));
  const int ry = int(std::floor(y + g.yoff + 0.5f));
  q.x0 = float(rx);
  q.y0 = float(ry);
  q.x1 = float(rx + g.x1 - g.x0);
  q.y1 = float(ry + g.y1 - g.y0);
  const float inverseWidth = 1.0f / width, inverseHeight = 1.0f / height;
  q.s0 = g.x0 * inverseWidth;
  q.t0 = g.y0 * inverseHeight;
  q.s1 = g.x1 * inverseWidth;
  q.t1 = g.y1 * inverseHeight;
  q.xadvance = g.xadvance;
  return q;
}
