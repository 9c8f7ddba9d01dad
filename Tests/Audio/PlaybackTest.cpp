// The sound output playing through a PulseAudio null sink, recorded from the
// sink's monitor as a listener would hear it. Every test makes a null sink of
// its own (beside the harness's, whose BRASTEL_SINK_MONITOR tells that the
// sound server runs), so that tests running side by side do not hear each
// other; the helper's ALSA "default" device plays into it through PULSE_SINK.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <Support/TestSupport.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "AudioTestSupport.h"

using namespace AudioTest;

namespace {

struct PrivateSink {
  std::string name;
  std::string module;

  PrivateSink() {
    name = "tesk_test_" + std::to_string(getpid());
    TestSupport::ProcessResult r =
        TestSupport::runProcess({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + name}, "", {}, 10);
    if (r.exitStatus == 0) module = r.out.substr(0, r.out.find('\n'));
  }
  ~PrivateSink() {
    if (!module.empty()) TestSupport::runProcess({"/usr/bin/pactl", "unload-module", module}, "", {}, 10);
  }
};

struct Recording {
  HelperResult helper;
  std::vector<int16_t> samples;  // interleaved stereo at 44100 Hz
};

// The first field of the line of `pactl list short <what>` whose second
// field is `name`, or "" when there is none.
std::string shortListIndex(const std::string& what, const std::string& name) {
  TestSupport::ProcessResult r = TestSupport::runProcess({"/usr/bin/pactl", "list", "short", what}, "", {}, 10);
  std::istringstream lines(r.out);
  std::string index, second, rest;
  while (lines >> index >> second) {
    if (second == name) return index;
    std::getline(lines, rest);
  }
  return "";
}

// Whether a recorder is connected to the monitor of the sink.
bool monitorRecorded(const PrivateSink& sink) {
  std::string monitor = shortListIndex("sources", sink.name + ".monitor");
  return !monitor.empty() && !shortListIndex("source-outputs", monitor).empty();
}

// Records the sink's monitor while the helper plays, and a little longer:
// until a fifth of a second more has arrived after the helper ended, or the
// monitor has gone quiet.
Recording recordWhilePlaying(const PrivateSink& sink, std::vector<std::string> environment,
                             const std::string& helper = "play") {
  Recording recording;
  std::string raw;
  std::atomic<bool> helperEnded{false};
  std::thread recorder([&] {
    TestSupport::ChildProcess parec({"/usr/bin/parec", "-d", sink.name + ".monitor", "--raw", "--format=s16le",
                                     "--rate=44100", "--channels=2", "--latency-msec=20"},
                                    "");
    const size_t tail = 44100 / 5 * 4;
    size_t endedAt = std::string::npos, size = 0;
    double grew = TestSupport::now();
    while (parec.running()) {
      parec.drain(0.05);
      if (parec.result.out.size() != size) {
        size = parec.result.out.size();
        grew = TestSupport::now();
      }
      if (!helperEnded) continue;
      if (endedAt == std::string::npos) endedAt = size;
      // A sink left without a player may stop its monitor too: then what
      // was played has all arrived once nothing more comes.
      if (size >= endedAt + tail || TestSupport::now() - grew > 0.5) break;
    }
    kill(parec.pid, SIGTERM);
    raw = parec.wait(10).out;
  });
  // The recorder listens before anything plays: the sound server lists it
  // among the monitor's recorders.
  double deadline = TestSupport::now() + 20;
  while (!monitorRecorded(sink) && TestSupport::now() < deadline) usleep(10000);
  environment.push_back("PULSE_SINK=" + sink.name);
  recording.helper = runHelper(helper, environment);
  helperEnded = true;
  recorder.join();
  recording.samples.resize(raw.size() / 4 * 2);
  for (size_t i = 0; i < recording.samples.size(); ++i)
    recording.samples[i] = (int16_t)((uint8_t)raw[2 * i] | (uint8_t)raw[2 * i + 1] << 8);
  return recording;
}

// The same, again when the output ran dry on the way (reported as an xrun),
// up to three times: on a machine busy with other work the output thread
// can be late by more than the 30 ms its device keeps in reserve, and the
// recording then holds a gap that says nothing about the mixer. Only a
// reported xrun makes a recording count for nothing; a fault in a
// recording without one fails the test.
Recording recordWithoutXrun(const PrivateSink& sink, const std::vector<std::string>& environment) {
  Recording recording;
  for (int attempt = 0; attempt < 3; ++attempt) {
    recording = recordWhilePlaying(sink, environment);
    if (recording.helper.err.find("an xrun occured") == std::string::npos) break;
  }
  return recording;
}

bool soundServerRuns() {
  const char* monitor = getenv("BRASTEL_SINK_MONITOR");
  return monitor && *monitor;
}

// A 440 Hz tone, louder on the left than on the right.
std::string toneFile(const TempDir& dir, int frames) {
  std::vector<int16_t> left = sine(440, 44100, frames, 1, 0.5);
  std::vector<int16_t> right = sine(440, 44100, frames, 1, 0.25);
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(left[i]);
    samples.push_back(right[i]);
  }
  std::string path = dir.file("tone.wav");
  writeFile(path, simpleWav(samples));
  return path;
}

