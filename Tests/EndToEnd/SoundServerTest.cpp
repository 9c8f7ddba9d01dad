// The real game and its sound server: when ALSA's default device cannot be
// opened at the start, and when the server goes away during play and comes
// back.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <signal.h>

#include <sstream>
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

// The lines of a text that contain a piece.
int linesWith(const std::string& text, const std::string& piece) {
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) count += line.find(piece) != std::string::npos;
  return count;
}

// Reads the game's output until its standard error holds the text on the
// given number of lines.
bool waitForError(ChildProcess& game, const std::string& text, int lines, double limitSeconds) {
  double deadline = now() + limitSeconds;
  while (linesWith(game.result.err, text) < lines) {
    if (now() > deadline || !game.running()) return false;
    game.drain(0.05);
  }
  return true;
}

// A sound server of the game's own crashes and later restarts, twice, while
// the war plays: the game goes on (it ends on Escape with status 0), says so
// once each time on standard error, and its music is heard again once the
// server is back.
TEST(GameWithSoundServerRestarts, PlaysOnAndIsHeardAgain) {
  if (!useInputDisplay()) GTEST_FAIL() << "no X server for input tests: run the tests through scripts/test.sh";
  PrivateSoundServer server("game_restart_sink");
  ASSERT_TRUE(server.start()) << "the private sound server did not start";
  const std::string monitor = server.sink + ".monitor";
  ChildProcess game({runDir() + "/brastel"}, runDir(), server.environment());
  unsigned long window = findWindow("Brastel!Brastel!", 30);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 10));
  ASSERT_TRUE(waitForSound(monitor, 0.01, 30, server.environment())) << "no music at the start";

  for (int restart = 1; restart <= 2; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    server.stop(restart == 1 ? SIGKILL : SIGTERM);
    ASSERT_TRUE(waitForError(game, "sound device lost", restart, 30)) << game.result.err;
    ASSERT_TRUE(server.start()) << "the private sound server did not start again";
    EXPECT_TRUE(waitForSound(monitor, 0.01, 30, server.environment())) << "no music after the restart";
    ASSERT_TRUE(waitForError(game, "sound device open again", restart, 30)) << game.result.err;
    ASSERT_TRUE(game.running()) << game.result.err;
  }
  EXPECT_EQ(linesWith(game.result.err, "sound device lost"), 2) << game.result.err;
  EXPECT_EQ(linesWith(game.result.err, "sound device open again"), 2) << game.result.err;

  int x, y, width, height;
  windowRootPosition(window, x, y, width, height);
  fakeMotion(x + width / 2, y + height / 2);  // keys go to the window under the pointer
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  const ProcessResult& r = game.wait(30);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

}  // namespace
