// The Ogg Vorbis files of Tests/Corpus/Ogg loaded by the engine, as a sound
// (decoded whole into 16-bit samples) and as a stream (decoded as it plays),
// and decoded by oggdec (Debian's vorbis-tools, libvorbis), the reference.
// Two decoders of one file differ by rounding only: a sample within 1 of
// 32768 counts as equal. Tests/Corpus/README.md says what each file holds.
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  bool oggdecReads;
  const char* detail;  // a warning the engine gives ("" for none), or why it differs
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

const Case CASES[] = {
    {"stereo-44100.ogg", Outcome::Equal, true, ""},
    {"mono-22050.ogg", Outcome::Differs, true,
     "the sound plays one channel as if it were two, as for a WAV file (the samples alternate between the sides, "
     "the last of an odd count left out); the stream plays it on both sides at its rate, as oggdec decodes it"},
    {"chained-two.ogg", Outcome::Equal, true, ""},
    {"chained-three.ogg", Outcome::Equal, true, ""},
    // Both play the first link only, and say so.
    {"chained-mono-after-stereo.ogg", Outcome::Equal, true,
     "changes from 2 channels at 44100 Hz to 1 at 22050 Hz in link 2 of 2; played up to there"},
    // Past full scale once decoded: clipped by both.
    {"loud.ogg", Outcome::Equal, true, ""},
    {"truncated.ogg", Outcome::Differs, true,
     "stb_vorbis decodes the packets of the last page as far as the file holds them; libvorbis leaves out a page "
     "that is cut short"},
    // Not Vorbis: an empty sound and a silent stream, without a word, as the
    // engine's Ogg loaders give for any file they cannot decode.
    {"not-vorbis.ogg", Outcome::Refused, false, ""},
};

const int TOLERANCE = 1;

std::string corpusPath(const std::string& file) { return TestSupport::corpusFolder("Ogg") + "/" + file; }

// oggdec's 16-bit samples of the file, interleaved, and its channel count;
// false when it refuses the file. The file is piped in: on a file it can
// seek in, libvorbisfile finds the links of a small chained file wrongly and
// decodes only the last.
bool oggdecSamples(const std::string& path, std::vector<int16_t>& samples) {
  TestSupport::ProcessResult r =
      TestSupport::runProcess({"/bin/sh", "-c", "cat \"$0\" | /usr/bin/oggdec -Q -R -o - -", path}, "", {}, 30);
  samples = TestSupport::rawSamples(r.out);
  return r.exitStatus == 0;
}

int16_t toShort(float f) { return int16_t(std::lround(std::fmin(std::fmax(f * 32768.0f, -32768.0f), 32767.0f))); }

// The channels' samples that the stream decoded, interleaved, from what it
// hands out: a 22050 Hz stream hands each frame out twice, a mono one each
// sample on both sides.
std::vector<int16_t> streamSamples(SoundStream& stream) {
  const int perFrame = (stream.rate() == 22050 ? 2 : 1) * 2;
  const int channels = std::min(stream.channelCount(), 2);
  std::vector<int16_t> out;
  float frame[4];
  for (int i = 0; i < 10000000 && !stream.ended(); ++i) {
    if (stream.nextSamples(frame, perFrame) < perFrame) break;
    // Stereo at 22050: left, left, right, right; mono: its sample throughout.
    out.push_back(toShort(frame[0]));
    if (channels == 2) out.push_back(toShort(frame[perFrame / 2]));
  }
  return out;
}

// How many samples differ by more than the tolerance over the shorter length.
int mismatches(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += std::abs(a[i] - b[i]) > TOLERANCE;
  return n;
}

class OggCorpus : public ::testing::TestWithParam<Case> {};

TEST_P(OggCorpus, AgainstOggdec) {
  const Case& c = GetParam();
  const std::string path = corpusPath(c.file);
  std::vector<int16_t> reference;
  EXPECT_EQ(oggdecSamples(path, reference), c.oggdecReads);

  testing::internal::CaptureStderr();
  Sound sound(path.c_str());
  SoundStream stream(path.c_str(), false);
  const std::string said = testing::internal::GetCapturedStderr();
  std::vector<int16_t> whole;
  for (int i = 0; i < sound.frames(); ++i) {
    whole.push_back(sound.left[i]);
    whole.push_back(sound.right[i]);
  }
  const std::vector<int16_t> streamed = streamSamples(stream);

  if (c.outcome == Outcome::Refused) {
    EXPECT_EQ(sound.frames(), 0);
    EXPECT_EQ(stream.length(), 0.0f);
    EXPECT_EQ(said, "");
    return;
  }
  if (c.outcome == Outcome::Equal) {
    // A warning from each of the sound and the stream, or none.
    const std::string warning = *c.detail ? "The Ogg Vorbis file " + path + " " + c.detail + "\n" : "";
    EXPECT_EQ(said, warning + warning);
    EXPECT_EQ(whole.size(), reference.size());
    EXPECT_EQ(streamed.size(), reference.size());
    EXPECT_EQ(mismatches(whole, reference), 0);
    EXPECT_EQ(mismatches(streamed, reference), 0);
    EXPECT_NEAR(stream.length(), reference.size() / 2 / 44100.0, 1e-3);
    return;
  }
  EXPECT_EQ(said, "");
  if (std::string(c.file) == "mono-22050.ogg") {
    EXPECT_EQ(streamed.size(), reference.size());
    EXPECT_EQ(mismatches(streamed, reference), 0);
    EXPECT_EQ(whole.size(), reference.size() / 2 * 2) << c.detail;
    EXPECT_EQ(mismatches(whole, reference), 0) << c.detail;
  } else {
    // truncated.ogg: the engine holds more than the reference, and the
    // reference's samples first.
    EXPECT_GT(whole.size(), reference.size()) << c.detail;
    EXPECT_EQ(streamed.size(), whole.size());
    EXPECT_EQ(mismatches(whole, reference), 0);
    EXPECT_EQ(mismatches(streamed, whole), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, OggCorpus, ::testing::ValuesIn(CASES), TestSupport::CorpusCaseName());

TEST(OggCorpus, EveryFileIsCompared) { TestSupport::expectEveryFileListed("Ogg", CASES); }

}  // namespace
