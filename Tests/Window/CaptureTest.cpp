// The tests' window capture survives the window changing under it: another
// client resizes a window as fast as the server lets it while it is
// captured over and over. Read between its size and its pixels, a window
// that shrank fails with BadMatch, which Xlib's own handler would turn into
// the end of the test process; each capture is whole instead.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

TEST(Capture, AWindowResizedUnderItIsCapturedWholeOrTriedAgain) {
  REQUIRE_DISPLAY();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const unsigned long RED = 0xFF0000;
  XSetWindowAttributes attributes = {};
  attributes.background_pixel = RED;
  attributes.override_redirect = True;  // placed as asked, whatever manages the screen
  const Window window = XCreateWindow(d, DefaultRootWindow(d), 10, 10, 300, 200, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XMapRaised(d, window);
  XSync(d, False);
  ASSERT_TRUE(waitViewable(window, 20));

  // The other client: a process of its own with its own connection.
  const pid_t resizer = fork();
  ASSERT_GE(resizer, 0);
  if (resizer == 0) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) _exit(2);
    for (unsigned i = 0;; ++i) {
      XResizeWindow(other, window, i % 2 ? 300 : 120, i % 2 ? 200 : 80);
      XSync(other, False);
    }
  }
  int captured = 0, empty = 0;
  for (int i = 0; i < 400; ++i) {
    const Capture c = captureWindow(window);
    if (c.pixels.empty()) {
      ++empty;
      continue;
    }
    ++captured;
    ASSERT_TRUE((c.width == 300 && c.height == 200) || (c.width == 120 && c.height == 80))
        << c.width << " x " << c.height;
    ASSERT_EQ(c.pixels.size(), (size_t)c.width * c.height);
  }
  kill(resizer, SIGKILL);
  int status = 0;
  waitpid(resizer, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the resizer ended early";
  EXPECT_EQ(empty, 0) << "a window that is there is always captured in the end";
  EXPECT_EQ(captured, 400);

  // A window that is gone gives an empty capture, not the end of the test.
  XDestroyWindow(d, window);
  XSync(d, False);
  const Capture gone = captureWindow(window);
  EXPECT_TRUE(gone.pixels.empty());
  EXPECT_EQ(gone.width, 0);
  XCloseDisplay(d);
}
