// "War Theme": a march in D minor for brass and drums, 32 bars at 116 beats
// per minute (a little over a minute), made to be played in a loop.
// Trumpets carry the tune, trombones answer on the off-beats, a tuba walks
// root and fifth, and a field drum, bass drum, cymbals and timpani keep the
// step. Everything is synthesized.
#include "Synth.h"

#include <array>

namespace AssetGen {

namespace {

const float BPM = 116.0f;
const float BEAT = 60.0f / BPM;
const float BAR = 4 * BEAT;
const int BARS = 32;

float midiFrequency(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// A brass voice: two slightly detuned band-limited saws through a low-pass
// filter that opens with the envelope, a small upward scoop at the start and
// a late vibrato.
void brass(Stereo& out, float start, float length, float note, float velocity, float pan, float brightness) {
  const float f0 = midiFrequency(note);
  const float attack = 0.035f, release = 0.12f;
  size_t first = size_t(start * SAMPLE_RATE);
  size_t count = size_t((length + release) * SAMPLE_RATE);
  float phaseA = 0, phaseB = 0.37f;
  SVF filter;
  for (size_t k = 0; k < count; ++k) {
    float t = k / SAMPLE_RATE;
    float env = t < attack ? t / attack : (t < length ? 1.0f - 0.25f * smoothstep(attack, attack + 0.3f, t) : 0.75f * std::exp(-(t - length) / 0.04f));
    float vibrato = 1.0f + 0.004f * smoothstep(0.25f, 0.6f, t) * std::sin(TWO_PI * 5.2f * t);
    float scoop = 1.0f - 0.03f * std::exp(-t / 0.025f);
    float f = f0 * vibrato * scoop;
    float dtA = f / SAMPLE_RATE, dtB = f * 1.003f / SAMPLE_RATE;
    float saw = (2.0f * phaseA - 1.0f - polyBlep(phaseA, dtA)) + (2.0f * phaseB - 1.0f - polyBlep(phaseB, dtB));
    phaseA += dtA;
    phaseB += dtB;
    if (phaseA >= 1) phaseA -= 1;
    if (phaseB >= 1) phaseB -= 1;
    float cutoff = f0 * (1.2f + brightness * 5.0f * env * env) + 150.0f;
    filter.run(saw, cutoff, 1.1f);
    out.add(first + k, filter.low * env * velocity * 0.3f, pan);
  }
}

void snare(Stereo& out, float start, float velocity, Rng& rng) {
  size_t first = size_t(start * SAMPLE_RATE);
  SVF filter;
  for (size_t k = 0; k < size_t(0.25f * SAMPLE_RATE); ++k) {
    float t = k / SAMPLE_RATE;
    filter.run(rng.range(-1, 1), 3200.0f, 0.9f);
    float rattle = filter.band * std::exp(-t / 0.07f);
    float body = (std::sin(TWO_PI * 190.0f * t) + 0.5f * std::sin(TWO_PI * 330.0f * t)) * std::exp(-t / 0.035f);
    out.add(first + k, (0.9f * rattle + 0.45f * body) * velocity * 0.5f, 0.15f);
  }
}

void bassDrum(Stereo& out, float start, float velocity) {
  size_t first = size_t(start * SAMPLE_RATE);
  for (size_t k = 0; k < size_t(0.5f * SAMPLE_RATE); ++k) {
    float t = k / SAMPLE_RATE;
    float phase = TWO_PI * (48.0f * t + 70.0f * 0.035f * (1.0f - std::exp(-t / 0.035f)));
    out.add(first + k, std::sin(phase) * std::exp(-t / 0.22f) * velocity * 0.45f, 0.0f);
  }
}

void cymbal(Stereo& out, float start, float velocity, Rng& rng) {
  size_t first = size_t(start * SAMPLE_RATE);
  SVF l, r;
  for (size_t k = 0; k < size_t(2.5f * SAMPLE_RATE); ++k) {
    float t = k / SAMPLE_RATE;
    l.run(rng.range(-1, 1), 7000.0f, 0.6f);
    r.run(rng.range(-1, 1), 7000.0f, 0.6f);
    float env = std::exp(-t / 0.8f) * velocity * 0.22f;
    out.add(first + k, l.high * env, -0.6f);
    out.add(first + k, r.high * env, 0.6f);
  }
}

void timpani(Stereo& out, float start, float note, float velocity) {
  size_t first = size_t(start * SAMPLE_RATE);
  float f = midiFrequency(note);
  for (size_t k = 0; k < size_t(1.6f * SAMPLE_RATE); ++k) {
    float t = k / SAMPLE_RATE;
    float v = std::sin(TWO_PI * f * t) + 0.4f * std::sin(TWO_PI * f * 1.51f * t) * std::exp(-t / 0.2f);
    out.add(first + k, v * std::exp(-t / 0.7f) * (1.0f - std::exp(-t / 0.003f)) * velocity * 0.5f, -0.3f);
  }
}

struct Note {
  float pitch;  // MIDI note number, 0 for a rest
  float beats;
};

// Plays a line of notes from the start of bar `bar`.
void line(Stereo& out, int bar, const std::vector<Note>& notes, float transpose, float velocity, float pan,
          float brightness) {
  float t = bar * BAR;
  for (const Note& n : notes) {
    if (n.pitch > 0) brass(out, t, n.beats * BEAT * 0.92f, n.pitch + transpose, velocity, pan, brightness);
    t += n.beats * BEAT;
  }
}

// Chords, one per bar: root (MIDI) and whether it is minor.
struct Chord {
  int root;
  bool minor;
};

// Three chord tones between F3 and F4 for the trombones.
std::array<int, 3> voicing(Chord c) {
  int tones[3] = {c.root, c.root + (c.minor ? 3 : 4), c.root + 7};
  std::array<int, 3> out;
  for (int i = 0; i < 3; ++i) {
    int n = tones[i];
    while (n < 53) n += 12;
    while (n > 65) n -= 12;
    out[i] = n;
  }
  return out;
}

// The score: the chords of each section, one per bar, and the tunes.
const Chord Dm{62, true}, Bb{58, false}, F{65, false}, Gm{55, true}, A{57, false}, C{60, false};
const std::vector<Chord> themeA = {Dm, Dm, Bb, F, Gm, Dm, A, Dm};
const std::vector<Chord> themeB = {F, C, Dm, A, Bb, F, Gm, Dm};
const std::vector<Chord> bridge = {Dm, Bb, Gm, A};

const std::vector<std::vector<Note>> melodyA = {
    {{62, .75f}, {62, .25f}, {69, 1}, {69, .75f}, {67, .25f}, {65, .5f}, {67, .5f}},
    {{69, 1.5f}, {65, .5f}, {62, 2}},
    {{70, .75f}, {70, .25f}, {70, 1}, {69, .75f}, {67, .25f}, {65, 1}},
    {{69, 3}, {0, 1}},
    {{67, .75f}, {67, .25f}, {70, 1}, {74, 1.5f}, {72, .5f}},
    {{74, .75f}, {72, .25f}, {70, .5f}, {69, .5f}, {65, 1}, {62, 1}},
    {{61, .75f}, {64, .25f}, {69, 1}, {67, .75f}, {64, .25f}, {61, 1}},
    {{62, 3}, {0, 1}}};
const std::vector<std::vector<Note>> melodyB = {
    {{72, 1}, {69, .5f}, {72, .5f}, {77, 2}},
    {{76, .75f}, {74, .25f}, {72, 1}, {67, 2}},
    {{74, 1}, {69, .5f}, {74, .5f}, {77, 1.5f}, {76, .5f}},
    {{76, 3}, {0, 1}},
    {{74, .75f}, {74, .25f}, {77, 1}, {74, .75f}, {70, .25f}, {74, 1}},
    {{72, 1.5f}, {69, .5f}, {65, 2}},
    {{67, 1}, {70, 1}, {69, 1}, {73, 1}},
    {{74, 3}, {0, 1}}};
const std::vector<std::vector<Note>> melodyBridge = {
    {{62, .5f}, {62, .25f}, {62, .25f}, {65, .5f}, {69, .5f}, {74, 2}},
    {{70, .5f}, {70, .25f}, {70, .25f}, {74, .5f}, {77, .5f}, {74, 2}},
    {{67, .5f}, {67, .25f}, {67, .25f}, {70, .5f}, {74, .5f}, {79, 2}},
    {{76, 1}, {73, 1}, {69, 1}, {76, 1}}};

// Accompaniment of one bar: tuba on 1 and 3, trombone chords on 2 and 4.
void accompany(Stereo& mix, int bar, Chord c, float velocity) {
  float t = bar * BAR;
  int root = c.root - 24;
  while (root < 36) root += 12;
  brass(mix, t, BEAT * 0.7f, float(root), velocity, -0.1f, 0.3f);
  brass(mix, t + 2 * BEAT, BEAT * 0.7f, float(root + 7 > 47 ? root - 5 : root + 7), velocity, -0.1f, 0.3f);
  for (int beat : {1, 3})
    for (int n : voicing(c)) brass(mix, t + beat * BEAT, BEAT * 0.45f, float(n), velocity * 0.45f, -0.45f, 0.5f);
}

// Field drum: a march cadence on sixteenths, with a roll into every
// fourth bar; bass drum on 1 and 3.
void drums(Stereo& mix, Rng& rng, int bar, float velocity, bool roll) {
  float t = bar * BAR;
  const float cadence[16] = {1, 0, 0, .5f, .8f, 0, .5f, 0, 1, 0, 0, .5f, .7f, .5f, .6f, .5f};
  for (int s = 0; s < 16; ++s) {
    if (roll && s >= 12) continue;
    if (cadence[s] > 0) snare(mix, t + s * BEAT / 4, cadence[s] * velocity, rng);
  }
  if (roll)
    for (int s = 0; s < 8; ++s) snare(mix, t + 3 * BEAT + s * BEAT / 8, (0.4f + 0.08f * s) * velocity, rng);
  bassDrum(mix, t, velocity);
  bassDrum(mix, t + 2 * BEAT, velocity * 0.8f);
}

// The sections in the order they are played. Each draws its noise from the
// one generator in turn, so the order of the calls fixes the output.

// Bars 0-1: a drum roll swelling over timpani.
void introRoll(Stereo& mix, Rng& rng) {
  for (int s = 0; s < 64; ++s) snare(mix, s * BEAT / 8, 0.15f + 0.75f * s / 64.0f, rng);
  timpani(mix, 0, 38, 0.9f);
  timpani(mix, BAR, 45, 0.9f);
  timpani(mix, BAR + 2 * BEAT, 38, 1.0f);
}

// Bars 2-9: the theme on trumpets.
void theme(Stereo& mix, Rng& rng) {
  cymbal(mix, 2 * BAR, 0.9f, rng);
  for (int b = 0; b < 8; ++b) {
    line(mix, 2 + b, melodyA[b], 0, 0.95f, 0.25f, 1.0f);
    accompany(mix, 2 + b, themeA[b], 0.8f);
    drums(mix, rng, 2 + b, 0.85f, b % 4 == 3);
  }
}

// Bars 10-17: the answer in F major, horns a sixth below the trumpets.
void answer(Stereo& mix, Rng& rng) {
  cymbal(mix, 10 * BAR, 0.8f, rng);
  for (int b = 0; b < 8; ++b) {
    line(mix, 10 + b, melodyB[b], 0, 0.9f, 0.25f, 1.0f);
    line(mix, 10 + b, melodyB[b], -9, 0.5f, -0.25f, 0.6f);
    accompany(mix, 10 + b, themeB[b], 0.8f);
    drums(mix, rng, 10 + b, 0.8f, b % 4 == 3);
  }
}

// Bars 18-25: the theme again, full band, doubled an octave down.
void reprise(Stereo& mix, Rng& rng) {
  cymbal(mix, 18 * BAR, 1.0f, rng);
  for (int b = 0; b < 8; ++b) {
    line(mix, 18 + b, melodyA[b], 0, 1.0f, 0.25f, 1.2f);
    line(mix, 18 + b, melodyA[b], -12, 0.6f, -0.2f, 0.8f);
    accompany(mix, 18 + b, themeA[b], 0.9f);
    drums(mix, rng, 18 + b, 0.95f, b % 4 == 3);
    if (b % 2 == 0) timpani(mix, (18 + b) * BAR, 38, 0.5f);
  }
}

// Bars 26-29: fanfare calls over pounding timpani.
void fanfare(Stereo& mix, Rng& rng) {
  for (int b = 0; b < 4; ++b) {
    line(mix, 26 + b, melodyBridge[b], 0, 1.0f, 0.25f, 1.3f);
    accompany(mix, 26 + b, bridge[b], 0.9f);
    drums(mix, rng, 26 + b, 1.0f, b == 3);
    for (int beat = 0; beat < 4; ++beat) timpani(mix, (26 + b) * BAR + beat * BEAT, beat % 2 ? 45 : 38, 0.6f);
  }
}

// Bars 30-31: the last call and the final chord.
void finale(Stereo& mix, Rng& rng) {
  cymbal(mix, 30 * BAR, 1.0f, rng);
  line(mix, 30, {{69, .75f}, {69, .25f}, {74, 3}}, 0, 1.0f, 0.25f, 1.3f);
  line(mix, 30, {{62, .75f}, {62, .25f}, {65, 3}}, 0, 0.7f, -0.3f, 1.0f);
  accompany(mix, 30, Dm, 0.9f);
  for (int s = 0; s < 32; ++s) snare(mix, 30 * BAR + s * BEAT / 8, 0.3f + 0.6f * s / 32.0f, rng);
  bassDrum(mix, 30 * BAR, 1.0f);
  for (int n : {38, 50, 57, 62, 65, 69, 74}) brass(mix, 31 * BAR, BEAT * 1.5f, float(n), 0.8f, 0.0f, 1.2f);
  bassDrum(mix, 31 * BAR, 1.0f);
  timpani(mix, 31 * BAR, 38, 1.0f);
  cymbal(mix, 31 * BAR, 1.0f, rng);
}

// A small hall: four damped combs and two all-passes per side, mixed in
// under the dry band.
void addHall(Stereo& mix) {
  Stereo wet(mix.frames() / SAMPLE_RATE);
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& in = side ? mix.right : mix.left;
    std::vector<float>& out = side ? wet.right : wet.left;
    const int spread = side ? 23 : 0;
    for (int delay : {1557, 1617, 1491, 1422}) {
      std::vector<float> buffer(delay + spread, 0.0f);
      size_t pos = 0;
      float damp = 0;
      for (size_t i = 0; i < in.size(); ++i) {
        float y = buffer[pos];
        damp = y * 0.6f + damp * 0.4f;
        buffer[pos] = in[i] + damp * 0.8f;
        pos = (pos + 1) % buffer.size();
        out[i] += y * 0.25f;
      }
    }
    for (int delay : {556, 225}) {
      std::vector<float> buffer(delay + spread, 0.0f);
      size_t pos = 0;
      for (size_t i = 0; i < out.size(); ++i) {
        float b = buffer[pos];
        float y = -out[i] + b;
        buffer[pos] = out[i] + b * 0.5f;
        pos = (pos + 1) % buffer.size();
        out[i] = y;
      }
    }
  }
  for (size_t i = 0; i < mix.frames(); ++i) {
    mix.left[i] += 0.22f * wet.left[i];
    mix.right[i] += 0.22f * wet.right[i];
  }
}

}  // namespace

void generateMusic(const std::string& dataDir) {
  const float tail = 3.0f;
  Stereo mix(BARS * BAR + tail);
  Rng rng(1914);
  introRoll(mix, rng);
  theme(mix, rng);
  answer(mix, rng);
  reprise(mix, rng);
  fanfare(mix, rng);
  finale(mix, rng);
  addHall(mix);
  // The game plays the march over and over. It is cut to exactly its 32
  // bars, and what rings on past the last bar (the hall of the final chord,
  // the cymbal) is laid over the opening drum roll, where it would sound
  // when the march starts again: the end flows into the start on the beat,
  // without a silence or a jump.
  const size_t loopFrames = size_t(std::lround(BARS * BAR * SAMPLE_RATE));
  for (size_t i = loopFrames; i < mix.frames(); ++i) {
    mix.left[i - loopFrames] += mix.left[i];
    mix.right[i - loopFrames] += mix.right[i];
  }
  mix.left.resize(loopFrames);
  mix.right.resize(loopFrames);
  writeWav(dataDir + "/Sounds/WarTheme.wav", toPcm(mix, 0.89f));
}

}  // namespace AssetGen
