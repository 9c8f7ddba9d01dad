#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Shared pieces of the asset generator. Every generator writes below the
// output folder given on the command line; nothing depends on the clock or
// on unseeded randomness, so a run always produces the same bytes.
namespace AssetGen {

// A small deterministic generator (xorshift64*), seeded explicitly.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  float uniform() { return float(next() >> 40) / float(1 << 24); }
  // Uniform in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
};

float clamp01(float x);
float smoothstep(float e0, float e1, float x);
uint8_t toByte(float x);  // [0, 1] to 0..255, rounded

// Files; a failure ends the generator with a message.
void makeDirectories(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);
// RGBA, rows from the top.
void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Interleaved 16-bit stereo at 44100 Hz.
void writeWav(const std::string& path, const std::vector<int16_t>& interleaved);

// The height of the terrain in [0, 1] at map pixel (x, y) of a size x size map.
float terrainHeight(float x, float y, int size);

void generateTextures(const std::string& dataDir);
void generateTerrain(const std::string& dataDir);
void generateMeshes(const std::string& dataDir);
void generateFonts(const std::string& dataDir, const std::string& fontFile);
void generateSounds(const std::string& dataDir);
void generateMusic(const std::string& dataDir);

// The icon's sizes in pixels, each written as Icons/brastel-SIZE.png.
const int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};
void generateIcons(const std::string& dataDir);

}  // namespace AssetGen