// The 10 ms blocks of one channel that sound (louder than 1/10 of full
// scale), as a string of '#' and '.'.
std::string loudness(const std::vector<int16_t>& samples, int channel) {
  std::string blocks;
  for (size_t start = 0; start + 882 <= samples.size(); start += 882) {
    int peak = 0;
    for (size_t i = start + channel; i < start + 882; i += 2) peak = std::max(peak, std::abs((int)samples[i]));
    blocks += peak > 3276 ? '#' : '.';
  }
  return blocks;
}

int peak(const std::vector<int16_t>& samples, int channel) {
  int p = 0;
  for (size_t i = channel; i < samples.size(); i += 2) p = std::max(p, std::abs((int)samples[i]));
  return p;
}

struct PitchCase {
  float pitch;
  double frequency;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << "pitch " << c.pitch; }

class Playback : public ::testing::TestWithParam<PitchCase> {};

// What is wrong with a recording of the tone file played at a pitch that
// should sound at frequency, or "" when nothing is.
std::string toneFault(const Recording& r, double frequency) {
  std::ostringstream fault;
  if (!r.helper.err.empty()) return r.helper.err;
  std::string blocks = loudness(r.samples, 0);
  for (int side = 0; side < 2; ++side) {
    double heard = toneFrequency(r.samples, 2, side, 44100);
    if (std::abs(heard - frequency) > frequency * 0.01) {
      fault << "side " << side << " at " << heard << " Hz: " << blocks;
      return fault.str();
    }
  }
  // Without a gap from its first to its last 10 ms.
  size_t first = blocks.find('#'), last = blocks.rfind('#');
  if (first == std::string::npos || blocks.find('.', first) != last + 1) return "a gap: " + blocks;
  if (std::abs(peak(r.samples, 0) - 0.5 * 32767) > 0.02 * 32767 ||
      std::abs(peak(r.samples, 1) - 0.25 * 32767) > 0.02 * 32767) {
    fault << "peaks " << peak(r.samples, 0) << " and " << peak(r.samples, 1);
    return fault.str();
  }
  return "";
}

// The tone comes out of the sink at the pitch the mixer was given, left
// louder than right as in the file.
TEST_P(Playback, ToneArrivesAtThePitchTheMixerWasGiven) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  TempDir dir;
  std::string tone = toneFile(dir, 22050);
  Recording r = recordWithoutXrun(
      sink, {"BRASTEL_AUDIO_SOUND=" + tone, "BRASTEL_AUDIO_PITCH=" + std::to_string(GetParam().pitch),
             "BRASTEL_AUDIO_SECONDS=1.8"});
  ASSERT_EQ(r.helper.exitStatus, 0) << r.helper.err;
  EXPECT_EQ(toneFault(r, GetParam().frequency), "");
}

INSTANTIATE_TEST_SUITE_P(Table, Playback, ::testing::Values(PitchCase{1.0f, 440}, PitchCase{1.5f, 660}),
                         [](const ::testing::TestParamInfo<PitchCase>& info) {
                           return "Pitch" + std::to_string((int)(info.param.pitch * 10));
                         });

