// The real game binary in its run folder, on the virtual X server.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <unistd.h>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
const char* Title = "Brastel!Brastel!";
}

class GameProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
  }
};

TEST_F(GameProcessTest, OpensItsWindowAndEndsWithStatusZeroOnEscape) {
  ChildProcess game({runDir() + "/brastel"}, runDir());
  unsigned long window = findWindow(Title, 30);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 10));
  int x, y, width, height;
  windowRootPosition(window, x, y, width, height);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  fakeMotion(x + 512, y + 384);  // keys go to the window under the pointer
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  const ProcessResult& r = game.wait(10);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST_F(GameProcessTest, ClosingTheWindowEndsWithStatusZero) {
  ChildProcess game({runDir() + "/brastel"}, runDir());
  unsigned long window = findWindow(Title, 30);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 10));
  requestClose(window);
  const ProcessResult& r = game.wait(10);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

// BRASTEL_SEED replays a battle: the seed is logged either way, and a value
// that is not a whole number ends the game before any window opens.
TEST_F(GameProcessTest, SeedComesFromTheEnvironmentOrTheClock) {
  struct Case {
    const char* environment;  // "" leaves BRASTEL_SEED unset
    int exitStatus;           // -1: the game runs and is ended with Escape
    const char* out;          // expected in standard output
    const char* err;          // expected in standard error
  } cases[] = {
      {"BRASTEL_SEED=4711", -1, "Random seed 4711\n", ""},
      {"BRASTEL_SEED=-12", -1, "Random seed -12\n", ""},
      {"", -1, "Random seed ", ""},
      {"BRASTEL_SEED=12abc", 1, "", "BRASTEL_SEED must be a whole number"},
      {"BRASTEL_SEED=", 1, "", "BRASTEL_SEED must be a whole number"},
      {"BRASTEL_SEED=99999999999", 1, "", "not \"99999999999\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    std::vector<std::string> environment = {"BRASTEL_SEED="};
    if (*c.environment) environment = {c.environment};
    if (c.exitStatus == 1) {
      // An empty value must reach the game as set-but-empty.
      std::vector<std::string> argv = {"/usr/bin/env", c.environment, runDir() + "/brastel"};
      const ProcessResult r = runProcess(argv, runDir(), {}, 20);
      EXPECT_EQ(r.exitStatus, 1);
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("Random seed"), std::string::npos) << r.out;
      continue;
    }
    ChildProcess game({runDir() + "/brastel"}, runDir(), environment);
    unsigned long window = findWindow(Title, 30);
    ASSERT_NE(window, 0ul) << game.wait(1).err;
    ASSERT_TRUE(waitViewable(window, 10));
    int x, y, width, height;
    windowRootPosition(window, x, y, width, height);
    fakeMotion(x + 512, y + 384);
    fakeKey(XK_Escape, true);
    fakeKey(XK_Escape, false);
    const ProcessResult& r = game.wait(10);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}
