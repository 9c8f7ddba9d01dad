#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AudioTestSupport.h"

using namespace Tesk;
using namespace AudioTest;

namespace {

struct WavCase {
  const char* name;
  Bytes file;
  std::vector<int16_t> left, right;  // what the sound holds
  int channels;
  int sampleRate;
  const char* warning;  // a text the warning must contain, or "" for none
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class WavLoading : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavLoading, LoadsWhatTheFileHolds) {
  const WavCase& c = GetParam();
  TempDir dir;
  std::string path = dir.file("sound.wav");
  writeFile(path, c.file);
  testing::internal::CaptureStderr();
  Sound sound(path.c_str());
  std::string err = testing::internal::GetCapturedStderr();

  ASSERT_EQ(sound.frames(), (int)c.left.size());
  for (size_t i = 0; i < c.left.size(); ++i) {
    EXPECT_EQ(sound.left[i], c.left[i]) << "left " << i;
    EXPECT_EQ(sound.right[i], c.right[i]) << "right " << i;
  }
  EXPECT_EQ(sound.channels, c.channels);
  EXPECT_EQ(sound.sampleRate, c.sampleRate);
  EXPECT_FLOAT_EQ(sound.volume(), 1.0f);
  if (*c.warning) {
    EXPECT_NE(err.find(c.warning), std::string::npos) << err;
  } else {
    EXPECT_EQ(err, "");
  }

  // Streamed from the disk, the file gives the same samples, as the floats
  // the mixer makes of a sound's (sample / 32767), then ends.
  char problem[Sound::PROBLEM_SIZE];
  testing::internal::CaptureStderr();
  std::unique_ptr<SoundStream> stream(SoundStream::openWav(path.c_str(), false, problem));
  testing::internal::GetCapturedStderr();
  ASSERT_NE(stream, nullptr) << problem;
  std::vector<float> out(2 * c.left.size() + 8, 99.0f);
  const int served = stream->nextSamples(out.data(), (int)out.size());
  ASSERT_EQ(served, 2 * (int)c.left.size() + 1) << "the samples and the 0 the stream ends with";
  for (size_t i = 0; i < c.left.size(); ++i) {
    EXPECT_EQ(out[2 * i], c.left[i] / 32767.0f) << "left " << i;
    EXPECT_EQ(out[2 * i + 1], c.right[i] / 32767.0f) << "right " << i;
  }
  EXPECT_TRUE(stream->ended());
}

Bytes junk(int n) { return Bytes(n, 0x5a); }

// A data chunk that declares more bytes than the file holds.
Bytes truncatedData() {
  Chunk data = dataChunk({1, 2, 3, 4, 5, 6, 7});
  data.declaredLength = 4000;
  return wavFile({fmtChunk(2, 44100), data});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WavLoading,
    ::testing::Values(
        WavCase{"Plain", simpleWav({1, -1, 2, -2, 3, -3}), {1, 2, 3}, {-1, -2, -3}, 2, 44100, ""},
        WavCase{"ExtraChunkIsSkipped",
                wavFile({fmtChunk(2, 22050), chunk("LIST", junk(10)), dataChunk({7, 8, 9, 10, 11, 12})}),
                {7, 9, 11},
                {8, 10, 12},
                2,
                22050,
                ""},
        WavCase{"LaterDataChunkWins",
                wavFile({fmtChunk(2, 44100), dataChunk({1, 2, 3, 4}), dataChunk({5, 6, 7, 8, 9, 10})}),
                {5, 7, 9},
                {6, 8, 10},
                2,
                44100,
                ""},
        // One channel declared: the samples still alternate between the sides.
        WavCase{"MonoIsSplitAsIfStereo", simpleWav({1, 2, 3, 4, 5}, 1), {1, 3}, {2, 4}, 1, 44100, ""},
        WavCase{"NoDataChunkIsEmpty", wavFile({fmtChunk(2, 44100)}), {}, {}, 2, 44100, ""},
        // The chunk list ends where the RIFF size says the file does (8 + R
        // bytes): a chunk that starts there is not read.
        WavCase{"RiffSizeEndsTheChunks",
                wavFile({fmtChunk(2, 44100), dataChunk({1, 2, 3, 4, 5, 6}), dataChunk({7, 8, 9, 10, 11, 12})}, 48),
                {1, 3, 5},
                {2, 4, 6},
                2,
                44100,
                ""},
        // A last data chunk of 8 bytes or less is read to its end.
        WavCase{"ShortLastDataChunk", simpleWav({5, 6, 7, 8}), {5, 7}, {6, 8}, 2, 44100, ""},
        WavCase{"OneFrameDataChunk", simpleWav({5, 6}), {5}, {6}, 2, 44100, ""},
        // After a chunk of odd length comes its pad byte, then the next chunk.
        WavCase{"PadByteAfterAnOddChunk",
                wavFile({fmtChunk(2, 44100), Chunk{"LIST", 9, junk(10)}, dataChunk({7, 8, 9, 10, 11, 12})}),
                {7, 9, 11},
                {8, 10, 12},
                2,
                44100,
                ""},
        WavCase{"PadByteBeforeTheFormat",
                wavFile({Chunk{"JUNK", 3, junk(4)}, fmtChunk(2, 22050), dataChunk({7, 8})}),
                {7},
                {8},
                2,
                22050,
                ""},
        // WAVE_FORMAT_EXTENSIBLE with 16-bit PCM samples is PCM.
        WavCase{"ExtensiblePcm",
                wavFile({extensibleFmtChunk(2, 48000, 1), dataChunk({1, 2, 3, 4})}),
                {1, 3},
                {2, 4},
                2,
                48000,
                ""},
        // A chunk running past the end of the file: what the file holds is
        // kept (14 bytes: three whole frames), with a warning.
        WavCase{"DataPastTheEndKeepsWhatIsThere",
                truncatedData(),
                {1, 3, 5},
                {2, 4, 6},
                2,
                44100,
                "\"data\" in"},
        // A RIFF size beyond the end of the file: reading stops there.
        WavCase{"RiffSizePastTheEndStopsAtTheEnd",
                wavFile({fmtChunk(2, 44100), dataChunk({1, 2})}, 1000),
                {1},
                {2},
                2,
                44100,
                "before its chunks do"}),
    [](const ::testing::TestParamInfo<WavCase>& info) { return std::string(info.param.name); });

TEST(Wav, CapitalExtensionGivesAnEmptySound) {
  TempDir dir;
  std::string path = dir.file("sound.WAV");
  writeFile(path, simpleWav({1, 2, 3, 4}));
  Sound sound(path.c_str());
  EXPECT_EQ(sound.size, 0);
  EXPECT_EQ(sound.frames(), 0);
  EXPECT_EQ(sound.left, nullptr);
}

TEST(Wav, UnknownExtensionReadsNothing) {
  // Not even a missing file matters.
  Sound sound("no such file.mp3");
  EXPECT_EQ(sound.frames(), 0);
}

struct BadFileCase {
  const char* name;
  Bytes file;
  const char* message;  // %s stands for the file's path
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class WavBadFiles : public ::testing::TestWithParam<BadFileCase> {};

// A file that is not a WAV file ends the program with status 1 and one line
// that names the file and says what is wrong with it.
TEST_P(WavBadFiles, EndTheProgramNamingTheFileAndTheFault) {
  TempDir dir;
  std::string path = dir.file("bad.wav");
  writeFile(path, GetParam().file);
  char expected[2048];
  snprintf(expected, sizeof(expected), GetParam().message, path.c_str());
  EXPECT_EXIT({ Sound sound(path.c_str()); }, ::testing::ExitedWithCode(1),
              ::testing::Eq(std::string(expected) + "\n"));
  // Loaded in memory, the same message names what the caller called it.
  snprintf(expected, sizeof(expected), GetParam().message, "memory.wav");
  EXPECT_EXIT(
      {
        Sound sound;
        sound.loadWav("memory.wav", GetParam().file.data(), (int)GetParam().file.size());
      },
      ::testing::ExitedWithCode(1), ::testing::Eq(std::string(expected) + "\n"));
  // Opened as a stream, the file is refused with the same message.
  snprintf(expected, sizeof(expected), GetParam().message, path.c_str());
  char problem[Sound::PROBLEM_SIZE];
  EXPECT_EQ(SoundStream::openWav(path.c_str(), true, problem), nullptr);
  EXPECT_EQ(std::string(problem), expected);
}

Bytes withTag(int offset, const char* tag) {
  Bytes b = simpleWav({1, 2});
  for (int i = 0; i < 4; ++i) b[offset + i] = tag[i];
  return b;
}

Bytes cut(Bytes b, size_t length) {
  b.resize(length);
  return b;
}

Bytes randomBytes(int n) {
  Bytes b;
  uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    b.push_back((uint8_t)(x >> 16));
  }
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WavBadFiles,
    ::testing::Values(
        BadFileCase{"Empty", Bytes{}, "Could not load sound %s: the file is empty."},
        // Bytes that cannot be printed show as question marks.
        BadFileCase{"Random", randomBytes(5000),
                    "Could not load sound %s: it is not a WAV file (it starts with \"??e?\" instead of \"RIFF\")."},
        BadFileCase{"OggNamedWav", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
                    "Could not load sound %s: it is not a WAV file (it starts with \"OggS\" instead of \"RIFF\")."},
        BadFileCase{"NoRiff", withTag(0, "RIFX"),
                    "Could not load sound %s: it is not a WAV file (it starts with \"RIFX\" instead of \"RIFF\")."},
        BadFileCase{"NoWave", withTag(8, "AVI "),
                    "Could not load sound %s: it is a RIFF file of type \"AVI \", not a WAV file (\"WAVE\")."},
        BadFileCase{"ThreeBytes", Bytes{'R', 'I', 'F'},
                    "Could not load sound %s: it is not a WAV file (it is only 3 bytes long, without the \"RIFF\" "
                    "tag)."},
        BadFileCase{"TooShortForWave", Bytes{'R', 'I', 'F', 'F', 1, 0},
                    "Could not load sound %s: the file ends after 6 bytes, before its \"WAVE\" tag."},
        // A header that cannot be played: it would play as noise, or not at all.
        BadFileCase{"NoChannels", wavFile({fmtChunk(0, 44100), dataChunk({1, 2})}),
                    "Could not load sound %s: its format declares no channels."},
        BadFileCase{"SevenBits", wavFile({fmtChunk(2, 44100, 7), dataChunk({1, 2})}),
                    "Could not load sound %s: its samples are 7 bits each; only 16-bit samples are played."},
        BadFileCase{"EightBits", wavFile({fmtChunk(2, 44100, 8), dataChunk({1, 2})}),
                    "Could not load sound %s: its samples are 8 bits each; only 16-bit samples are played."},
        BadFileCase{"FloatSamples", wavFile({fmtChunk(2, 44100, 32, 3), dataChunk({1, 2, 3, 4})}),
                    "Could not load sound %s: its samples are in format 3 (IEEE floating point); only PCM (1) is "
                    "played."},
        BadFileCase{"ExtensibleFloat", wavFile({extensibleFmtChunk(2, 44100, 3), dataChunk({1, 2})}),
                    "Could not load sound %s: its samples are in format 3 (IEEE floating point) of the extensible "
                    "format; only PCM (1) is played."},
        BadFileCase{"RateZero", wavFile({fmtChunk(2, 0), dataChunk({1, 2})}),
                    "Could not load sound %s: its format declares a sample rate of 0."},
        BadFileCase{"NoFormat", wavFile({dataChunk({1, 2})}),
                    "Could not load sound %s: it has no \"fmt \" chunk, so the layout of its samples is unknown."},
        BadFileCase{"ShortFormat", wavFile({Chunk{"fmt ", 14, Bytes(14, 1)}, dataChunk({1, 2})}),
                    "Could not load sound %s: its \"fmt \" chunk is 14 bytes long, shorter than the 16 of a format."},
        BadFileCase{"FileEndsInTheFormat", cut(simpleWav({1, 2}), 30),
                    "Could not load sound %s: the file ends inside its \"fmt \" chunk."}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST(Wav, MissingFileEndsTheProgram) {
  EXPECT_EXIT({ Sound sound("/nonexistent/sound.wav"); }, ::testing::ExitedWithCode(1),
              "Could not open file /nonexistent/sound.wav.");
}

TEST(Wav, MissingFileIsNoStream) {
  char problem[Sound::PROBLEM_SIZE];
  EXPECT_EQ(SoundStream::openWav("/nonexistent/sound.wav", true, problem), nullptr);
  EXPECT_EQ(std::string(problem), "Could not open file /nonexistent/sound.wav. (No such file or directory)");
}

// A streamed file longer than the blocks it is read in plays through and,
// looping, starts over without a gap, as a looping sound does; its position
// counts the frames handed out.
TEST(Wav, LoopingStreamStartsOverWithoutAGap) {
  const int frames = 2500;  // more than two blocks
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back((int16_t)(i * 13 - 16000));
    samples.push_back((int16_t)(-i * 7));
  }
  TempDir dir;
  std::string path = dir.file("long.wav");
  writeFile(path, simpleWav(samples));
  char problem[Sound::PROBLEM_SIZE];
  std::unique_ptr<SoundStream> stream(SoundStream::openWav(path.c_str(), true, problem));
  ASSERT_NE(stream, nullptr) << problem;
  EXPECT_FLOAT_EQ(stream->length(), frames / 44100.0f);
  const int played = 2 * frames + 600;
  std::vector<float> out(2 * played);
  // In pieces of odd sizes, as the mixer's blocks may come.
  int k = 0;
  for (int piece = 1; k < (int)out.size(); piece = piece * 3 % 1001 + 1) {
    const int count = std::min(piece, (int)out.size() - k);
    ASSERT_EQ(stream->nextSamples(out.data() + k, count), count);
    k += count;
  }
  for (int i = 0; i < 2 * played; ++i) ASSERT_EQ(out[i], samples[i % (2 * frames)] / 32767.0f) << "sample " << i;
  EXPECT_FALSE(stream->ended());
  EXPECT_NEAR(stream->position(), 600 / 44100.0f, 1e-6);
  stream->reset();
  float first[2];
  stream->nextSamples(first, 2);
  EXPECT_EQ(first[0], samples[0] / 32767.0f);
}

// A WAV file without samples streams silence: once, or for ever when looping.
TEST(Wav, StreamWithoutSamplesIsSilent) {
  TempDir dir;
  std::string path = dir.file("empty.wav");
  writeFile(path, wavFile({fmtChunk(2, 44100)}));
  char problem[Sound::PROBLEM_SIZE];
  std::unique_ptr<SoundStream> looping(SoundStream::openWav(path.c_str(), true, problem));
  ASSERT_NE(looping, nullptr) << problem;
  std::vector<float> out(64, 1.0f);
  EXPECT_EQ(looping->nextSamples(out.data(), 64), 64);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(looping->ended());
}

TEST(Wav, MemoryLoadMatchesFileLoad) {
  Bytes file = simpleWav({10, 20, 30, 40, 50, 60});
  Sound sound;
  sound.loadWav("memory", file.data(), (int)file.size());
  ASSERT_EQ(sound.frames(), 3);
  EXPECT_EQ(sound.left[1], 30);
  EXPECT_EQ(sound.right[1], 40);
  EXPECT_EQ(sound.bitsPerSample, 16);
}

}  // namespace
