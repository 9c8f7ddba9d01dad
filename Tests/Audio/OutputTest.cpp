#include <Tesk/Audio/SampleRing.h>
#include <Tesk/Audio/SoundOutput.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "AudioTestSupport.h"

using namespace Tesk;
using namespace AudioTest;

namespace {

struct ConversionCase {
  float value;
  int16_t sample;
};

TEST(SoundOutput, ConvertsFloatsTo16BitTruncatingTowardsZero) {
  const ConversionCase cases[] = {{1.0f, 32767},      {-1.0f, -32767}, {0.49999f, 16383}, {-0.49999f, -16383},
                                  {0.0f, 0},          {0.5f, 16383},   {-0.5f, -16383},   {1 / 32767.0f, 1},
                                  {0.9f / 32767, 0}, {-0.9f / 32767, 0}};
  for (const ConversionCase& c : cases) EXPECT_EQ(toSample16(c.value), c.sample) << c.value;
}

struct Blocks {
  std::vector<int> sizes;
  std::vector<int16_t> samples;
  long result = 0;  // what each write returns: 0 for the frame count
};

long recordBlock(const int16_t* frames, int frameCount, void* context) {
  Blocks* blocks = (Blocks*)context;
  blocks->sizes.push_back(frameCount);
  blocks->samples.insert(blocks->samples.end(), frames, frames + frameCount * 2);
  return blocks->result != 0 ? blocks->result : frameCount;
}

struct BlockCase {
  int frames;
  std::vector<int> blocks;
};

// The frames go out in blocks of at most 8192, the rest last.
TEST(SoundOutput, WritesBlocksOfAtMost8192Frames) {
  const BlockCase cases[] = {{10000, {8192, 1808}}, {8192, {8192}}, {5512, {5512}}, {16384, {8192, 8192}}, {12000, {8192, 3808}}, {0, {}}};
  static SampleRing ring;
  for (const BlockCase& c : cases) {
    ring.reset();
    for (int i = 0; i < c.frames; ++i) {
      ring.put((i % 100) / 100.0f);
      ring.put(-(i % 100) / 100.0f);
    }
    Blocks blocks;
    EXPECT_EQ(writeRingFrames(ring, c.frames, recordBlock, &blocks), c.frames);
    EXPECT_EQ(blocks.sizes, c.blocks) << c.frames << " frames";
    ASSERT_EQ((int)blocks.samples.size(), c.frames * 2);
    for (int i = 0; i < c.frames; ++i) {
      ASSERT_EQ(blocks.samples[2 * i], toSample16((i % 100) / 100.0f));
      ASSERT_EQ(blocks.samples[2 * i + 1], toSample16(-(i % 100) / 100.0f));
    }
  }
}

TEST(SoundOutput, FailedWritesEnterTheSum) {
  static SampleRing ring;
  ring.reset();
  Blocks blocks;
  blocks.result = -5;
  EXPECT_EQ(writeRingFrames(ring, 10000, recordBlock, &blocks), -10);
}

// With the read position at the last float, the frame takes its left sample
// from the end of the ring and its right sample from the start.
TEST(SoundOutput, FrameStraddlesTheEndOfTheRing) {
  static SampleRing ring;
  ring.reset();
  ring.writePosition = ring.byteSize - 4;
  ring.readPosition = ring.byteSize - 4;
  ring.put(0.25f);
  ring.put(-0.5f);
  EXPECT_EQ(ring.writePosition, 4);
  Blocks blocks;
  EXPECT_EQ(writeRingFrames(ring, 1, recordBlock, &blocks), 1);
  EXPECT_EQ(blocks.samples, (std::vector<int16_t>{8191, -16383}));
  EXPECT_EQ(ring.readPosition, 4);
}

// What the ALSA file plugin wrote, as 16-bit samples.
std::vector<int16_t> readCapture(const std::string& path) {
  Bytes bytes = readFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return samples;
}

struct Capture {
  HelperResult helper;
  std::vector<int16_t> samples;
};

// Runs a helper whose "default" ALSA device writes into a file.
Capture captureThroughAlsa(const std::string& helper, std::vector<std::string> environment) {
  TempDir dir;
  std::string raw = dir.file("capture.raw");
  std::string config = dir.file("asound.conf");
  std::string text = fileCaptureConfig(raw);
  writeFile(config, Bytes(text.begin(), text.end()));
  environment.push_back("ALSA_CONFIG_PATH=" + config);
  Capture capture;
  capture.helper = runHelper(helper, environment);
  capture.samples = readCapture(raw);
  return capture;
}

// Floats straight from the producer arrive as 16-bit samples, left before
// right, in the order produced; the same when the device's set-up was begun
// on a thread of its own before the start.
class SoundOutputStart : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Ways, SoundOutputStart, ::testing::Values("BRASTEL_AUDIO_PREPARE=0", "BRASTEL_AUDIO_PREPARE=1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "StartAlone" : "PreparedFirst");
                         });

