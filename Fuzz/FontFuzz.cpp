// Feeds arbitrary bytes to the vexlin font parser through an in-memory
// reader, then reads the chosen atlas as the loader does (without a GL
// texture) and asks for every glyph's quad. A bad file must be reported,
// never read past.
#include "Draw/Font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class MemoryReader : public Tesk::Reader {
public:
  MemoryReader(const uint8_t* data, int size) : data(data), length(size) {}
  int read(void* out, int size) override {
    int n = std::max(0, std::min(size, length - position));
    if (n > 0) std::memcpy(out, data + position, size_t(n));
    position += n;
    return n;
  }
  uint8_t* readAll() override { return nullptr; }
  int32_t size() override { return length; }
  int pos() override { return position; }
  void seek(int p) override {
    if (p < 0 || p > length) __builtin_trap();  // the parser must stay inside the file
    position = p;
  }
  const uint8_t* data;
  int length;
  int position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 22)) return 0;
  MemoryReader reader(data, int(size));
  Font font;
  int w = 0, h = 0;
  char problem[300];
  if (!font.parse("fuzz.vexlin", reader, w, h, problem, sizeof problem)) return 0;
  // The chosen atlas lies wholly inside the data.
  if (w <= 0 || h <= 0 || w > Font::MAX_ATLAS_SIZE || h > Font::MAX_ATLAS_SIZE) __builtin_trap();
  if (size_t(reader.pos()) + size_t(w) * size_t(h) > size) __builtin_trap();
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) reader.read(row.data(), w);
  for (int i = -1; i <= Font::GLYPH_COUNT; ++i) {
    GlyphQuad q = font.glyphQuad(i, 12.5f, 7.25f);
    if (q.x0 >= 0 && !(q.s0 >= 0 && q.s1 <= 1 && q.t0 >= 0 && q.t1 <= 1)) __builtin_trap();
  }
  font.stringWidth(reinterpret_cast<const char*>(data), int(std::min<size_t>(size, 64)));
  return 0;
}
