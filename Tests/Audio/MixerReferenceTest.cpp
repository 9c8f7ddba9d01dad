// The mixer against the plain reference mixer that works one output sample
// at a time (Support/ReferenceMixer.h): the two must give the same floats,
// bit for bit, for the same plays at the same moments.

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AudioTestSupport.h"
#include "Support/ReferenceMixer.h"

using namespace Tesk;
using namespace AudioTest;

namespace {

std::vector<int16_t> noise(int frames, uint32_t seed, int amplitude) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) {
    seed = seed * 1664525 + 1013904223;
    v.push_back((int16_t)((int)(seed >> 16) % (2 * amplitude + 1) - amplitude));
  }
  return v;
}

std::vector<int16_t> tone(double frequency, int frames, double amplitude) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) v.push_back((int16_t)std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / 44100)));
  return v;
}

// What happens before one call of mix: sounds started (index into the sound
// list, pitch), streams started, and the number of samples then mixed.
struct Turn {
  std::vector<std::pair<int, float>> plays;
  std::vector<int> streamPlays;
  int samples;
};

// The new mixer's output for a list of turns.
std::vector<float> mixTurns(const std::vector<Turn>& turns, std::vector<std::unique_ptr<Sound>>& sounds,
                            std::vector<std::unique_ptr<SoundStream>>& streams) {
  Mixer::init();
  std::vector<float> out;
  for (const Turn& turn : turns) {
    for (auto& p : turn.plays) Mixer::play(sounds[p.first].get(), p.second);
    for (int s : turn.streamPlays) Mixer::play(streams[s].get());
    int left = turn.samples;
    while (left > 0) {
      // As the output thread asks: never more than the ring holds.
      int now = left < 16384 ? left : 16384;
      SoundOutput::ring.reset();
      Mixer::mix(now);
      for (int i = 0; i < now; ++i) out.push_back(SoundOutput::ring.take());
      left -= now;
    }
  }
  return out;
}

std::vector<float> referenceTurns(const std::vector<Turn>& turns, std::vector<std::unique_ptr<Sound>>& sounds,
                                  std::vector<std::unique_ptr<SoundStream>>& streams) {
  ReferenceMixer mixer;
  std::vector<float> out;
  for (const Turn& turn : turns) {
    for (auto& p : turn.plays) mixer.play(sounds[p.first].get(), p.second);
    for (int s : turn.streamPlays) mixer.play(streams[s].get());
    mixer.mix(turn.samples, out);
  }
  return out;
}

struct PathCase {
  const char* name;
  Mixer::MixPath path;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Each way the mixer can take, forced on its own: the widest the processor
// has (as the game runs), and each narrower one alone, so that every way
// mixes whole blocks, not only what a wider one left over.
class MixerReference : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    if (!Mixer::forceMixPath(GetParam().path)) GTEST_SKIP() << "this processor cannot mix " << GetParam().name;
  }
  void TearDown() override { Mixer::forceMixPath(Mixer::MixPath::Widest); }
};