TEST_P(SoundOutputStart, AlsaReceivesTheProducedSamples) {
  Capture c = captureThroughAlsa("pattern", {"BRASTEL_AUDIO_FRAMES=20000", GetParam()});
  ASSERT_EQ(c.helper.exitStatus, 0) << c.helper.err;
  EXPECT_EQ(c.helper.err, "");
  EXPECT_EQ(outputValue(c.helper.out, "rate"), 44100);
  long frames = (long)outputValue(c.helper.out, "frames");
  ASSERT_GE(frames, 20000);
  // Every frame the producer made was written, no more.
  ASSERT_EQ((long)c.samples.size(), frames * 2);
  const int16_t first[] = {32767, -32767, 16383, -16383, -32767, 32767};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.samples[i], first[i]) << "sample " << i;
  for (long f = 3; f < frames; ++f) {
    float left = (f % 1000) / 1000.0f;
    ASSERT_EQ(c.samples[2 * f], toSample16(left)) << "frame " << f;
    ASSERT_EQ(c.samples[2 * f + 1], toSample16(-left)) << "frame " << f;
  }
  // The device was asked for at most a buffer of 5512 frames at a time.
  EXPECT_EQ(outputValue(c.helper.out, "largest"), 5512);
}

// A sound played through the mixer reaches the device: full scale as
// +-32767, left before right, and nothing after the sound has stopped 12
// frames before its end.
TEST(SoundOutput, AlsaReceivesASoundPlayedThroughTheMixer) {
  TempDir dir;
  std::vector<int16_t> samples = {32767, -32767, -32767, 32767};
  for (int i = 2; i < 100; ++i) {
    samples.push_back((int16_t)(i * 300));
    samples.push_back((int16_t)(-i * 300));
  }
  std::string wav = dir.file("sound.wav");
  writeFile(wav, simpleWav(samples));
  Capture c = captureThroughAlsa("play", {"BRASTEL_AUDIO_SOUND=" + wav, "BRASTEL_AUDIO_FRAMES=6000"});
  ASSERT_EQ(c.helper.exitStatus, 0) << c.helper.err;
  ASSERT_GE(c.samples.size(), 2000u);
  EXPECT_EQ(c.samples[0], 32767);
  EXPECT_EQ(c.samples[1], -32767);
  EXPECT_EQ(c.samples[2], -32767);
  EXPECT_EQ(c.samples[3], 32767);
  for (int f = 2; f < 88; ++f) {
    ASSERT_NEAR(c.samples[2 * f], f * 300, 1) << "frame " << f;
    ASSERT_NEAR(c.samples[2 * f + 1], -f * 300, 1) << "frame " << f;
  }
  for (size_t i = 2 * 88; i < c.samples.size(); ++i) ASSERT_EQ(c.samples[i], 0) << "sample " << i;
}

// A failed set-up ends the process at the start, also when the set-up ran
// on its own thread: the message comes from the thread that starts.
TEST_P(SoundOutputStart, SetUpFailureEndsTheProcess) {
  TempDir dir;
  std::string config = dir.file("asound.conf");
  writeFile(config, Bytes{'\n'});
  HelperResult r = runHelper("pattern", {"ALSA_CONFIG_PATH=" + config, GetParam()});
  EXPECT_EQ(r.exitStatus, 1);
  // ALSA's own diagnostics may come first; the last line is ours.
  size_t at = r.err.rfind("cannot open audio device default (");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n', at), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
