// The colour textures: sand, stone, shell, particle sprite, tank armour,
// flag and plain white. Tank and flag textures are light so that the side's
// tint, which multiplies them, decides their colour.
#include "Generator.h"

#include <cmath>
#include <functional>

#include <stb_perlin.h>

namespace AssetGen {

namespace {

struct Colour {
  float r, g, b, a;
};

using Shader = std::function<Colour(float u, float v, int x, int y)>;

// Fills a width x height picture; u and v are the pixel centre in [0, 1].
void paint(const std::string& path, int width, int height, const Shader& shader) {
  std::vector<uint8_t> rgba(width * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Colour c = shader((x + 0.5f) / width, (y + 0.5f) / height, x, y);
      uint8_t* p = &rgba[(y * width + x) * 4];
      p[0] = toByte(c.r);
      p[1] = toByte(c.g);
      p[2] = toByte(c.b);
      p[3] = toByte(c.a);
    }
  writePng(path, width, height, rgba);
}

// Per-pixel grain from a hash of the coordinates and a seed.
float grain(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFF) / 65535.0f;
}

// Tileable fractal noise in about [-1, 1] with the given number of cells.
float tileNoise(float u, float v, int cells, int seed, int octaves) {
  float sum = 0, amp = 1, norm = 0;
  int c = cells;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * stb_perlin_noise3_wrap_nonpow2(u * c, v * c, float(seed) * 1.7f, c, c, 0, uint8_t(seed + o));
    norm += amp;
    amp *= 0.5f;
    c *= 2;
  }
  return sum / norm * 1.6f;
}

// Riveted armour plates: light grey steel with seams, rivets and grime.
Colour armour(float u, float v, int x, int y, int seed, float panel) {
  float base = 0.78f + 0.08f * tileNoise(u, v, 4, seed, 4) + 0.04f * (grain(x, y, seed) - 0.5f);
  float pu = u / panel, pv = v / panel;
  float fu = pu - std::floor(pu), fv = pv - std::floor(pv);
  float edge = std::fmin(std::fmin(fu, 1 - fu), std::fmin(fv, 1 - fv)) * panel;
  float seam = 1.0f - 0.35f * (1.0f - smoothstep(0.0f, 0.012f, edge));
  // Rivets along the panel borders.
  float ru = fu * panel, rv = fv * panel, rivet = 0;
  float step = panel / 6.0f;
  for (float cu : {0.03f, panel - 0.03f}) {
    float dv = std::fmod(rv + step * 0.5f, step) - step * 0.5f;
    rivet = std::fmax(rivet, 1.0f - smoothstep(0.004f, 0.009f, std::hypot(ru - cu, dv)));
  }
  for (float cv : {0.03f, panel - 0.03f}) {
    float du = std::fmod(ru + step * 0.5f, step) - step * 0.5f;
    rivet = std::fmax(rivet, 1.0f - smoothstep(0.004f, 0.009f, std::hypot(rv - cv, du)));
  }
  float grime = 1.0f - 0.18f * smoothstep(0.2f, 0.9f, tileNoise(u, v, 8, seed + 3, 3));
  float g = base * seam * grime + 0.12f * rivet;
  return {g, g, g * 0.98f, 1};
}

}  // namespace

