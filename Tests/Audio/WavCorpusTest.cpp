// The WAV files of Tests/Corpus/Wav loaded by the engine (as a sound and as
// a stream) and decoded by sox, the reference, into 16-bit samples: each file
// gives sox's samples exactly, is refused by the engine with a message that
// names the file and what is wrong, or differs for the reason the table
// gives. Tests/Corpus/README.md says what each file holds.
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Support/Corpus.h"
#include "Support/Processes.h"

using namespace Tesk;

namespace {

enum class Outcome { Equal, Refused, Differs };

struct Case {
  const char* file;
  Outcome outcome;
  bool soxReads;       // whether sox decodes the file
  const char* detail;  // the engine's message after "Could not load sound <file>: " (Refused), or why it differs
  int engineSamples;   // Differs: the samples the engine holds, left and right
  bool prefix;         // Differs: they are the first of sox's
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

const Case CASES[] = {
    {"pcm16-stereo.wav", Outcome::Equal, true, "", 0, false},
    {"pcm16-mono.wav", Outcome::Differs, true,
     "one channel is played as if it were two: the samples alternate between the sides, two a frame, and the last "
     "of an odd count is left out",
     300, true},
    {"odd-list-chunk.wav", Outcome::Equal, true, "", 0, false},
    {"odd-junk-before-fmt.wav", Outcome::Equal, true, "", 0, false},
    {"short-data-8.wav", Outcome::Equal, true, "", 0, false},
    {"short-data-4.wav", Outcome::Equal, true, "", 0, false},
    {"extra-chunks.wav", Outcome::Equal, true, "", 0, false},
    {"extensible-pcm16.wav", Outcome::Equal, true, "", 0, false},
    {"truncated-data.wav", Outcome::Equal, true, "", 0, false},
    {"riff-size-too-large.wav", Outcome::Equal, true, "", 0, false},
    {"odd-frame.wav", Outcome::Equal, true, "", 0, false},
    {"two-data-chunks.wav", Outcome::Differs, true, "the engine plays the last \"data\" chunk of a file, sox the first",
     800, false},
    {"no-channels.wav", Outcome::Refused, false, "its format declares no channels.", 0, false},
    {"seven-bits.wav", Outcome::Refused, false, "its samples are 7 bits each; only 16-bit samples are played.", 0,
     false},
    {"pcm8.wav", Outcome::Refused, true, "its samples are 8 bits each; only 16-bit samples are played.", 0, false},
    {"pcm24.wav", Outcome::Refused, true, "its samples are 24 bits each; only 16-bit samples are played.", 0, false},
    {"float32.wav", Outcome::Refused, true,
     "its samples are in format 3 (IEEE floating point); only PCM (1) is played.", 0, false},
    {"alaw.wav", Outcome::Refused, true, "its samples are in format 6 (A-law); only PCM (1) is played.", 0, false},
    {"rate-zero.wav", Outcome::Refused, false, "its format declares a sample rate of 0.", 0, false},
    {"no-fmt.wav", Outcome::Refused, false, "it has no \"fmt \" chunk, so the layout of its samples is unknown.", 0,
     false},
};

std::string corpusPath(const std::string& file) { return TestSupport::corpusFolder("Wav") + "/" + file; }

// sox's 16-bit samples of the file, interleaved; false when sox refuses it.
bool soxSamples(const std::string& path, std::vector<int16_t>& samples) {
  TestSupport::ProcessResult r = TestSupport::runProcess(
      {"/usr/bin/sox", "-V1", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"}, "", {}, 30);
  samples = TestSupport::rawSamples(r.out);
  return r.exitStatus == 0 && r.err.find("FAIL") == std::string::npos;
}

class WavCorpus : public ::testing::TestWithParam<Case> {};

TEST_P(WavCorpus, AgainstSox) {
  const Case& c = GetParam();
  const std::string path = corpusPath(c.file);
  std::vector<int16_t> reference;
  EXPECT_EQ(soxSamples(path, reference), c.soxReads);

  char problem[Sound::PROBLEM_SIZE];
  Sound sound;
  testing::internal::CaptureStderr();
  const bool loaded = sound.load(path.c_str(), problem);
  std::unique_ptr<SoundStream> stream(SoundStream::openWav(path.c_str(), false, problem));
  testing::internal::GetCapturedStderr();
  if (c.outcome == Outcome::Refused) {
    EXPECT_FALSE(loaded);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(std::string(problem), "Could not load sound " + path + ": " + c.detail);
    return;
  }
  ASSERT_TRUE(loaded) << problem;
  ASSERT_NE(stream, nullptr) << problem;
  std::vector<int16_t> engine;
  for (int i = 0; i < sound.frames(); ++i) {
    engine.push_back(sound.left[i]);
    engine.push_back(sound.right[i]);
  }
  // The stream plays the same samples, as the mixer takes them.
  std::vector<float> streamed(engine.size() + 1, 99.0f);
  EXPECT_EQ(stream->nextSamples(streamed.data(), int(streamed.size())), int(streamed.size()));
  for (size_t i = 0; i < engine.size(); ++i) ASSERT_EQ(streamed[i], engine[i] / 32767.0f) << "sample " << i;
  EXPECT_TRUE(stream->ended());

  if (c.outcome == Outcome::Equal) {
    EXPECT_EQ(engine, reference);
  } else {
    EXPECT_NE(engine, reference) << c.detail;
    EXPECT_EQ(int(engine.size()), c.engineSamples) << c.detail;
    if (c.prefix) {
      ASSERT_LE(engine.size(), reference.size());
      EXPECT_TRUE(std::equal(engine.begin(), engine.end(), reference.begin())) << c.detail;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, WavCorpus, ::testing::ValuesIn(CASES), TestSupport::CorpusCaseName());

TEST(WavCorpus, EveryFileIsCompared) { TestSupport::expectEveryFileListed("Wav", CASES); }

}  // namespace
