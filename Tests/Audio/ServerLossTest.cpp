// The sound server goes away while the output plays (a PulseAudio restart,
// a crash) and comes back: the output thread notices, says so once, tries
// the device again every 2 s without a word, and once the server is back the
// sink hears the mixer again, from where the sound has got to meanwhile.
//
// The test runs a PulseAudio daemon of its own (its own runtime and state
// folders, a null sink), kills it under the playing helper and starts it
// again. What plays is a chirp whose pitch rises steadily, so that the pitch
// the sink hears tells how far into the sound the mixer is.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <Support/TestSupport.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "AudioTestSupport.h"

using namespace AudioTest;
using TestSupport::ChildProcess;
using TestSupport::PrivateSoundServer;
using TestSupport::now;

namespace {

// The chirp: its pitch rises from CHIRP_START Hz by CHIRP_RISE Hz per second
// of sound, so a pitch heard is a position in the sound.
const double CHIRP_START = 200;
const double CHIRP_RISE = 40;
const int CHIRP_SECONDS = 90;

std::vector<int16_t> chirp() {
  std::vector<int16_t> samples;
  const int frames = CHIRP_SECONDS * 44100;
  samples.reserve(2 * (size_t)frames);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    double t = i / 44100.0;
    int16_t v = (int16_t)std::lround(0.5 * 32767 * std::sin(phase));
    phase += 2 * M_PI * (CHIRP_START + CHIRP_RISE * t) / 44100.0;
    if (phase > 2 * M_PI) phase -= 2 * M_PI;
    samples.push_back(v);
    samples.push_back(v);
  }
  return samples;
}

// Records the private sink's monitor while it lasts, read as it arrives and
// cut into pieces of a tenth of a second.
class MonitorRecorder {
 public:
  static const int PIECE_FRAMES = 4410;

  explicit MonitorRecorder(const PrivateSoundServer& server)
      : parec({"/usr/bin/parec", "-d", server.sink + ".monitor", "--raw", "--format=s16le", "--rate=44100",
               "--channels=2", "--latency-msec=20"},
              "", server.environment()) {}

  // Reads for up to the given time; true when a new piece of the chirp
  // (loud all through) has arrived, with its position in the sound.
  bool nextLoudPiece(double seconds, double& position) {
    double deadline = now() + seconds;
    for (;;) {
      while (parsed + 4 * PIECE_FRAMES <= parec.result.out.size()) {
        std::vector<int16_t> piece(2 * PIECE_FRAMES);
        memcpy(piece.data(), parec.result.out.data() + parsed, 4 * PIECE_FRAMES);
        parsed += 4 * PIECE_FRAMES;
        if (TestSupport::rms(piece) > 0.3) {
          position = lastPosition = (toneFrequency(piece, 2, 0, 44100) - CHIRP_START) / CHIRP_RISE;
          return true;
        }
      }
      double left = deadline - now();
      if (left <= 0 || !parec.running()) return false;
      parec.drain(left < 0.05 ? left : 0.05);
    }
  }

  // Everything recorded until the recorder ended (with its server): the
  // position of the last loud piece, -1 when there was none.
  double lastLoudPosition() {
    parec.wait(10);
    double p;
    while (nextLoudPiece(0, p)) {
    }
    return lastPosition;
  }

  ChildProcess parec;
  size_t parsed = 0;
  double lastPosition = -1;
};

// The lines of the helper's standard error that are not about underruns,
// which a busy machine may cause at any time.
std::string reportedLines(const std::string& err) {
  std::istringstream lines(err);
  std::string line, kept;
  while (std::getline(lines, line))
    if (line != "an xrun occured") kept += line + "\n";
  return kept;
}

// Waits until text appears in the helper's standard error.
bool waitForReport(ChildProcess& helper, const std::string& text, double limitSeconds) {
  double deadline = now() + limitSeconds;
  while (helper.result.err.find(text) == std::string::npos) {
    if (now() > deadline || !helper.running()) return false;
    helper.drain(0.05);
  }
  return true;
}

struct Outage {
  int signal;         // how the server ends: SIGKILL (a crash) or SIGTERM (a restart)
  double awaySeconds; // how long it stays away: the failed tries fall into this
};

// This test program, started again as the helper that plays the chirp
// through the mixer on the private server; extra entries are added to the
// server's environment.
std::unique_ptr<ChildProcess> startChirpHelper(const PrivateSoundServer& server, const std::string& sound,
                                               const std::vector<std::string>& extra = {}) {
  std::vector<std::string> environment = server.environment();
  environment.push_back("BRASTEL_AUDIO_HELPER=play");
  environment.push_back("BRASTEL_AUDIO_SOUND=" + sound);
  environment.push_back("BRASTEL_AUDIO_SECONDS=" + std::to_string(CHIRP_SECONDS));
  environment.insert(environment.end(), extra.begin(), extra.end());
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  self[n > 0 ? n : 0] = 0;
  return std::unique_ptr<ChildProcess>(new ChildProcess({self}, "", environment));
}