void generateTextures(const std::string& dataDir) {
  const std::string dir = dataDir + "/Textures/";

  // Sand: fine warm grain. The terrain mirrors it in every grid cell, so it
  // carries no large features of its own; the dunes come from the normals.
  paint(dir + "sand.png", 128, 128, [](float u, float v, int x, int y) {
    float n = 0.06f * tileNoise(u, v, 8, 11, 3) + 0.07f * (grain(x, y, 1) - 0.5f);
    float dark = grain(x / 2, y / 2, 2) > 0.93f ? -0.08f : 0.0f;
    float k = 1.0f + n + dark;
    return Colour{0.88f * k, 0.74f * k, 0.52f * k, 1};
  });

  // Stone: grey rock with darker veins and a touch of ochre.
  paint(dir + "stone.png", 128, 128, [](float u, float v, int x, int y) {
    float n = tileNoise(u, v, 4, 21, 5);
    float vein = 1.0f - smoothstep(0.0f, 0.06f, std::fabs(tileNoise(u, v, 3, 23, 3)));
    float k = 0.55f + 0.18f * n - 0.2f * vein + 0.06f * (grain(x, y, 3) - 0.5f);
    float ochre = 0.05f * smoothstep(0.2f, 0.8f, tileNoise(u, v, 2, 25, 2));
    return Colour{k + ochre, k + ochre * 0.6f, k * 0.95f, 1};
  });

  // Shell: brass body with a copper driving band (u runs along the shell).
  paint(dir + "projectile.png", 64, 64, [](float u, float v, int x, int y) {
    float shine = 0.85f + 0.15f * std::sin(v * 3.14159265f);
    bool band = u > 0.3f && u < 0.38f;
    Colour c = band ? Colour{0.72f, 0.38f, 0.22f, 1} : Colour{0.86f, 0.68f, 0.3f, 1};
    float k = shine * (0.95f + 0.1f * (grain(x, y, 4) - 0.5f));
    return Colour{c.r * k, c.g * k, c.b * k, 1};
  });

  // Particle: a soft white disc fading out to transparent at its rim.
  paint(dir + "particle.png", 64, 64, [](float u, float v, int, int) {
    float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
    float a = clamp01(1.0f - r * r);
    return Colour{1, 1, 1, a * a};
  });

  // Hull: armour in the upper three quarters, the tread of the tracks below.
  paint(dir + "tank_bottom.png", 256, 256, [](float u, float v, int x, int y) {
    if (v < 0.75f) return armour(u, v, x, y, 31, 0.25f);
    float t = std::fmod(u * 16.0f, 1.0f);
    float bar = smoothstep(0.1f, 0.2f, t) * (1.0f - smoothstep(0.6f, 0.7f, t));
    float k = 0.32f + 0.22f * bar + 0.05f * (grain(x, y, 5) - 0.5f);
    return Colour{k, k, k, 1};
  });

  // Turret: armour with smaller plates.
  paint(dir + "tank_top.png", 256, 256, [](float u, float v, int x, int y) { return armour(u, v, x, y, 41, 0.2f); });

  // Flag: cloth with a star and a border in the left three quarters, the
  // dark pole in the right quarter.
  paint(dir + "flag.png", 256, 128, [](float u, float v, int x, int y) {
    if (u >= 0.75f) {
      float k = 0.3f + 0.1f * std::sin((u - 0.75f) * 4.0f * 3.14159265f);
      return Colour{k, k, k, 1};
    }
    float cu = u / 0.75f;
    float weave = 0.96f + 0.04f * grain(x, y, 6);
    float border = (cu < 0.06f || cu > 0.94f || v < 0.08f || v > 0.92f) ? 0.7f : 1.0f;
    // Five-pointed star in the middle of the cloth (even-odd polygon test).
    float px = (cu - 0.5f) * 1.5f, py = v - 0.5f;
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
      float ai = 3.14159265f * (i / 5.0f), aj = 3.14159265f * (j / 5.0f);
      float ri = i % 2 ? 0.12f : 0.3f, rj = j % 2 ? 0.12f : 0.3f;
      float xi = ri * std::sin(ai), yi = -ri * std::cos(ai), xj = rj * std::sin(aj), yj = -rj * std::cos(aj);
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    float star = inside ? 0.45f : 1.0f;
    float k = weave * border * star;
    return Colour{k, k, k, 1};
  });

  paint(dir + "white.png", 4, 4, [](float, float, int, int) { return Colour{1, 1, 1, 1}; });
}

}  // namespace AssetGen
