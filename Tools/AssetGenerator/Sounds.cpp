// The two effects: a cannon shot (Shot.wav, played when a tank fires) and
// an explosion (Explosion.wav, played when a tank blows up).
#include "Synth.h"

namespace AssetGen {

namespace {

std::vector<int16_t> cannonShot() {
  Stereo s(1.1f);
  Rng rng(7);
  SVF boomL, boomR, tailL, tailR, crack;
  for (size_t i = 0; i < s.frames(); ++i) {
    float t = i / SAMPLE_RATE;
    float nl = rng.range(-1, 1), nr = rng.range(-1, 1);
    // The muzzle crack: a few milliseconds of bright noise.
    crack.run(nl, 4000.0f, 0.8f);
    float c = crack.high * std::exp(-t / 0.006f) * 0.9f;
    // The blast: noise whose brightness falls quickly.
    float cutoff = 180.0f + 2800.0f * std::exp(-t / 0.05f);
    boomL.run(nl, cutoff, 0.9f);
    boomR.run(0.6f * nl + 0.4f * nr, cutoff, 0.9f);
    float env = (1.0f - std::exp(-t / 0.002f)) * std::exp(-t / 0.16f);
    // The thump of the charge, a falling low sine.
    float phase = TWO_PI * (40.0f * t + 35.0f * 0.05f * (1.0f - std::exp(-t / 0.05f)));
    float thump = std::sin(phase) * std::exp(-t / 0.13f);
    // The echo rolling away.
    tailL.run(nl, 260.0f, 1.2f);
    tailR.run(nr, 260.0f, 1.2f);
    float tail = std::exp(-t / 0.45f) * (1.0f - std::exp(-t / 0.05f)) * 0.9f;
    s.left[i] = c + 1.4f * boomL.low * env + 0.8f * thump + tail * tailL.low;
    s.right[i] = c + 1.4f * boomR.low * env + 0.8f * thump + tail * tailR.low;
  }
  return toPcm(s, 0.9f);
}

std::vector<int16_t> explosion() {
  Stereo s(2.6f);
  Rng rng(11);
  SVF blastL, blastR, debris;
  float crackle = 0;
  for (size_t i = 0; i < s.frames(); ++i) {
    float t = i / SAMPLE_RATE;
    float nl = rng.range(-1, 1), nr = rng.range(-1, 1);
    float cutoff = 120.0f + 2400.0f * std::exp(-t / 0.25f);
    blastL.run(nl, cutoff, 0.7f);
    blastR.run(nr, cutoff * 0.93f, 0.7f);
    float env = (1.0f - std::exp(-t / 0.004f)) * std::exp(-t / 0.6f);
    float phase = TWO_PI * (32.0f * t + 40.0f * 0.12f * (1.0f - std::exp(-t / 0.12f)));
    float boom = std::sin(phase) * std::exp(-t / 0.35f);
    // Debris: sparse clicks, thinning out over the first second and a half.
    if (rng.uniform() < 0.004f * std::exp(-t / 0.5f)) crackle = rng.range(0.3f, 1.0f);
    crackle *= 0.992f;
    debris.run(crackle * rng.range(-1, 1), 3000.0f, 1.0f);
    float d = debris.band * 0.6f;
    s.left[i] = 1.6f * blastL.low * env + 0.9f * boom + d;
    s.right[i] = 1.6f * blastR.low * env + 0.9f * boom - d * 0.7f;
  }
  return toPcm(s, 0.9f);
}

}  // namespace

void generateSounds(const std::string& dataDir) {
  writeWav(dataDir + "/Sounds/Shot.wav", cannonShot());
  writeWav(dataDir + "/Sounds/Explosion.wav", explosion());
}

}  // namespace AssetGen
