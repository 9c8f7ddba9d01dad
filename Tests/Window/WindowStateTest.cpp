// What the window system tells the engine about a window besides its size:
// the smallest size it may be made, whether it is iconified, and whether the
// pointer is over it with the keyboard's focus. Each test runs on an X
// server and window manager of its own, as a desktop would.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

#include "Support/OwnXServer.h"
#include "Support/TestSupport.h"
#include <Tesk/X11.h>

using namespace Tesk;
using namespace TestSupport;

namespace {

// Pumps the window's events until done() holds or the time is up.
bool pumpFor(const std::function<bool()>& done, double seconds) {
  const double deadline = now() + seconds;
  while (!done()) {
    if (now() > deadline) return false;
    System::waitForEvents(0.05);
    System::handleMessages();
  }
  return true;
}

class WindowState : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
    initDisplays();
    WindowOptions o;
    o.title = "state";
    o.width = 400;
    o.height = 300;
    o.minWidth = 320;
    o.minHeight = 240;
    window = System::createWindow(o);
    handle = System::windowHandle(window);
    ASSERT_TRUE(pumpFor([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(xDisplay(), handle, &a) && a.map_state == IsViewable;
    }, 20));
  }

  OwnXServer x;
  int window = -1;
  unsigned long handle = 0;
};

}  // namespace

TEST_F(WindowState, TheWindowManagerIsToldTheSmallestSize) {
  XSizeHints hints = {};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(xDisplay(), handle, &hints, &supplied));
  ASSERT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 320);
  EXPECT_EQ(hints.min_height, 240);
}

TEST_F(WindowState, IconifiedAndRestored) {
  EXPECT_FALSE(System::isIconified(window));
  ASSERT_TRUE(XIconifyWindow(xDisplay(), handle, DefaultScreen(xDisplay())));
  XFlush(xDisplay());
  ASSERT_TRUE(pumpFor([&] { return System::isIconified(window); }, 20)) << "never seen iconified";
  // Restored as a task bar would: mapped again.
  XMapRaised(xDisplay(), handle);
  XFlush(xDisplay());
  ASSERT_TRUE(pumpFor([&] { return !System::isIconified(window); }, 20)) << "never seen restored";
}

TEST_F(WindowState, ThePointerLeavingTheWindowIsSeen) {
  int left, top, width, height;
  windowRootPosition(handle, left, top, width, height);
  fakeMotion(left + width / 2, top + height / 2);
  ASSERT_TRUE(pumpFor([&] { return System::pointerInWindow(window); }, 10));
  // Out through the right edge, a pixel at a time as a slow hand would.
  for (int dx = width / 2 - 3; dx <= width / 2 + 3; ++dx) fakeMotion(left + width / 2 + dx, top + height / 2);
  ASSERT_TRUE(pumpFor([&] { return !System::pointerInWindow(window); }, 10)) << "the pointer left unseen";
  fakeMotion(left + width / 2, top + height / 2);
  ASSERT_TRUE(pumpFor([&] { return System::pointerInWindow(window); }, 10)) << "the pointer came back unseen";
}
