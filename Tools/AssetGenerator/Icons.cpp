// The game's icon: a blue tank with its red flag, side on, on a sand-coloured
// tile with rounded corners. Drawn from shapes at every size, so that each
// size is sharp rather than scaled from another.
#include "Generator.h"

#include <cmath>

namespace AssetGen {

namespace {

struct Rgba {
  float r, g, b, a;
};

// Inside a box from (x0, y0) to (x1, y1) whose corners are rounded by radius.
bool inRoundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  const float cx = std::fmin(std::fmax(x, x0 + radius), x1 - radius);
  const float cy = std::fmin(std::fmax(y, y0 + radius), y1 - radius);
  return std::hypot(x - cx, y - cy) <= radius;
}

bool inCircle(float x, float y, float cx, float cy, float radius) { return std::hypot(x - cx, y - cy) <= radius; }

// Within halfWidth of the segment from (ax, ay) to (bx, by).
bool nearSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float dx = bx - ax, dy = by - ay;
  float t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= halfWidth;
}

bool inTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  const auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
  const float s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
  return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// The colour at a point of the unit square (y downwards); the shapes are
// tried from the top of the picture's stack down.
Rgba iconAt(float x, float y) {
  const Rgba steel = {0.20f, 0.36f, 0.78f, 1}, darkSteel = {0.13f, 0.24f, 0.55f, 1};
  const Rgba track = {0.16f, 0.16f, 0.18f, 1}, wheel = {0.50f, 0.50f, 0.52f, 1};
  const Rgba flag = {0.86f, 0.18f, 0.14f, 1}, pole = {0.25f, 0.22f, 0.20f, 1};
  for (float wx : {0.27f, 0.41f, 0.55f, 0.69f})
    if (inCircle(x, y, wx, 0.715f, 0.045f)) return wheel;
  if (inRoundedBox(x, y, 0.15f, 0.63f, 0.83f, 0.80f, 0.085f)) return track;
  if (inRoundedBox(x, y, 0.12f, 0.51f, 0.86f, 0.65f, 0.03f)) return y < 0.55f ? steel : darkSteel;
  if (nearSegment(x, y, 0.56f, 0.43f, 0.88f, 0.30f, 0.03f)) return darkSteel;
  if (inRoundedBox(x, y, 0.30f, 0.37f, 0.64f, 0.53f, 0.07f)) return steel;
  if (inTriangle(x, y, 0.385f, 0.14f, 0.60f, 0.205f, 0.385f, 0.27f)) return flag;
  if (nearSegment(x, y, 0.37f, 0.13f, 0.37f, 0.38f, 0.016f)) return pole;
  // The tile: sand, lighter towards the top, with a darker rim.
  const float margin = 1.0f / 32.0f;
  if (inRoundedBox(x, y, margin, margin, 1 - margin, 1 - margin, 0.17f)) {
    if (!inRoundedBox(x, y, margin + 0.035f, margin + 0.035f, 1 - margin - 0.035f, 1 - margin - 0.035f, 0.135f))
      return {0.62f, 0.45f, 0.24f, 1};
    const float t = y;
    return {0.95f - 0.13f * t, 0.83f - 0.18f * t, 0.58f - 0.20f * t, 1};
  }
  return {0, 0, 0, 0};
}

}  // namespace

void generateIcons(const std::string& dataDir) {
  const int SAMPLES = 4;  // per pixel and axis
  for (int size : ICON_SIZES) {
    std::vector<uint8_t> rgba((size_t)size * size * 4);
    for (int py = 0; py < size; ++py)
      for (int px = 0; px < size; ++px) {
        // Coverage-weighted average, then back to straight alpha.
        float r = 0, g = 0, b = 0, a = 0;
        for (int sy = 0; sy < SAMPLES; ++sy)
          for (int sx = 0; sx < SAMPLES; ++sx) {
            const Rgba c = iconAt((px + (sx + 0.5f) / SAMPLES) / size, (py + (sy + 0.5f) / SAMPLES) / size);
            r += c.r * c.a;
            g += c.g * c.a;
            b += c.b * c.a;
            a += c.a;
          }
        uint8_t* p = &rgba[((size_t)py * size + px) * 4];
        p[0] = a > 0 ? toByte(r / a) : 0;
        p[1] = a > 0 ? toByte(g / a) : 0;
        p[2] = a > 0 ? toByte(b / a) : 0;
        p[3] = toByte(a / (SAMPLES * SAMPLES));
      }
    writePng(dataDir + "/Icons/brastel-" + std::to_string(size) + ".png", size, size, rgba);
  }
}

}  // namespace AssetGen
