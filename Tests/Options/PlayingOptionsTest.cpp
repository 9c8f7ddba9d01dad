// Options that change how the real game plays, on the virtual X server:
// --quiet leaves the log's warnings and errors only, --mute plays without a
// sound device, --window sizes the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

const char* const NO_SOUND_SERVER = "PULSE_SERVER=unix:/nonexistent/brastel-no-sound-server";

size_t count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Waits until the game's window shows the desert at the pixel (x, y), not black.
// Other tests' games open their windows on the same display and place, and
// may cover this one, which then reads black: it is raised before each look.
bool showsTheGame(ChildProcess& game, unsigned long window, int x, int y) {
  const double deadline = now() + 60;
  while (now() < deadline && game.running()) {
    raiseWindow(window);
    game.drain(0.1);
    const Capture c = captureWindow(window);
    if (x < c.width && y < c.height && c.at(x, y) != 0) return true;
  }
  return false;
}

class PlayingOptions : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
  }
};

}  // namespace

// Two games of the same seed side by side for the intro and 30 s of battle:
// the one without --quiet logs its displays, images, seed and its tanks'
// collisions, the quiet one nothing at all on standard output.
TEST_F(PlayingOptions, QuietLeavesOutTheCollisionsOfAThirtySecondBattle) {
  const double intro = 8, battle = 30;
  ChildProcess loud({runDir() + "/brastel", "--mute", "--seed", "7"}, "/", {"BRASTEL_SEED=", "BRASTEL_DATA_DIR="});
  ChildProcess quiet({runDir() + "/brastel", "--mute", "--quiet", "--seed", "7"}, "/",
                     {"BRASTEL_SEED=", "BRASTEL_DATA_DIR="});
  const unsigned long loudWindow = findWindowOfProcess(loud.pid, 60);
  const unsigned long quietWindow = findWindowOfProcess(quiet.pid, 60);
  ASSERT_NE(loudWindow, 0ul) << loud.wait(1).err;
  ASSERT_NE(quietWindow, 0ul) << quiet.wait(1).err;
  // The war's clock starts with the window; the quiet game has played its 30 s
  // of battle once that much time has passed since its window appeared.
  const double started = now();
  bool loudCollided = false;
  while (now() < started + intro + battle || !loudCollided) {
    loud.drain(0.1);
    quiet.drain(0.1);
    loudCollided = loud.result.out.find("Tank collided with ") != std::string::npos;
    ASSERT_TRUE(loud.running()) << loud.result.err;
    ASSERT_TRUE(quiet.running()) << quiet.result.err;
    ASSERT_LT(now(), started + 100) << "no collision in the loud game's battle";
  }
  requestClose(loudWindow);
  requestClose(quietWindow);
  const ProcessResult& l = loud.wait(20);
  const ProcessResult& q = quiet.wait(20);
  EXPECT_EQ(l.exitStatus, 0) << l.err;
  EXPECT_EQ(q.exitStatus, 0) << q.err;
  EXPECT_GT(count(l.out, "Tank collided with "), 0u);
  EXPECT_EQ(count(q.out, "Tank collided with "), 0u) << q.out.substr(0, 2000);
  EXPECT_EQ(count(q.out, "ttl over, killing."), 0u);
  for (const char* line : {"Head 1: ", "Image Data/", "Random seed 7\n"}) {
    EXPECT_NE(l.out.find(line), std::string::npos) << line;
    EXPECT_EQ(q.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(q.out, "");
}

// Without a sound server, --mute plays silently and says nothing about
// sound (without it the game plays too, and says so: see the end-to-end
// tests of the sound server), and ends as usual.
TEST_F(PlayingOptions, WithoutASoundDeviceMutePlaysSilently) {
  ChildProcess game({runDir() + "/brastel", "--mute"}, "/", {NO_SOUND_SERVER, "PULSE_SINK="});
  const unsigned long window = findWindowOfProcess(game.pid, 60);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 20));
  EXPECT_TRUE(showsTheGame(game, window, 512, 600)) << game.result.err;
  requestClose(window);
  const ProcessResult& r = game.wait(20);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err.find("audio device"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("sound"), std::string::npos) << r.err;
}

TEST_F(PlayingOptions, WindowGivesTheWindowsSize) {
  ChildProcess game({runDir() + "/brastel", "--mute", "--window", "700x500"}, "/");
  const unsigned long window = findWindowOfProcess(game.pid, 60);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 20));
  int x, y, width, height;
  windowRootPosition(window, x, y, width, height);
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 500);
  // The window manager is asked to keep it no smaller than the overlay's
  // text can be read in (WM_NORMAL_HINTS: flags, then x, y, width, height,
  // then the smallest width and height).
  const std::vector<unsigned long> hints = windowNumbersProperty(window, "WM_NORMAL_HINTS");
  ASSERT_GE(hints.size(), 7u);
  EXPECT_TRUE(hints[0] & (1 << 4)) << "no smallest size (PMinSize)";
  EXPECT_EQ(hints[5], 659u);
  EXPECT_EQ(hints[6], 494u);
  // The picture fills the whole window, to its far corner.
  EXPECT_TRUE(showsTheGame(game, window, 350, 350)) << "the window stays black";
  EXPECT_TRUE(showsTheGame(game, window, 690, 490)) << "the picture does not reach the corner";
  requestClose(window);
  EXPECT_EQ(game.wait(20).exitStatus, 0);
}