// Sixteen sounds of every kind at pitches from 0.5 to 2 (more than fit at
// once, so that some plays are ignored and freed channels are taken again),
// three streams (stereo looping, stereo at 22050 Hz ending in the middle of
// a block, mono), the clamp at both ends, mix calls of every size from one
// frame to more than a block, and sounds long enough to cross several powers
// of two in their positions.
TEST_P(MixerReference, BlocksGiveTheSameSamplesAsThePerSampleMixer) {
  TempDir dir;
  std::string mono = encodeOgg(dir, "mono", tone(330, 30000, 0.4), 1, 44100);
  std::vector<int16_t> twoChannels;
  std::vector<int16_t> a = tone(440, 7001, 0.5), b = tone(660, 7001, 0.3);
  for (size_t i = 0; i < a.size(); ++i) {
    twoChannels.push_back(a[i]);
    twoChannels.push_back(b[i]);
  }
  std::string stereo44 = encodeOgg(dir, "stereo44", twoChannels, 2, 44100);
  std::string stereo22 = encodeOgg(dir, "stereo22", twoChannels, 2, 22050);
  ASSERT_FALSE(mono.empty() || stereo44.empty() || stereo22.empty());

  std::vector<std::unique_ptr<Sound>> sounds;
  // Every 16-bit value once, on the left rising and on the right falling.
  std::vector<int16_t> every, everyBackwards;
  for (int v = -32768; v < 32768; ++v) every.push_back((int16_t)v);
  everyBackwards.assign(every.rbegin(), every.rend());
  sounds.push_back(soundOf(every, everyBackwards, 1.0f));
  sounds.push_back(soundOf(tone(220, 88200, 0.6), tone(221, 88200, 0.6), 0.3f));
  sounds.push_back(soundOf(noise(44100, 1, 20000), noise(44100, 2, 20000), 0.8f));
  sounds.push_back(soundOf(noise(1000, 3, 32767), noise(1000, 4, 32767), 1.0f));
  sounds.push_back(soundOf(std::vector<int16_t>(5000, 32767), std::vector<int16_t>(5000, -32767), 1.0f));
  sounds.push_back(soundOf(std::vector<int16_t>(12, 16384), std::vector<int16_t>(12, -16384), 1.0f));
  sounds.push_back(soundOf({32767}, {32767}, 1.0f));
  sounds.push_back(soundOf({}, {}, 1.0f));
  sounds.push_back(soundOf(noise(3000, 5, 30000), noise(3000, 6, 30000), 0.55f));
  sounds.push_back(soundOf(tone(110, 20000, 0.9), tone(110, 20000, -0.9), 0.7f));

  std::vector<Turn> turns = {
      {{{0, 1.0f}, {1, 0.5f}, {2, 1.37f}}, {0}, 2},
      {{{3, 2.0f}, {4, 1.0f}, {4, 1.0f}}, {1}, 512},
      {{{5, 1.0f}, {6, 1.0f}, {7, 1.0f}, {8, 0.51f}, {9, 1.99f}}, {2}, 11024},
      {{{1, 1.23f}, {2, 0.77f}, {3, 1.5f}, {8, 0.93f}, {9, 0.5f}, {4, 2.0f}}, {}, 2},
      {{{0, 1.5f}, {2, 1.01f}, {3, 0.62f}, {8, 1.44f}, {9, 1.11f}, {1, 1.87f}, {2, 0.5f}}, {1}, 8820},
      {{}, {}, 510},
      {{{3, 0.5f}, {4, 1.3f}, {8, 2.0f}}, {0}, 88200},
      {{{0, 0.75f}}, {}, 1026},
      {{}, {}, 44100},
      // Pitches halfway between two floats of the positions' spacing from
      // 1024, 16384 and 32768 frames on, where adding the pitch rounds up
      // and down by turns.
      {{{0, 1.00006103515625f}, {2, 1.0009765625f}, {1, 1.001953125f}}, {}, 180000},
      // Pitches far above the game's: sixteen frames spanning nearly all of
      // 64 samples, a little more, and far more.
      {{{1, 3.9f}, {9, 4.2f}, {2, 37.5f}}, {}, 20000},
  };

  std::vector<std::unique_ptr<SoundStream>> streams;
  std::vector<std::unique_ptr<SoundStream>> references;
  const std::pair<std::string, bool> streamFiles[] = {{stereo44, true}, {stereo22, false}, {mono, false}};
  for (const auto& f : streamFiles) {
    streams.emplace_back(new SoundStream(f.first.c_str(), f.second));
    references.emplace_back(new SoundStream(f.first.c_str(), f.second));
  }
  streams[2]->setVolume(0.6f);
  references[2]->setVolume(0.6f);

  std::vector<float> expected = referenceTurns(turns, sounds, references);
  std::vector<float> mixed = mixTurns(turns, sounds, streams);
  ASSERT_EQ(mixed.size(), expected.size());
  size_t clampedHigh = 0, clampedLow = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    uint32_t e, m;
    memcpy(&e, &expected[i], 4);
    memcpy(&m, &mixed[i], 4);
    ASSERT_EQ(m, e) << "sample " << i << ": " << mixed[i] << " instead of " << expected[i];
    clampedHigh += expected[i] == 1.0f;
    clampedLow += expected[i] == -1.0f;
  }
  // The case did reach the clamp at both ends.
  EXPECT_GT(clampedHigh, 100u);
  EXPECT_GT(clampedLow, 100u);
}

INSTANTIATE_TEST_SUITE_P(Paths, MixerReference,
                         ::testing::Values(PathCase{"Widest", Mixer::MixPath::Widest},
                                           PathCase{"OneFrame", Mixer::MixPath::OneFrame},
                                           PathCase{"FourFrames", Mixer::MixPath::FourFrames},
                                           PathCase{"EightFrames", Mixer::MixPath::EightFrames},
                                           PathCase{"SixteenFrames", Mixer::MixPath::SixteenFrames}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
