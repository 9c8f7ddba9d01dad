#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Generator.h"

// Small building blocks for the synthesized sounds: a stereo float buffer,
// filters and the mix-down to 16-bit samples.
namespace AssetGen {

const float SAMPLE_RATE = 44100.0f;
const float TWO_PI = 6.28318531f;

struct Stereo {
  std::vector<float> left, right;
  explicit Stereo(float seconds) : left(size_t(seconds * SAMPLE_RATE), 0.0f), right(left.size(), 0.0f) {}
  size_t frames() const { return left.size(); }
  // Adds a sample at frame i with a pan from -1 (left) to 1 (right).
  void add(size_t i, float value, float pan) {
    if (i >= left.size()) return;
    left[i] += value * std::sqrt(0.5f * (1.0f - pan));
    right[i] += value * std::sqrt(0.5f * (1.0f + pan));
  }
};

// Chamberlin state-variable filter: low, band and high outputs at once.
struct SVF {
  float low = 0, band = 0, high = 0;
  void run(float in, float cutoff, float damping) {
    float f = 2.0f * std::sin(3.14159265f * std::fmin(cutoff, SAMPLE_RATE / 6.5f) / SAMPLE_RATE);
    low += f * band;
    high = in - low - damping * band;
    band += f * high;
  }
};

// Band-limited step correction for a sawtooth (polyBLEP).
inline float polyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

// Scales the buffer so that its loudest sample reaches `peak` and writes it
// as interleaved 16-bit stereo.
inline std::vector<int16_t> toPcm(const Stereo& s, float peak) {
  float maxAbs = 1e-9f;
  for (size_t i = 0; i < s.frames(); ++i) maxAbs = std::fmax(maxAbs, std::fmax(std::fabs(s.left[i]), std::fabs(s.right[i])));
  float gain = peak / maxAbs;
  std::vector<int16_t> out(s.frames() * 2);
  for (size_t i = 0; i < s.frames(); ++i) {
    out[2 * i] = int16_t(std::lround(s.left[i] * gain * 32767.0f));
    out[2 * i + 1] = int16_t(std::lround(s.right[i] * gain * 32767.0f));
  }
  return out;
}

}  // namespace AssetGen
