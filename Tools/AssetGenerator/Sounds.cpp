// The effects: a cannon shot (Shot.wav, played when a tank fires), an
// explosion (Explosion.wav, played when a tank blows up) and a bugle's
// falling call (Desertion.wav, played when a tank deserts).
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

// A bugle sounding retreat: three falling notes (G4, E4, then a long C4
// with a slow vibrato), a brassy sawtooth whose brightness follows each
// note's swell, with a breath of noise at each attack. Unlike the shots and
// explosions it is tonal, so that a desertion is heard over the fight.
std::vector<int16_t> desertionCall() {
  struct Note {
    float start, length, frequency;
  };
  const Note notes[] = {{0.0f, 0.2f, 392.0f}, {0.22f, 0.2f, 329.63f}, {0.44f, 0.75f, 261.63f}};
  Stereo s(1.35f);
  Rng rng(23);
  for (const Note& note : notes) {
    SVF tone, breath;
    float phase = 0;
    const size_t first = size_t(note.start * SAMPLE_RATE);
    const size_t count = size_t((note.length + 0.12f) * SAMPLE_RATE);
    for (size_t k = 0; k < count && first + k < s.frames(); ++k) {
      const float t = k / SAMPLE_RATE;
      // Swell in 25 ms, hold, fall away after the note's length.
      float env = 1.0f - std::exp(-t / 0.025f);
      if (t > note.length) env *= std::exp(-(t - note.length) / 0.04f);
      const float vibrato = 1.0f + 0.006f * std::sin(TWO_PI * 5.5f * t) * std::fmin(1.0f, t / 0.3f);
      const float dt = note.frequency * vibrato / SAMPLE_RATE;
      phase += dt;
      if (phase >= 1.0f) phase -= 1.0f;
      const float saw = 2.0f * phase - 1.0f - polyBlep(phase, dt);
      tone.run(saw, note.frequency * (1.5f + 4.0f * env), 0.6f);
      breath.run(rng.range(-1, 1), 2500.0f, 0.8f);
      const float attack = std::exp(-t / 0.03f) * 0.15f;
      const float v = env * tone.low + attack * breath.band;
      s.add(first + k, v, 0.0f);
    }
  }
  return toPcm(s, 0.8f);
}

}  // namespace

void generateSounds(const std::string& dataDir) {
  writeWav(dataDir + "/Sounds/Shot.wav", cannonShot());
  writeWav(dataDir + "/Sounds/Explosion.wav", explosion());
  writeWav(dataDir + "/Sounds/Desertion.wav", desertionCall());
}

}  // namespace AssetGen
