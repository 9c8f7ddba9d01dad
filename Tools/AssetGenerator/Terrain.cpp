// The terrain's height map and the normal map of the same height field.
#include "Generator.h"

#include <cmath>

#include <stb_perlin.h>

namespace AssetGen {

namespace {

const int MAP_SIZE = 256;
const float TERRAIN_SIZE = 300.0f;   // world units across the map
const float MAX_HEIGHT = 10.0f;      // world height of a green byte of 255

const float PI = 3.14159265f;

float fract(float x) { return x - std::floor(x); }

}  // namespace

// Rolling relief with a field of wind-blown dunes over it: long crests
// across the map, a gentle windward slope and a steeper lee side, bent by
// low-frequency noise so that no two crests are alike.
float terrainHeight(float x, float y, int size) {
  const float u = x / float(size), v = y / float(size);
  const float relief = stb_perlin_fbm_noise3(u * 3.0f, v * 3.0f, 0.37f, 2.0f, 0.5f, 5);
  const float wu = u + 0.07f * stb_perlin_noise3(u * 2.5f, v * 2.5f, 4.1f, 0, 0, 0);
  const float wv = v + 0.07f * stb_perlin_noise3(u * 2.5f + 7.3f, v * 2.5f, 9.7f, 0, 0, 0);
  const float along = (wu * 0.87f + wv * 0.5f) * 8.0f;
  const float p = fract(along);
  // Windward rise over 70 % of a wavelength, lee fall over the rest.
  const float dune = p < 0.7f ? smoothstep(0.0f, 0.7f, p) : 1.0f - smoothstep(0.7f, 1.0f, p);
  const float strength = clamp01(0.55f + 0.9f * stb_perlin_noise3(u * 1.7f, v * 1.7f, 2.3f, 0, 0, 0));
  const float ripples = 0.5f + 0.5f * std::sin((u * 0.5f + v * 0.87f) * 2.0f * PI * 24.0f);
  return 0.55f * relief + 0.42f * strength * dune + 0.015f * ripples;
}

void generateTerrain(const std::string& dataDir) {
  const int n = MAP_SIZE;
  std::vector<float> h(n * n);
  float lo = 1e9f, hi = -1e9f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float value = terrainHeight(float(x), float(y), n);
      h[y * n + x] = value;
      lo = std::fmin(lo, value);
      hi = std::fmax(hi, value);
    }
  for (float& value : h) value = (value - lo) / (hi - lo);

  // Height in the green byte (grey for a viewer), opaque.
  std::vector<uint8_t> map(n * n * 4);
  for (int i = 0; i < n * n; ++i) {
    uint8_t g = toByte(h[i]);
    map[i * 4 + 0] = g;
    map[i * 4 + 1] = g;
    map[i * 4 + 2] = g;
    map[i * 4 + 3] = 255;
  }
  writePng(dataDir + "/Textures/map.png", n, n, map);

  // Normals of the same field in world units (x along pixel columns, z along
  // pixel rows, y up), stored as x in alpha, y in blue and z in green, each
  // component mapped from [-1, 1] to [0, 255]. Red is not used.
  const float spacing = TERRAIN_SIZE / float(n);
  auto at = [&](int x, int y) {
    x = x < 0 ? 0 : (x >= n ? n - 1 : x);
    y = y < 0 ? 0 : (y >= n ? n - 1 : y);
    return h[y * n + x] * MAX_HEIGHT;
  };
  std::vector<uint8_t> normals(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (at(x + 1, y) - at(x - 1, y)) / (2 * spacing);
      float dz = (at(x, y + 1) - at(x, y - 1)) / (2 * spacing);
      float nx = -dx, ny = 1.0f, nz = -dz;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= len;
      ny /= len;
      nz /= len;
      uint8_t* p = &normals[(y * n + x) * 4];
      p[0] = 128;
      p[1] = toByte(nz * 0.5f + 0.5f);
      p[2] = toByte(ny * 0.5f + 0.5f);
      p[3] = toByte(nx * 0.5f + 0.5f);
    }
  writePng(dataDir + "/Textures/mapnormals.png", n, n, normals);
}

}  // namespace AssetGen
