#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTestSupport.h"

using namespace Tesk;
using namespace AudioTest;

namespace {

// Interleaved test tones: channel c is a sine of 440 * (c + 2) / 2 Hz at
// amplitude 0.5 / (c + 1), so that the channels can be told apart.
std::vector<int16_t> tones(int frames, int channels, int rate) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      double frequency = 440.0 * (c + 2) / 2;
      samples.push_back((int16_t)std::lround(0.5 / (c + 1) * 32767 * std::sin(2 * M_PI * frequency * i / rate)));
    }
  }
  return samples;
}

// Vorbis is lossy: a decoded tone stays within 2 % of full scale.
const double LOSS = 0.02 * 32767;

struct OggFixture {
  TempDir dir;
  std::vector<int16_t> source;
  std::string path;
  int frames;

  OggFixture(int frames, int channels, int rate) : frames(frames) {
    source = tones(frames, channels, rate);
    path = encodeOgg(dir, "fixture", source, channels, rate);
  }
};

struct OggSoundCase {
  const char* name;
  int channels;
  int rate;
};

void PrintTo(const OggSoundCase& c, std::ostream* os) { *os << c.name; }

class OggSound : public ::testing::TestWithParam<OggSoundCase> {};

// The whole file is decoded at load. The sound is played as 16-bit stereo
// like any WAV file: a mono file is split as if it were stereo (its size is
// that of the samples it has, so nothing beyond them is read).
TEST_P(OggSound, DecodesTheWholeFile) {
  const OggSoundCase& c = GetParam();
  OggFixture f(4410, c.channels, c.rate);
  ASSERT_FALSE(f.path.empty());
  Sound sound(f.path.c_str());
  EXPECT_EQ(sound.channels, c.channels);
  EXPECT_EQ(sound.sampleRate, 44100);
  EXPECT_EQ(sound.bitsPerSample, 16);
  EXPECT_EQ(sound.size, f.frames * 2 * c.channels);
  ASSERT_EQ(sound.frames(), f.frames * c.channels / 2);
  for (int i = 0; i < sound.frames(); ++i) {
    ASSERT_NEAR(sound.left[i], f.source[2 * i], LOSS) << "left " << i;
    ASSERT_NEAR(sound.right[i], f.source[2 * i + 1], LOSS) << "right " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OggSound,
                         ::testing::Values(OggSoundCase{"Stereo", 2, 44100}, OggSoundCase{"Stereo22050", 2, 22050},
                                           OggSoundCase{"Mono", 1, 44100}),
                         [](const ::testing::TestParamInfo<OggSoundCase>& info) { return std::string(info.param.name); });

TEST(OggSound, UndecodableFileGivesAnEmptySound) {
  TempDir dir;
  std::string path = dir.file("noise.ogg");
  writeFile(path, simpleWav({1, 2, 3, 4, 5, 6}));
  testing::internal::CaptureStderr();
  Sound sound(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(sound.frames(), 0);
}

// A stereo 44100 Hz stream hands out left, right, left, right, ... the same
// samples as the sound decoded whole, then ends and yields 0.
TEST(OggStream, DecodesFrameByFrameThenEnds) {
  OggFixture f(4410, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  Sound whole(f.path.c_str());
  SoundStream stream(f.path.c_str(), false);
  EXPECT_EQ(stream.channelCount(), 2);
  EXPECT_EQ(stream.rate(), 44100);
  EXPECT_FLOAT_EQ(stream.volume(), 1.0f);
  EXPECT_FALSE(stream.looping());
  EXPECT_NEAR(stream.length(), 0.1, 1e-4);
  for (int i = 0; i < f.frames; ++i) {
    ASSERT_NEAR(stream.nextSample() * 32768, whole.left[i], 1.5) << "left " << i;
    ASSERT_NEAR(stream.nextSample() * 32768, whole.right[i], 1.5) << "right " << i;
    if (i == f.frames / 2 - 1) {
      // The decoder's offset runs ahead by what it has decoded but not yet
      // handed out: at most one block of 2048 frames.
      EXPECT_GE(stream.position(), 0.0499);
      EXPECT_LE(stream.position(), 0.05 + 2048 / 44100.0);
    }
    ASSERT_FALSE(stream.ended());
  }
  EXPECT_EQ(stream.nextSample(), 0.0f);
  EXPECT_TRUE(stream.ended());
  EXPECT_EQ(stream.nextSample(), 0.0f);
  EXPECT_TRUE(stream.ended());
}

TEST(OggStream, LoopingGoesOnWithTheFirstFrameWithoutAGap) {
  OggFixture f(4410, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  SoundStream stream(f.path.c_str(), true);
  float first = stream.nextSample();
  float second = stream.nextSample();
  for (int i = 2; i < 2 * f.frames; ++i) stream.nextSample();
  EXPECT_EQ(stream.nextSample(), first);
  EXPECT_EQ(stream.nextSample(), second);
  EXPECT_FALSE(stream.ended());
}

TEST(OggStream, ResetAfterEndedPlaysAgain) {
  OggFixture f(441, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  SoundStream stream(f.path.c_str(), false);
  std::vector<float> firstRun;
  for (int i = 0; i < 2 * f.frames; ++i) firstRun.push_back(stream.nextSample());
  stream.nextSample();
  ASSERT_TRUE(stream.ended());
  stream.reset();
  EXPECT_FALSE(stream.ended());
  for (int i = 0; i < 2 * f.frames; ++i) ASSERT_EQ(stream.nextSample(), firstRun[i]) << i;
}

struct RepeatCase {
  const char* name;
  int channels;
  int rate;
  // Which source channel each sample handed out comes from, per decoded
  // frame.
  std::vector<int> pattern;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class OggStreamSamples : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(OggStreamSamples, HandsOutEachDecodedFrameAsSpecified) {
  const RepeatCase& c = GetParam();
  OggFixture f(2205, c.channels, c.rate);
  ASSERT_FALSE(f.path.empty());
  SoundStream stream(f.path.c_str(), false);
  EXPECT_EQ(stream.channelCount(), c.channels);
  EXPECT_EQ(stream.rate(), c.rate);
  // Each frame's samples, as the decoder gives them, against the source.
  std::vector<float> handedOut;
  for (int i = 0; i < f.frames * (int)c.pattern.size(); ++i) handedOut.push_back(stream.nextSample());
  for (int i = 0; i < f.frames; ++i) {
    for (size_t k = 0; k < c.pattern.size(); ++k) {
      float sample = handedOut[i * c.pattern.size() + k];
      ASSERT_NEAR(sample * 32767, f.source[i * c.channels + c.pattern[k]], LOSS) << "frame " << i << " sample " << k;
      // The repeated samples are the very same value.
      if (k > 0 && c.pattern[k] == c.pattern[k - 1]) {
        ASSERT_EQ(sample, handedOut[i * c.pattern.size() + k - 1]);
      }
    }
  }
  EXPECT_FALSE(stream.ended());
  stream.nextSample();
  EXPECT_TRUE(stream.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OggStreamSamples,
    ::testing::Values(RepeatCase{"Stereo44100", 2, 44100, {0, 1}},
                      // Every sample twice: left, left, right, right.
                      RepeatCase{"Stereo22050", 2, 22050, {0, 0, 1, 1}},
                      // The same sample on both sides.
                      RepeatCase{"Mono44100", 1, 44100, {0, 0}},
                      // Both sides, twice: the mono sample four times.
                      RepeatCase{"Mono22050", 1, 22050, {0, 0, 0, 0}},
                      // More than two channels: the decoder's first two are
                      // played. Vorbis orders three channels left, centre,
                      // right; the WAV source has left, right, centre.
                      RepeatCase{"ThreeChannels", 3, 44100, {0, 2}}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST(OggStream, NotOggGivesASilentStreamThatNeverEnds) {
  Bytes notOgg = simpleWav({1000, 2000, 3000, 4000});
  SoundStream stream(notOgg.data(), (int)notOgg.size(), true);
  EXPECT_EQ(stream.channelCount(), 2);
  EXPECT_EQ(stream.rate(), 22050);
  EXPECT_EQ(stream.length(), 0.0f);
  EXPECT_EQ(stream.position(), 0.0f);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(stream.nextSample(), 0.0f);
  EXPECT_FALSE(stream.ended());
}

TEST(OggStream, MemoryStreamKeepsItsOwnCopy) {
  OggFixture f(441, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  Bytes file = readFile(f.path);
  SoundStream reference(f.path.c_str(), false);
  SoundStream stream(file.data(), (int)file.size(), false);
  std::fill(file.begin(), file.end(), 0);
  for (int i = 0; i < 2 * f.frames; ++i) ASSERT_EQ(stream.nextSample(), reference.nextSample());
}

struct BrokenCommentCase {
  const char* name;
  int field;  // 0: the vendor length, 1: the comment count
  uint32_t value;
};

void PrintTo(const BrokenCommentCase& c, std::ostream* os) { *os << c.name; }

class OggBrokenComments : public ::testing::TestWithParam<BrokenCommentCase> {};

// A comment header whose lengths run past its packet is not handed to the
// decoder (which would allocate by them and write beyond what it got): the
// file counts as not Ogg Vorbis.
TEST_P(OggBrokenComments, FileIsTurnedDown) {
  const BrokenCommentCase& c = GetParam();
  OggFixture f(441, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  Bytes file = readFile(f.path);
  const char header[] = "\x03vorbis";
  auto at = std::search(file.begin(), file.end(), header, header + 7);
  ASSERT_NE(at, file.end());
  size_t vendor = at - file.begin() + 7;
  uint32_t vendorLength = file[vendor] | file[vendor + 1] << 8 | file[vendor + 2] << 16 | (uint32_t)file[vendor + 3] << 24;
  size_t field = c.field == 0 ? vendor : vendor + 4 + vendorLength;
  for (int i = 0; i < 4; ++i) file[field + i] = (c.value >> (8 * i)) & 0xff;

  Sound sound;
  sound.loadOgg("broken.ogg", file.data(), (int)file.size());
  EXPECT_EQ(sound.frames(), 0);
  SoundStream stream(file.data(), (int)file.size(), false);
  EXPECT_EQ(stream.rate(), 22050);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(stream.nextSample(), 0.0f);
  EXPECT_FALSE(stream.ended());
}

INSTANTIATE_TEST_SUITE_P(Table, OggBrokenComments,
                         ::testing::Values(BrokenCommentCase{"VendorLengthPastThePacket", 0, 100000},
                                           BrokenCommentCase{"HugeVendorLength", 0, 0xffffff00u},
                                           // 8 bytes a comment: 2^29 + 1 of them wrap to 8 bytes in 32 bits.
                                           BrokenCommentCase{"CommentCountWrapsTheList", 1, 0x20000001u},
                                           BrokenCommentCase{"CommentCountPastThePacket", 1, 1000}),
                         [](const ::testing::TestParamInfo<BrokenCommentCase>& info) {
                           return std::string(info.param.name);
                         });

// The untouched file decodes, so the cases above fail for their change only.
TEST(OggBrokenComments, UntouchedFixtureDecodes) {
  OggFixture f(441, 2, 44100);
  ASSERT_FALSE(f.path.empty());
  Bytes file = readFile(f.path);
  Sound sound;
  sound.loadOgg("fixture.ogg", file.data(), (int)file.size());
  EXPECT_EQ(sound.frames(), 441);
}

// Two Ogg Vorbis files one after the other: a chained stream of two links.
struct ChainFixture {
  OggFixture first, second;
  std::string path;
  ChainFixture(int secondChannels, int secondRate) : first(2205, 2, 44100), second(1323, secondChannels, secondRate) {
    Bytes chain = readFile(first.path);
    Bytes more = readFile(second.path);
    chain.insert(chain.end(), more.begin(), more.end());
    path = first.dir.file("chain.ogg");
    writeFile(path, chain);
  }
};

// A chained file plays all of its links: the sound holds both, as each
// decodes alone, and so does the stream, which then ends; looping, it starts
// over with the first link.
TEST(OggChain, PlaysEveryLinkOneAfterTheOther) {
  ChainFixture f(2, 44100);
  ASSERT_FALSE(f.first.path.empty() || f.second.path.empty());
  Sound first(f.first.path.c_str()), second(f.second.path.c_str());
  testing::internal::CaptureStderr();
  Sound chain(f.path.c_str());
  SoundStream stream(f.path.c_str(), false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(chain.frames(), first.frames() + second.frames());
  for (int i = 0; i < chain.frames(); ++i) {
    const Sound& link = i < first.frames() ? first : second;
    const int k = i < first.frames() ? i : i - first.frames();
    ASSERT_EQ(chain.left[i], link.left[k]) << i;
    ASSERT_EQ(chain.right[i], link.right[k]) << i;
  }
  EXPECT_NEAR(stream.length(), (2205 + 1323) / 44100.0, 1e-4);
  std::vector<float> played(2 * chain.frames());
  // Into the second link, the position counts the first link's frames too.
  const int head = 2 * (first.frames() + 100);
  ASSERT_EQ(stream.nextSamples(played.data(), head), head);
  EXPECT_GE(stream.position(), (first.frames() + 100) / 44100.0 - 1e-4);
  EXPECT_LE(stream.position(), (first.frames() + 100 + 2048) / 44100.0);
  ASSERT_EQ(stream.nextSamples(played.data() + head, (int)played.size() - head), (int)played.size() - head);
  for (int i = 0; i < chain.frames(); ++i) {
    ASSERT_NEAR(played[2 * i] * 32768, chain.left[i], 1.5) << i;
    ASSERT_NEAR(played[2 * i + 1] * 32768, chain.right[i], 1.5) << i;
  }
  EXPECT_FALSE(stream.ended());
  EXPECT_EQ(stream.nextSample(), 0.0f);
  EXPECT_TRUE(stream.ended());
  stream.reset();
  EXPECT_EQ(stream.nextSample(), played[0]);

  SoundStream looping(f.path.c_str(), true);
  std::vector<float> twice(2 * played.size() + 2);
  ASSERT_EQ(looping.nextSamples(twice.data(), (int)twice.size()), (int)twice.size());
  for (size_t i = 0; i < twice.size(); ++i) ASSERT_EQ(twice[i], played[i % played.size()]) << i;
}

// A link that changes the channels or the rate is not played, nor anything
// after it, and one warning names the file.
TEST(OggChain, StopsBeforeALinkOfAnotherFormatWithAWarning) {
  struct Case {
    int channels, rate;
    const char* change;
  };
  for (const Case& c : {Case{1, 44100, "from 2 channels at 44100 Hz to 1 at 44100 Hz in link 2 of 2"},
                        Case{2, 22050, "from 2 channels at 44100 Hz to 2 at 22050 Hz in link 2 of 2"}}) {
    ChainFixture f(c.channels, c.rate);
    ASSERT_FALSE(f.first.path.empty() || f.second.path.empty());
    Sound first(f.first.path.c_str());
    const std::string warning = "The Ogg Vorbis file " + f.path + " changes " + c.change + "; played up to there\n";
    testing::internal::CaptureStderr();
    Sound chain(f.path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
    EXPECT_EQ(chain.frames(), first.frames());
    testing::internal::CaptureStderr();
    SoundStream stream(f.path.c_str(), false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
    EXPECT_NEAR(stream.length(), 2205 / 44100.0, 1e-4);
    std::vector<float> played(2 * first.frames() + 1);
    EXPECT_EQ(stream.nextSamples(played.data(), (int)played.size()), (int)played.size());
    EXPECT_TRUE(stream.ended());
  }
}

// A tone at full scale decodes past it (Vorbis is lossy); the stream clips
// its samples to full scale as the sound's 16-bit samples are.
TEST(OggStream, ClipsSamplesPastFullScaleAsTheSoundDoes) {
  TempDir dir;
  std::vector<int16_t> square;
  for (int i = 0; i < 4410; ++i) {
    const int16_t v = (i / 50) % 2 ? 32767 : -32768;
    square.push_back(v);
    square.push_back(v);
  }
  const std::string path = encodeOgg(dir, "loud", square, 2, 44100);
  ASSERT_FALSE(path.empty());
  Sound sound(path.c_str());
  SoundStream stream(path.c_str(), false);
  std::vector<float> played(2 * sound.frames());
  ASSERT_EQ(stream.nextSamples(played.data(), (int)played.size()), (int)played.size());
  int clipped = 0;
  for (int i = 0; i < sound.frames(); ++i) {
    ASSERT_GE(played[2 * i], -1.0f);
    ASSERT_LE(played[2 * i], 1.0f);
    ASSERT_NEAR(played[2 * i] * 32768, sound.left[i], 1.5) << i;
    if (sound.left[i] == 32767 || sound.left[i] == -32768) ++clipped;
  }
  EXPECT_GT(clipped, 100) << "the fixture must reach past full scale";
}

TEST(OggStream, MissingFileEndsTheProgram) {
  EXPECT_EXIT({ SoundStream stream("/nonexistent/music.ogg", true); }, ::testing::ExitedWithCode(1),
              "Could not open file /nonexistent/music.ogg.");
}

}  // namespace
