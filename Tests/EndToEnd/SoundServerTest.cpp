// The real game and its sound server: when there is none at the start, and
// when the server goes away during play and comes back.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <signal.h>

#include <sstream>
#include <string>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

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

// White pixels where the game's notices stand: a band across the top
// middle of the default window, clear of the counters' corner, deep enough
// for a notice said on a few smaller lines.
int noticePixels(const Capture& c) {
  int n = 0;
  for (int y = 20; y < 84 && y < c.height; ++y)
    for (int x = 232; x < 792 && x < c.width; ++x) {
      const uint32_t p = c.at(x, y);
      n += red(p) > 230 && green(p) > 230 && blue(p) > 230;
    }
  return n;
}

// No sound server when the game starts: it opens its window and plays
// silently, says so once in the log (its own line, none of the library's)
// and once on screen, and is heard within a few seconds of a server
// starting. Escape still ends it with status 0.
TEST(GameWithoutSoundServer, PlaysSilentlyAndIsHeardOnceAServerStarts) {
  REQUIRE_INPUT_DISPLAY();
  PrivateSoundServer server("game_late_sink");
  ChildProcess game({runDir() + "/brastel", "--seed", "3"}, runDir(), server.environment());
  unsigned long window = findWindow("Brastel!Brastel!", 30);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 10));
  Capture said;
  double deadline = now() + 30;
  while (noticePixels(said = captureWindow(window)) < 150 && now() < deadline && game.running()) game.drain(0.02);
  EXPECT_GE(noticePixels(said), 150) << "no notice of the missing sound device on screen";
  ASSERT_TRUE(waitForError(game, "no sound device (", 1, 30)) << game.result.err;

  ASSERT_TRUE(server.start()) << "the private sound server did not start";
  EXPECT_TRUE(waitForSound(server.sink + ".monitor", 0.01, 30, server.environment()))
      << "no music once the server is there";
  ASSERT_TRUE(game.running()) << game.result.err;

  int x, y, width, height;
  windowRootPosition(window, x, y, width, height);
  fakeMotion(x + width / 2, y + height / 2);  // keys go to the window under the pointer
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  const ProcessResult& r = game.wait(30);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(linesWith(r.err, "no sound device"), 1) << r.err;
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("cannot open audio device"), std::string::npos) << r.err;
}

// A sound server of the game's own crashes and later restarts, twice, while
// the war plays: the game goes on (it ends on Escape with status 0), says so
// once each time on standard error, and its music is heard again once the
// server is back.
TEST(GameWithSoundServerRestarts, PlaysOnAndIsHeardAgain) {
  REQUIRE_INPUT_DISPLAY();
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