struct LoopCase {
  const char* name;
  int toneFrames;     // frames of 441 Hz tone at the start of the sound
  int silentFrames;   // frames of silence after it
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class PlaybackLoop : public ::testing::TestWithParam<LoopCase> {};

// What is wrong with a recording of a looping sound of length frames, or
// "" when nothing is.
std::string loopFault(const LoopCase& c, int length, const std::vector<int16_t>& s) {
  std::ostringstream fault;
  size_t frames = s.size() / 2;
  // The sounding part of the recording.
  size_t first = 0, last = 0;
  for (size_t i = 0; i < frames; ++i) {
    if (std::abs(s[2 * i]) > 3000) {
      if (!first) first = i;
      last = i;
    }
  }
  // (A fresh null sink starts its clock late: the recording holds only the
  // last second or so of what was played.)
  if (last - first <= (size_t)(3 * length)) {
    fault << "the loop did not go round three times: sound from frame " << first << " to " << last << " of " << frames;
    return fault.str();
  }
  if (c.silentFrames == 0) {
    // One tone from beginning to end: no step between neighbouring samples
    // beyond the tone's own steepest, no stretch near silence.
    // A fault at the seam would show at every one of them; a piece lost by
    // a late server or recorder at one or two places.
    size_t seams = (last - first) / length;
    int steepest = (int)std::ceil(0.5 * 32767 * 2 * M_PI / 100) + 40;
    size_t jumps = 0, gaps = 0, quietRun = 0;
    for (size_t i = first + 1; i < last; ++i) {
      int step = std::max(std::abs(s[2 * i] - s[2 * i - 2]), std::abs(s[2 * i + 1] - s[2 * i - 1]));
      jumps += step > steepest;
      // A period of the tone is quiet for at most a tenth of it near each
      // crossing.
      quietRun = std::abs(s[2 * i]) < 3000 ? quietRun + 1 : 0;
      gaps += quietRun == 20;
    }
    if (jumps + gaps > seams / 3) fault << jumps << " jumps and " << gaps << " gaps in the tone over " << seams << " seams";
    return fault.str();
  }
  // The bursts start every `length` frames.
  std::vector<size_t> starts;
  size_t quiet = 0;
  for (size_t i = first; i <= last; ++i) {
    if (std::abs(s[2 * i]) > 3000) {
      if (starts.empty() || quiet > (size_t)c.silentFrames / 2) starts.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  // The recording may begin inside a burst: the first start is not one.
  if (starts.size() < 4) {
    fault << "only " << starts.size() << " bursts";
    return fault.str();
  }
  // Within 50 ms of the end; in fact the next start is where the sound's
  // length says, give or take the tone's first samples below the mark. A
  // fault at the seam would move every start; a piece lost on the way moves
  // one or two.
  size_t exact = 0;
  for (size_t k = 2; k < starts.size(); ++k) {
    long apart = (long)(starts[k] - starts[k - 1]);
    if (std::abs(apart - length) <= 20) {
      ++exact;
    } else {
      fault << apart << " ";
    }
  }
  if (exact < (starts.size() - 2) * 2 / 3) return "bursts apart by " + fault.str() + "frames, not " + std::to_string(length);
  return "";
}

// A sound played in a loop comes out of the sink over and over with no gap
// at the seam: each start follows the one before after exactly the sound's
// length (to within half a millisecond), and a tone that fills the whole
// sound (a whole number of its periods) runs on without a jump. A fault at
// the seam shows at every seam; a piece lost by a late recorder at one or
// two, which the checks allow for.
TEST_P(PlaybackLoop, StartsAgainRightAtItsEnd) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  const LoopCase& c = GetParam();
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  TempDir dir;
  // 100 frames to a period: the tone ends where it began.
  std::vector<int16_t> tone = sine(441, 44100, c.toneFrames, 2, 0.5);
  tone.resize(tone.size() + 2 * c.silentFrames, 0);
  std::string path = dir.file("loop.wav");
  writeFile(path, simpleWav(tone));
  const int length = c.toneFrames + c.silentFrames;
  Recording r = recordWithoutXrun(
      sink, {"BRASTEL_AUDIO_SOUND=" + path, "BRASTEL_AUDIO_LOOP=1", "BRASTEL_AUDIO_SECONDS=3.0"});
  ASSERT_EQ(r.helper.exitStatus, 0) << r.helper.err;
  EXPECT_EQ(r.helper.err.empty() ? loopFault(c, length, r.samples) : r.helper.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, PlaybackLoop,
                         ::testing::Values(LoopCase{"ToneFillingTheSound", 4400, 0},
                                           LoopCase{"BurstThenSilence", 2200, 2200}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// The game's shots: the main thread sets a shared sound's volume and plays
// it every few milliseconds while the output thread mixes. The shots reach
// the sink, sixteen at a time at most, and nothing else is touched by both
// threads outside the mixer's lock: a ThreadSanitizer build of this test
// reports any such access on the helper's standard error.
TEST(PlaybackShots, SoundsStartedWhileTheOutputMixes) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  TempDir dir;
  std::string wav = dir.file("shot.wav");
  writeFile(wav, simpleWav(sine(300, 44100, 4410, 2, 0.5)));
  Recording r = recordWhilePlaying(sink, {"BRASTEL_AUDIO_SOUND=" + wav, "BRASTEL_AUDIO_SECONDS=2.5"}, "shots");
  ASSERT_EQ(r.helper.exitStatus, 0) << r.helper.err;
  // Nothing but the reports of a late output thread on a busy machine.
  std::string err = r.helper.err;
  for (size_t at; (at = err.find("an xrun occured\n")) != std::string::npos;) err.erase(at, 16);
  EXPECT_EQ(err, "");
  EXPECT_GT(outputValue(r.helper.out, "plays"), 200) << r.helper.out;
  // Sixteen shots at 0.3 and 0.6 of a half-scale tone add up beyond full
  // scale: the sink hears the clamp.
  EXPECT_EQ(peak(r.samples, 0), 32767);
  EXPECT_EQ(peak(r.samples, 1), 32767);
}

// The producer stalls for 400 ms once the device plays steadily, so the
// device runs dry: the output reports the xrun, recovers and goes on
// playing the tone, for twenty turns more.
TEST(PlaybackXrun, SoundGoesOnAfterAnXrun) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  TempDir dir;
  std::string tone = toneFile(dir, 10 * 44100);
  Recording r = recordWhilePlaying(sink, {"BRASTEL_AUDIO_SOUND=" + tone, "BRASTEL_AUDIO_STALL_MS=400",
                                          "BRASTEL_AUDIO_CALLS_AFTER_STALL=20", "BRASTEL_AUDIO_SECONDS=15"});
  ASSERT_EQ(r.helper.exitStatus, 0) << r.helper.err;
  EXPECT_NE(r.helper.err.find("an xrun occured\n"), std::string::npos) << r.helper.err;
  EXPECT_EQ(r.helper.err.find("poll failed"), std::string::npos) << r.helper.err;
  EXPECT_EQ(r.helper.err.find("playback callback failed"), std::string::npos) << r.helper.err;
  EXPECT_EQ(r.helper.err.find("write failed"), std::string::npos) << r.helper.err;
  // The thread went on asking for samples after the stall.
  EXPECT_GE(outputValue(r.helper.out, "callsAfterStall"), 3) << r.helper.out;
  // And the sink heard the tone again after the silence of the stall: the
  // blocks sound, fall silent, sound again. (A fresh null sink starts its
  // clock late, so the recording need not hold the whole tone.)
  std::string blocks = loudness(r.samples, 0);
  size_t firstSound = blocks.find('#');
  ASSERT_NE(firstSound, std::string::npos) << blocks;
  size_t gap = blocks.find('.', firstSound);
  ASSERT_NE(gap, std::string::npos) << blocks;
  size_t again = blocks.find('#', gap);
  ASSERT_NE(again, std::string::npos) << blocks;
  size_t sounding = 0;
  for (size_t i = again; i < blocks.size(); ++i) sounding += blocks[i] == '#';
  EXPECT_GT(sounding, 20u) << blocks;
}

// While a sound server paces the device, the output thread sleeps between
// its turns instead of polling in a loop: each turn fills thousands of
// frames, and the thread's processor time stays a small part of the sound
// it produced. Both are counted in frames and in the thread's own processor
// time, which a busy machine does not stretch.
TEST(PlaybackCpu, OutputThreadDoesNotSpin) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  TempDir dir;
  std::string tone = toneFile(dir, 44100);
  // A second and a half of sound, however long the sink takes to start.
  HelperResult r = runHelper("play", {"BRASTEL_AUDIO_SOUND=" + tone, "BRASTEL_AUDIO_FRAMES=66150",
                                      "BRASTEL_AUDIO_SECONDS=15", "PULSE_SINK=" + sink.name});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  double frames = outputValue(r.out, "frames");
  double calls = outputValue(r.out, "calls");
  double cpu = outputValue(r.out, "threadCpu");
  ASSERT_GT(frames, 22050) << r.out;
  ASSERT_GT(calls, 0) << r.out;
  // The thread wakes once half its buffer is free (about 2500 frames, 56 ms);
  // woken by every period of the sound server's plugin, it would take a few
  // hundred at a time.
  EXPECT_GT(frames / calls, 2048) << r.out;
  // A spinning thread would spend about as long as the sound lasts; a paced
  // one a few per cent of it at most.
  EXPECT_LT(cpu / (frames / 44100.0), 0.25) << r.out;
}

}  // namespace
