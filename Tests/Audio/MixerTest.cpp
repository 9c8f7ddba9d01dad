#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"

using namespace Tesk;
using namespace AudioTest;

namespace {

std::vector<int16_t> constant(int frames, int16_t value) { return std::vector<int16_t>(frames, value); }

std::vector<int16_t> ramp(int frames, int step) {
  std::vector<int16_t> v;
  for (int i = 0; i < frames; ++i) v.push_back((int16_t)(i * step));
  return v;
}

// Mixes frames output frames from a fresh ring; returns the samples.
std::vector<float> mixFrames(int frames) {
  SoundOutput::ring.reset();
  std::vector<float> out;
  while (frames > 0) {
    int now = frames < 8192 ? frames : 8192;
    Mixer::mix(now * 2);
    for (int i = 0; i < now * 2; ++i) out.push_back(SoundOutput::ring.take());
    frames -= now;
  }
  return out;
}

int busySoundChannels() {
  int busy = 0;
  for (int c = 0; c < Mixer::CHANNEL_COUNT; ++c) busy += Mixer::soundChannels[c].sound != nullptr;
  return busy;
}

struct Voice {
  std::vector<int16_t> left, right;
  float volume;
  float pitch;
  bool looping = false;
};

struct ExpectedFrame {
  int frame;
  float left, right;
};

struct MixCase {
  const char* name;
  std::vector<Voice> voices;
  int frames;  // output frames mixed
  std::vector<ExpectedFrame> expected;
  int busyAfter;  // sound channels still playing afterwards
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class MixerArithmetic : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixerArithmetic, MixesAsExpected) {
  const MixCase& c = GetParam();
  Mixer::init();
  std::vector<std::unique_ptr<Sound>> sounds;
  for (const Voice& v : c.voices) {
    sounds.push_back(soundOf(v.left, v.right, v.volume));
    Mixer::play(sounds.back().get(), v.pitch, v.looping);
  }
  std::vector<float> out = mixFrames(c.frames);
  for (const ExpectedFrame& e : c.expected) {
    EXPECT_NEAR(out[e.frame * 2], e.left, 1e-5) << "left of frame " << e.frame;
    EXPECT_NEAR(out[e.frame * 2 + 1], e.right, 1e-5) << "right of frame " << e.frame;
  }
  EXPECT_EQ(busySoundChannels(), c.busyAfter);
}

const float FULL = 1.0f;
const float STEP = 1000 / 32767.0f;
const float STEP300 = 300 / 32767.0f;

INSTANTIATE_TEST_SUITE_P(
    Table, MixerArithmetic,
    ::testing::Values(
        // Two full-scale sounds clamp to 1; a third at -0.5 brings it down
        // from 1, not from 2.
        MixCase{"ClampAfterEveryChannel",
                {{constant(100, 32767), constant(100, 32767), 1, 1},
                 {constant(100, 32767), constant(100, 32767), 1, 1},
                 {constant(100, -32767), constant(100, -32767), 0.5f, 1}},
                4,
                {{0, 0.5f, 0.5f}, {3, 0.5f, 0.5f}},
                3},
        MixCase{"ClampBelowMinusOne",
                {{constant(100, -32767), constant(100, 32767), 1, 1},
                 {constant(100, -32767), constant(100, 32767), 1, 1}},
                2,
                {{0, -FULL, FULL}},
                2},
        MixCase{"VolumeScales",
                {{constant(100, 32767), constant(100, -32767), 0.25f, 1}},
                1,
                {{0, 0.25f, -0.25f}},
                1},
        // A 1000-frame sound stops 12 frames before its end: still playing
        // after 987 output frames, freed after 988.
        MixCase{"ThousandFramesStillPlayingAfter987", {{ramp(1000, 1), ramp(1000, 1), 1, 1}}, 987, {}, 1},
        MixCase{"ThousandFramesFreedAfter988",
                {{ramp(1000, 1), ramp(1000, 1), 1, 1}},
                990,
                {{987, 987 / 32767.0f, 987 / 32767.0f}, {988, 0, 0}, {989, 0, 0}},
                0},
        // Pitch 0.5: positions 0, 0.5, 1, 1.5; left and right of one frame
        // at the same position.
        MixCase{"HalfPitchInterpolates",
                {{ramp(100, 1000), ramp(100, -1000), 1, 0.5f}},
                4,
                {{0, 0, 0}, {1, 0.5f * STEP, -0.5f * STEP}, {2, STEP, -STEP}, {3, 1.5f * STEP, -1.5f * STEP}},
                1},
        MixCase{"DoublePitchSkips",
                {{ramp(100, 1000), ramp(100, -1000), 1, 2}},
                3,
                {{0, 0, 0}, {1, 2 * STEP, -2 * STEP}, {2, 4 * STEP, -4 * STEP}},
                1},
        // Sounds too short to play: nothing outside their samples is read.
        // An empty sound and a one-frame sound end at once and add nothing;
        // twelve frames give one left sample, then the channel is free.
        MixCase{"EmptySoundEndsAtOnce", {{{}, {}, 1, 1}}, 2, {{0, 0, 0}, {1, 0, 0}}, 0},
        MixCase{"OneFrameSoundEndsAtOnce", {{{32767}, {32767}, 1, 1}}, 2, {{0, 0, 0}, {1, 0, 0}}, 0},
        MixCase{"TwelveFramesGiveOneSample",
                {{constant(12, 16384), constant(12, 16384), 1, 1}},
                2,
                {{0, 16384 / 32767.0f, 0}, {1, 0, 0}},
                0},
        // A negative pitch would walk in front of the first sample: the
        // channel is freed instead.
        MixCase{"NegativePitchStopsAtTheStart", {{ramp(100, 1000), ramp(100, 1000), 1, -1}}, 3, {{2, 0, 0}}, 0},
        // A looping sound plays every one of its frames, the last one too,
        // and goes on with the first in the next output frame: no gap.
        MixCase{"LoopPlaysEveryFrameThenTheFirst",
                {{ramp(100, 300), ramp(100, -300), 1, 1, true}},
                250,
                {{0, 0, 0}, {88, 88 * STEP300, -88 * STEP300}, {99, 99 * STEP300, -99 * STEP300}, {100, 0, 0},
                 {101, STEP300, -STEP300}, {199, 99 * STEP300, -99 * STEP300}, {200, 0, 0}, {249, 49 * STEP300, -49 * STEP300}},
                1},
        // At half pitch the frame between the last and the first is
        // interpolated across the seam.
        MixCase{"LoopInterpolatesAcrossTheSeam",
                {{ramp(100, 300), ramp(100, -300), 1, 0.5f, true}},
                202,
                {{198, 99 * STEP300, -99 * STEP300}, {199, 49.5f * STEP300, -49.5f * STEP300}, {200, 0, 0}, {201, 0.5f * STEP300, -0.5f * STEP300}},
                1},
        MixCase{"LoopOfThreeFramesRepeats",
                {{{100, 200, 300}, {-100, -200, -300}, 1, 1, true}},
                7,
                {{2, 300 / 32767.0f, -300 / 32767.0f}, {3, 100 / 32767.0f, -100 / 32767.0f},
                 {6, 100 / 32767.0f, -100 / 32767.0f}},
                1},
        MixCase{"EmptyLoopEndsAtOnce", {{{}, {}, 1, 1, true}}, 2, {{0, 0, 0}}, 0},
        // Beside a sound played once, which still ends 12 frames early.
        MixCase{"LoopBesideASoundPlayedOnce",
                {{constant(50, 8192), constant(50, 8192), 1, 1, true}, {constant(50, 8192), constant(50, 8192), 1, 1}},
                120,
                {{37, 2 * 8192 / 32767.0f, 2 * 8192 / 32767.0f}, {38, 8192 / 32767.0f, 8192 / 32767.0f},
                 {119, 8192 / 32767.0f, 8192 / 32767.0f}},
                1}),
    [](const ::testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

TEST(Mixer, SeventeenthPlayIsIgnored) {
  Mixer::init();
  std::vector<std::unique_ptr<Sound>> sounds;
  for (int i = 0; i < 17; ++i) {
    sounds.push_back(soundOf(constant(100, 100), constant(100, 100)));
    Mixer::play(sounds.back().get(), 1);
  }
  for (int c = 0; c < 16; ++c) EXPECT_EQ(Mixer::soundChannels[c].sound, sounds[c].get());
  for (int c = 0; c < 16; ++c) EXPECT_NE(Mixer::soundChannels[c].sound, sounds[16].get());
  // Once a channel is free again, the lowest free channel takes the next.
  Mixer::stop(sounds[3].get());
  Mixer::play(sounds[16].get(), 1);
  EXPECT_EQ(Mixer::soundChannels[3].sound, sounds[16].get());
}

TEST(Mixer, OneSoundPlaysInSeveralChannelsAndStopFreesTheFirst) {
  Mixer::init();
  std::unique_ptr<Sound> sound = soundOf(constant(100, 8192), constant(100, 8192));
  Mixer::play(sound.get(), 1);
  Mixer::play(sound.get(), 1);
  std::vector<float> out = mixFrames(1);
  EXPECT_NEAR(out[0], 2 * 8192 / 32767.0f, 1e-6);
  Mixer::stop(sound.get());
  EXPECT_EQ(Mixer::soundChannels[0].sound, nullptr);
  EXPECT_EQ(Mixer::soundChannels[1].sound, sound.get());
}

// What a sound's owner calls before deleting it: no channel keeps it, however
// many played it at once.
TEST(Mixer, StopAllFreesEveryChannelPlayingTheSound) {
  Mixer::init();
  std::unique_ptr<Sound> sound = soundOf(constant(100, 8192), constant(100, 8192));
  std::unique_ptr<Sound> other = soundOf(constant(100, 4096), constant(100, 4096));
  Mixer::play(sound.get(), 1);
  Mixer::play(other.get(), 1);
  Mixer::play(sound.get(), 1.5f);
  Mixer::play(sound.get(), 0.5f);
  Mixer::stopAll(sound.get());
  for (int c = 0; c < Mixer::CHANNEL_COUNT; ++c) EXPECT_NE(Mixer::soundChannels[c].sound, sound.get()) << c;
  EXPECT_EQ(Mixer::soundChannels[1].sound, other.get());
  std::vector<float> out = mixFrames(1);
  EXPECT_NEAR(out[0], 4096 / 32767.0f, 1e-6);
}

TEST(Mixer, StopEndsALoop) {
  Mixer::init();
  std::unique_ptr<Sound> sound = soundOf(constant(10, 8192), constant(10, 8192));
  Mixer::play(sound.get(), 1, true);
  mixFrames(1000);
  EXPECT_EQ(Mixer::soundChannels[0].sound, sound.get());
  Mixer::stop(sound.get());
  EXPECT_EQ(mixFrames(1), (std::vector<float>{0, 0}));
}

// A sound plays at the volume it had when it started: the game sets the
// volume of a shared sound again before every play, while earlier plays of
// it still sound.
TEST(Mixer, EachPlayKeepsTheVolumeItStartedWith) {
  Mixer::init();
  std::unique_ptr<Sound> sound = soundOf(constant(100, 32767), constant(100, -32767));
  sound->setVolume(0.25f);
  Mixer::play(sound.get(), 1);
  sound->setVolume(0.5f);
  EXPECT_EQ(mixFrames(1), (std::vector<float>{0.25f, -0.25f}));
  Mixer::play(sound.get(), 1);
  EXPECT_EQ(mixFrames(1), (std::vector<float>{0.75f, -0.75f}));
}

TEST(Mixer, InitInstallsMixAsTheSampleProducer) {
  SoundOutput::sampleProducer = nullptr;
  Mixer::init();
  EXPECT_EQ(SoundOutput::sampleProducer, &Mixer::mix);
}

// Two stereo Ogg streams of a sine; b is moved while it plays.
TEST(Mixer, PlayingAPlayingStreamMovesItWithoutResettingIt) {
  TempDir dir;
  std::string ogg = encodeOgg(dir, "tone", sine(440, 44100, 4410, 2, 0.5), 2, 44100);
  ASSERT_FALSE(ogg.empty());
  SoundStream a(ogg.c_str(), false), b(ogg.c_str(), false), reference(ogg.c_str(), false);
  Mixer::init();
  Mixer::play(&a);
  Mixer::play(&b);
  EXPECT_EQ(Mixer::streamChannels[0].stream, &a);
  EXPECT_EQ(Mixer::streamChannels[1].stream, &b);
  Mixer::stop(&a);
  mixFrames(50);
  for (int i = 0; i < 100; ++i) reference.nextSample();

  Mixer::play(&b);
  EXPECT_EQ(Mixer::streamChannels[0].stream, &b);
  EXPECT_EQ(Mixer::streamChannels[1].stream, nullptr);
  // It goes on where it was: the next frames are the reference's next.
  std::vector<float> out = mixFrames(20);
  for (int i = 0; i < 40; ++i) ASSERT_FLOAT_EQ(out[i], reference.nextSample()) << "sample " << i;
}

TEST(Mixer, EndedStreamIsFreedAndVolumeApplies) {
  TempDir dir;
  std::string ogg = encodeOgg(dir, "short", sine(440, 44100, 300, 2, 0.5), 2, 44100);
  ASSERT_FALSE(ogg.empty());
  SoundStream stream(ogg.c_str(), false), reference(ogg.c_str(), false);
  stream.setVolume(0.5f);
  Mixer::init();
  Mixer::play(&stream);
  std::vector<float> out = mixFrames(10);
  for (int i = 0; i < 20; ++i) ASSERT_FLOAT_EQ(out[i], 0.5f * reference.nextSample());
  mixFrames(400);
  EXPECT_TRUE(stream.ended());
  EXPECT_EQ(Mixer::streamChannels[0].stream, nullptr);
}

}  // namespace
