// The real game when ALSA's default device cannot be opened: the sound
// server it plays into is not there.
#include <gtest/gtest.h>

#include <string>

#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

// The game opens its window first and its sound device right after: the end
// must come the same way every time, from the start-up itself, with the
// device's message and status 1, and never from a signal while the window
// and its GL objects are being torn down.
TEST(GameWithoutSoundServer, EveryRunEndsWithStatusOneAndTheDeviceMessage) {
  if (!useInputDisplay()) GTEST_FAIL() << "no X server for input tests: run the tests through tools/test.sh";
  const int runs = 30;
  int clean = 0;
  for (int run = 0; run < runs; ++run) {
    ProcessResult r = runProcess({runDir() + "/brastel"}, runDir(),
                                 {"PULSE_SERVER=unix:/nonexistent/brastel-no-sound-server", "PULSE_SINK="}, 30);
    EXPECT_FALSE(r.timedOut) << "run " << run;
    EXPECT_EQ(r.signal, 0) << "run " << run << ": " << r.err;
    EXPECT_EQ(r.exitStatus, 1) << "run " << run << ": " << r.err;
    // ALSA's own diagnostics may come first; the last two lines are the
    // game's: the device's message and how to play without sound.
    size_t at = r.err.rfind("cannot open audio device default (");
    EXPECT_NE(at, std::string::npos) << "run " << run << ": " << r.err;
    if (at != std::string::npos) {
      const std::string advice = ")\nStart the game with --mute to play without sound.\n";
      EXPECT_EQ(r.err.substr(r.err.find('\n', at) - 1), advice) << "run " << run << ": " << r.err;
    }
    clean += r.signal == 0 && r.exitStatus == 1 && at != std::string::npos;
  }
  EXPECT_EQ(clean, runs);
}

}  // namespace
