// --fullscreen: the window asks the window manager for the whole screen
// (openbox here, as a desktop would), and is the screen's size even where
// no window manager is there to grant it. Each test runs in a process of its
// own, with an X server of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "Support/OwnXServer.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
bool isFullscreen(unsigned long window) {
  const std::vector<std::string> state = windowAtomsProperty(window, "_NET_WM_STATE");
  return std::find(state.begin(), state.end(), "_NET_WM_STATE_FULLSCREEN") != state.end();
}
}  // namespace

TEST(Fullscreen, UnderAWindowManagerTheWindowCoversTheScreen) {
  OwnXServer x;
  ASSERT_TRUE(x.start(true));
  ChildProcess game({runDir() + "/brastel", "--mute", "--fullscreen"}, "/");
  const unsigned long window = findWindowOfProcess(game.pid, 60);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 20));
  int wx = -1, wy = -1, width = 0, height = 0;
  const double deadline = now() + 20;
  while (now() < deadline && !(isFullscreen(window) && wx == 0 && wy == 0 && width == 1280 && height == 1024)) {
    game.drain(0.05);
    windowRootPosition(window, wx, wy, width, height);
  }
  EXPECT_TRUE(isFullscreen(window));
  EXPECT_EQ(wx, 0);
  EXPECT_EQ(wy, 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  requestClose(window);
  EXPECT_EQ(game.wait(20).exitStatus, 0) << game.result.err;
}

TEST(Fullscreen, WithoutAWindowManagerTheWindowIsTheScreensSize) {
  OwnXServer x;
  ASSERT_TRUE(x.start(false));
  // --window sets the size of the window when not full screen; here it is ignored.
  ChildProcess game({runDir() + "/brastel", "--mute", "--fullscreen", "--window", "800x600"}, "/");
  const unsigned long window = findWindowOfProcess(game.pid, 60);
  ASSERT_NE(window, 0ul) << game.wait(1).err;
  ASSERT_TRUE(waitViewable(window, 20));
  int wx, wy, width, height;
  windowRootPosition(window, wx, wy, width, height);
  EXPECT_EQ(wx, 0);
  EXPECT_EQ(wy, 0);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  EXPECT_TRUE(isFullscreen(window));
  requestClose(window);
  EXPECT_EQ(game.wait(20).exitStatus, 0) << game.result.err;
}
