// The real game in its run folder on the virtual X server, playing into a
// null sink of its own: what a player sees and hears in the first seconds.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Support/Harness.h"
#include "Support/Pixels.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {
const char* Title = "Brastel!Brastel!";

bool isNearlyWhite(uint32_t p) { return red(p) > 225 && green(p) > 225 && blue(p) > 225; }

// The share of pixels in a rectangle that pass a test.
double share(const Capture& c, int x0, int y0, int x1, int y1, bool (*test)(uint32_t)) {
  int hits = 0, total = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++total) hits += test(c.at(x, y));
  return total ? (double)hits / total : 0;
}

double differingShare(const Capture& a, const Capture& b) {
  if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return (double)differing / a.pixels.size();
}

// Keeps a capture for a person to look at when BRASTEL_SCREENSHOT_DIR is set.
void keep(const Capture& c, const char* name) {
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (dir && *dir) savePpm(c, std::string(dir) + "/" + name + ".ppm");
}

}  // namespace

class GameShellTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
    REQUIRE_GAME_SINK();
  }

  // Starts the game and waits for its window, with the pointer in its middle.
  // The war's seed is fixed: the stones lie where the seed puts them, and with
  // the clock's seed one now and then fills the bottom of the intro's view
  // (1 start in 40 did).
  void startGame() {
    game.reset(
        new ChildProcess({runDir() + "/brastel"}, runDir(), {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=1"}));
    started = now();
    window = findWindow(Title, 30);
    ASSERT_NE(window, 0ul) << game->wait(1).err;
    ASSERT_TRUE(waitViewable(window, 10));
    int x, y, w, h;
    windowRootPosition(window, x, y, w, h);
    fakeMotion(x + 512, y + 384);
  }

  // Waits for the first frame, the end of the start-up: the game's clock
  // starts there. Returns the capture of that frame.
  Capture waitForFirstFrame() {
    Capture c;
    double deadline = now() + 30;
    do {
      c = captureWindow(window);
      bool blank = true;
      for (uint32_t p : c.pixels)
        if (p != 0) {
          blank = false;
          break;
        }
      if (!blank) break;
      usleep(20000);
    } while (now() < deadline);
    started = now();
    return c;
  }

  // Captures the window until a capture passes the test; the last capture
  // either way. The limit is generous: a busy machine draws slowly.
  Capture captureUntil(const std::function<bool(const Capture&)>& test, double limitSeconds = 60) {
    double deadline = now() + limitSeconds;
    Capture c;
    do {
      c = captureWindow(window);
      if (test(c)) break;
      usleep(20000);
    } while (now() < deadline);
    return c;
  }

  void pressEscapeAndExpectExit() {
    fakeKey(XK_Escape, true);
    fakeKey(XK_Escape, false);
    const ProcessResult& r = game->wait(30);
    EXPECT_FALSE(r.timedOut) << "the game did not end after Escape";
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }

  std::unique_ptr<ChildProcess> game;
  unsigned long window = 0;
  double started = 0;
};

TEST_F(GameShellTest, IntroShowsTheTerrainFromLowWithItsTextAndPlaysTheMusic) {
  startGame();
  Capture intro = waitForFirstFrame();
  keep(intro, "intro");
  ASSERT_EQ(intro.width, 1024);
  ASSERT_EQ(intro.height, 768);
  // Low and oblique: the desert to the horizon, nowhere the clear colour.
  EXPECT_EQ(share(intro, 0, 0, 1024, 768, isBlack), 0);
  EXPECT_GT(share(intro, 0, 600, 1024, 768, isSand), 0.8);
  // The title "Brastel!" centred on 512 below y 284, and the two lines of the
  // intro text below it, in white.
  EXPECT_GT(share(intro, 412, 284, 612, 340, isNearlyWhite), 0.03);
  EXPECT_GT(share(intro, 150, 434, 874, 520, isNearlyWhite), 0.02);
  EXPECT_EQ(share(intro, 0, 600, 1024, 768, isNearlyWhite), 0);

  // The war march plays on the game's sink (whose monitor, just woken, may
  // deliver late).
  EXPECT_TRUE(waitForSound(gameSink() + ".monitor", 0.01)) << "no music on the game's sink";

  pressEscapeAndExpectExit();
}

TEST_F(GameShellTest, AfterTheIntroTheCameraLooksDownAndTheArrowKeysMoveIt) {
  startGame();
  waitForFirstFrame();
  // The intro lasts 8 seconds of the game's time; then the camera comes to
  // rest looking straight down, the counters at the top left: wait for a
  // view like that which stays in place from one capture to the next. A
  // camera that moves changes nearly every pixel (the sand is grainy); the
  // tanks rolling in and the counters change a few per cent at most, more
  // between captures far apart on a busy machine.
  const double stillLimit = 0.1;
  Capture previous;
  Capture above = captureUntil([&](const Capture& c) {
    bool settled = share(c, 312, 0, 712, 8, isSand) > 0.9 && share(c, 0, 120, 1024, 768, isNearlyWhite) == 0 &&
                   share(c, 15, 15, 215, 105, isNearlyWhite) > 0.02 && differingShare(previous, c) < stillLimit;
    previous = c;
    return settled;
  });
  keep(above, "above");
  // From above: sand up to the top of the window, no intro text; the
  // counters at the top left.
  EXPECT_GT(share(above, 312, 0, 712, 8, isSand), 0.9);
  EXPECT_GT(share(above, 312, 300, 712, 500, isSand), 0.9);
  EXPECT_EQ(share(above, 0, 120, 1024, 768, isNearlyWhite), 0);
  EXPECT_GT(share(above, 15, 15, 215, 105, isNearlyWhite), 0.02);

  Capture still = captureWindow(window);
  EXPECT_LT(differingShare(above, still), stillLimit) << "the view moves by itself";
  // Held down, Right moves the view until most of it has changed.
  fakeKey(XK_Right, true);
  Capture moved = captureUntil([&](const Capture& c) { return differingShare(above, c) > 0.2; });
  fakeKey(XK_Right, false);
  keep(moved, "moved");
  EXPECT_GT(differingShare(above, moved), 0.2) << "holding Right did not move the view";
  pressEscapeAndExpectExit();
}

TEST_F(GameShellTest, ALeftClickSkipsTheIntro) {
  startGame();
  Capture intro = waitForFirstFrame();
  // The intro by its title.
  ASSERT_GT(share(intro, 412, 284, 612, 340, isNearlyWhite), 0.03) << "not the intro";
  fakeButton(1, true);
  fakeButton(1, false);
  Capture skipped = captureUntil([](const Capture& c) {
    return share(c, 412, 284, 612, 340, isNearlyWhite) < 0.005 && share(c, 312, 0, 712, 8, isSand) > 0.9;
  });
  // The view from above came before the intro could have ended by itself:
  // the game's clock, which starts at its first frame, runs 8 seconds of
  // intro on the wall clock however busy the machine is.
  EXPECT_LT(now() - started, 8.0) << "the click did not skip the intro";
  keep(skipped, "skipped");
  EXPECT_GT(share(skipped, 312, 0, 712, 8, isSand), 0.9);  // straight down from high
  EXPECT_EQ(share(skipped, 0, 120, 1024, 768, isNearlyWhite), 0);  // the intro text is gone
  EXPECT_GT(share(skipped, 15, 15, 215, 105, isNearlyWhite), 0.02);  // the counters are there
  pressEscapeAndExpectExit();
}

TEST(GameFiles, EachMissingFileEndsTheGameWithItsName) {
  REQUIRE_INPUT_DISPLAY();
  const char* cases[] = {
      "shader.frag",
      "Data/Meshes/stone.obj",
      "Data/Textures/particle.png",
      "Data/Textures/mapnormals.png",
      "Data/Fonts/arial34.vexlin",
      "Data/Meshes/flag.obj",
      "Data/Sounds/WarTheme.wav",
  };
  for (const char* missing : cases) {
    // A copy of the run folder made of links, without the one file.
    fs::path dir = fs::temp_directory_path() / ("brastel-missing-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(runDir())) {
      fs::path relative = fs::relative(e.path(), runDir());
      if (e.is_directory()) {
        fs::create_directories(dir / relative);
      } else if (relative != missing) {
        fs::create_symlink(e.path(), dir / relative);
      }
    }
    // The program is a link to the real one, which would find the intact
    // data beside itself: the copy is named as the data folder.
    ProcessResult r = runProcess({(dir / "brastel").string()}, dir.string(),
                                 {"PULSE_SINK=" + gameSink(), "BRASTEL_DATA_DIR=" + dir.string()}, 60);
    EXPECT_EQ(r.exitStatus, 1) << missing;
    EXPECT_NE(r.err.find(std::string("Could not open file ") + missing + "."), std::string::npos)
        << missing << ": " << r.err;
    fs::remove_all(dir);
  }
}
