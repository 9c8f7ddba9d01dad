// The real game binary in its run folder, on the virtual X server.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <unistd.h>

#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
const char* Title = "Brastel!Brastel!";
}

class GameProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!useInputDisplay()) GTEST_FAIL() << "no X server for input tests: run the tests through scripts/test.sh";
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