TEST(PlaybackServerLoss, SoundComesBackFromWhereTheMusicIsNow) {
  TempDir dir;
  PrivateSoundServer server("loss_sink");
  ASSERT_TRUE(server.start(20)) << "the private sound server did not start";
  std::string sound = dir.file("chirp.wav");
  writeFile(sound, simpleWav(chirp()));
  std::unique_ptr<ChildProcess> started = startChirpHelper(server, sound);
  ChildProcess& helper = *started;

  std::unique_ptr<MonitorRecorder> recorder(new MonitorRecorder(server));
  double position;
  ASSERT_TRUE(recorder->nextLoudPiece(20, position)) << "the chirp was never heard: " << helper.wait(1).err;

  // A crash, then a restart that keeps the server away long enough for two
  // tries to fail.
  const Outage outages[] = {{SIGKILL, 3.0}, {SIGTERM, 5.0}};
  int round = 0;
  for (const Outage& outage : outages) {
    ++round;
    SCOPED_TRACE("outage " + std::to_string(round));
    // Something of the chirp after the first piece, so that the last piece
    // before the loss is one of this stretch.
    ASSERT_TRUE(recorder->nextLoudPiece(10, position));
    double killed = now();
    server.stop(outage.signal);
    double before = recorder->lastLoudPosition();
    ASSERT_GE(before, 0);

    // The loss is told once, at once; the game goes on.
    helper.drain(0.01);
    ASSERT_TRUE(waitForReport(helper, "sound device lost", 10)) << helper.result.err;
    // The server stays away for a while: the scenario, not a wait for
    // something to happen.
    double away = killed + outage.awaySeconds - now();
    if (away > 0) helper.drain(away);
    ASSERT_TRUE(helper.running()) << helper.result.err;

    ASSERT_TRUE(server.start(20)) << "the private sound server did not start again";
    double back = now();
    recorder.reset(new MonitorRecorder(server));
    double after;
    ASSERT_TRUE(recorder->nextLoudPiece(20, after)) << "the chirp did not come back: " << helper.result.err;
    double heard = now();
    EXPECT_LT(heard - back, 5.0) << "heard again " << heard - back << " s after the server's return";

    // The mixer went on while the server was away: the chirp comes back
    // further on by at least the time the server was away (less the moment
    // the output took to notice), and by no more than the time from the
    // loss to hearing it again.
    EXPECT_GT(after - before, outage.awaySeconds - 1.0) << "before " << before << " s, after " << after << " s";
    EXPECT_LT(after - before, heard - killed + 1.0) << "before " << before << " s, after " << after << " s";
    ASSERT_TRUE(waitForReport(helper, "sound device open again", 10)) << helper.result.err;
  }

  // One line for each loss and one for each return: none for the tries
  // in between.
  helper.drain(0.01);
  ASSERT_TRUE(helper.running()) << helper.result.err;
  std::string expected;
  for (int i = 0; i < round; ++i)
    expected += "sound device lost (Input/output error): trying to open it again every 2 s\nsound device open again\n";
  EXPECT_EQ(reportedLines(helper.result.err), expected);
}

// No sound server at all when the output starts: asked to play on, it says
// so in one line (none of the sound library's own), plays on silently, and
// is heard within a few seconds of a server starting.
TEST(PlaybackServerLoss, NoServerAtTheStartIsWaitedFor) {
  TempDir dir;
  PrivateSoundServer server("late_sink");
  std::string sound = dir.file("chirp.wav");
  writeFile(sound, simpleWav(chirp()));
  std::unique_ptr<ChildProcess> started = startChirpHelper(server, sound, {"BRASTEL_AUDIO_PLAY_ON=1"});
  ChildProcess& helper = *started;

  ASSERT_TRUE(waitForReport(helper, "no sound device (", 20)) << helper.result.err;
  // Past a try or two of the device, the helper still plays on.
  helper.drain(3.0);
  ASSERT_TRUE(helper.running()) << helper.result.err;

  ASSERT_TRUE(server.start(20)) << "the private sound server did not start";
  double back = now();
  MonitorRecorder recorder(server);
  double position;
  ASSERT_TRUE(recorder.nextLoudPiece(20, position)) << "the chirp was never heard: " << helper.result.err;
  EXPECT_LT(now() - back, 5.0) << "heard " << now() - back << " s after the server started";
  // The mixer ran meanwhile: the chirp is heard from where it has got to.
  EXPECT_GT(position, 3.0) << "heard from " << position << " s into the chirp";
  ASSERT_TRUE(waitForReport(helper, "sound device open again", 10)) << helper.result.err;

  std::string lines = reportedLines(helper.result.err);
  EXPECT_EQ(lines.find("ALSA lib"), std::string::npos) << lines;
  EXPECT_EQ(lines.rfind("no sound device (", 0), 0u) << lines;
  EXPECT_NE(lines.find(": trying to open it every 2 s\nsound device open again\n"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

}  // namespace
