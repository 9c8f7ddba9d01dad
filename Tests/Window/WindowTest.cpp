/*
 * Checks windows, heads and process-wide settings against a live X server: what the engine reports
 * is compared with what the server itself, or the text on stdout and stderr, says. A typical test
 * calls initDisplays, creates windows from the options helper, waits until they are viewable and
 * only then reads their place back. Window indices, the application name, the save path and the
 * list of heads are state of the whole process, and several tests expect its starting values, so
 * they need a process in which no earlier test has changed them. Failures that end the program are
 * watched from outside, in a child process.
 */
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <X11/extensions/Xinerama.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace Tesk;
using namespace TestSupport;

namespace {
WindowOptions options(int x, int y, int width = 1024, int height = 768, const char* title = "Brastel!") {
  WindowOptions o;
  o.title = title;
  o.width = width;
  o.height = height;
  o.x = x;
  o.y = y;
  return o;
}

}  // namespace

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
  }
};

// The window's name is the application name followed directly by the title, with no separator, so
// "Brastel!" given as both comes out doubled. The first window gets index 0 and its context is
// already current when createWindow returns.
TEST_F(WindowTest, GameWindowHasDoubledTitleAndItsPlace) {
  System::setName("Brastel!");
  initDisplays();
  int id = System::createWindow(options(100, 0));
  EXPECT_EQ(id, 0);
  EXPECT_EQ(System::windowCount(), 1);
  EXPECT_EQ(System::currentContext(), 0);
  Window w = System::windowHandle(id);
  ASSERT_TRUE(waitViewable(w));
  EXPECT_EQ(windowName(w), "Brastel!Brastel!");
  int x, y, width, height;
  windowRootPosition(w, x, y, width, height);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(System::windowWidth(id), 1024);
  EXPECT_EQ(System::windowHeight(id), 768);
  EXPECT_EQ(System::windowIndexOf(w), 0);
  // A handle that belongs to none of the engine's windows gives -1, which can't be mistaken for an
  // index.
  EXPECT_EQ(System::windowIndexOf(12345), -1);
  // The context is current and draws.
  EXPECT_NE(glXGetCurrentContext(), nullptr);
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(WindowTest, NegativePositionCentresOnTheDisplay) {
  initDisplays();
  DisplayInfo* d = primaryDisplay();
  ASSERT_NE(d, nullptr);
  int id = System::createWindow(options(-1, -1, 640, 480, nullptr));
  int x, y, width, height;
  ASSERT_TRUE(waitViewable(System::windowHandle(id)));
  windowRootPosition(System::windowHandle(id), x, y, width, height);
  // The head's own origin is added to half the space left over: on a head 1280 wide at x 0, a 640
  // wide window lands at 320.
  EXPECT_EQ(x, d->x + (d->width - 640) / 2);
  EXPECT_EQ(y, d->y + (d->height - 480) / 2);
  // A null title adds nothing to the name.
  EXPECT_EQ(windowName(System::windowHandle(id)), "TeskApplication");
}

TEST_F(WindowTest, HeadsAreLogged) {
  // Capturing has to begin before the first initDisplays, as that call prints the heads. The exact
  // comparison below would fail if the second call printed them again.
  testing::internal::CaptureStdout();
  initDisplays();
  initDisplays();  // runs once only
  std::string out = testing::internal::GetCapturedStdout();
  DisplayInfo* d = primaryDisplay();
  ASSERT_NE(d, nullptr);
  char expected[64];
  snprintf(expected, sizeof(expected), "Head 1: %ix%i @0;0\n", d->width, d->height);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(displayCount(), 1);
  EXPECT_EQ(d->number, 1);
  EXPECT_TRUE(d->isPrimary);
}

TEST_F(WindowTest, TwoHeadsAndTargetDisplays) {
  // The harness runs a second server with two heads of 800x600 and 1024x768.
  const char* twoHeads = getenv("BRASTEL_TWO_HEAD_DISPLAY");
  ASSERT_TRUE(twoHeads && *twoHeads) << "no two-head X server: run the tests through scripts/test.sh";
  // Must come before initDisplays, which then finds the two heads instead of the usual server.
  setenv("DISPLAY", twoHeads, 1);
  // The heads as the server itself reports them, asked directly.
  ::Display* probe = XOpenDisplay(twoHeads);
  ASSERT_NE(probe, nullptr) << twoHeads;
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(probe, &count);
  ASSERT_EQ(count, 2);
  std::string expected;
  char line[64];
  for (int i = 0; i < count; ++i) {
    snprintf(line, sizeof(line), "Head %i: %ix%i @%i;%i\n", i + 1, screens[i].width, screens[i].height,
             screens[i].x_org, screens[i].y_org);
    expected += line;
  }
  // The origins are copied out because XFree releases the array they are read from.
  int secondX = screens[1].x_org, secondY = screens[1].y_org;
  XFree(screens);
  XCloseDisplay(probe);

  testing::internal::CaptureStdout();
  initDisplays();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, expected);
  ASSERT_EQ(displayCount(), 2);
  // displayWidth and displayHeight take an index from 0, displayById the head's number from 1:
  // displayWidth(1) and displayById(2) speak of the same head.
  EXPECT_EQ(displayWidth(0), 800);
  EXPECT_EQ(displayWidth(1), 1024);
  EXPECT_EQ(displayHeight(1), 768);
  EXPECT_EQ(primaryDisplay()->number, 1);
  EXPECT_EQ(primaryDisplay()->width, 800);
  EXPECT_EQ(displayById(2)->width, 1024);
  EXPECT_FALSE(displayById(2)->isPrimary);
  testing::internal::CaptureStderr();
  // An unknown number falls back to the first head and says so on stderr, rather than returning
  // null.
  EXPECT_EQ(displayById(7), primaryDisplay());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No display with id \"7\" found, returning first display\n");

  WindowOptions o = options(-1, -1, 512, 384);
  o.targetDisplay = 2;
  int id = System::createWindow(o);
  int x, y, width, height;
  ASSERT_TRUE(waitViewable(System::windowHandle(id)));
  windowRootPosition(System::windowHandle(id), x, y, width, height);
  // Centred on head 2, not on the whole screen: 256 right of and 192 below that head's origin.
  EXPECT_EQ(x, secondX + (1024 - 512) / 2);
  EXPECT_EQ(y, secondY + (768 - 384) / 2);
}

TEST_F(WindowTest, SecondWindowSharesObjectsWithTheFirst) {
  initDisplays();
  int a = System::createWindow(options(0, 0, 200, 200));
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // glGenTextures only reserves a name; glIsTexture stays false until the name has been bound
  // once. The bind happens in the first window's context, so the check made in the second one
  // proves the sharing.
  glBindTexture(GL_TEXTURE_2D, texture);
  int b = System::createWindow(options(300, 0, 200, 200));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(System::currentContext(), b);
  EXPECT_TRUE(glIsTexture(texture));
  System::makeCurrent(a);
  EXPECT_EQ(System::currentContext(), a);
  System::clearCurrent();
  EXPECT_EQ(System::currentContext(), -1);
}

TEST_F(WindowTest, ATableFullOfWindowsRefusesTheNextOne) {
  initDisplays();
  // Indices are handed out in order from 0, which makes MAX_WINDOWS itself the first index past
  // the table; asking its width below gives 0.
  for (int i = 0; i < System::MAX_WINDOWS; ++i) ASSERT_EQ(System::createWindow(options(0, 0, 64, 64)), i);
  testing::internal::CaptureStderr();
  EXPECT_EQ(System::createWindow(options(0, 0, 64, 64)), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not create window"), std::string::npos);
  EXPECT_EQ(System::windowCount(), System::MAX_WINDOWS);
  EXPECT_EQ(System::windowWidth(System::MAX_WINDOWS), 0);
}

// The game ends while its threads still build the level and connect to the
// sound server: ten times over, never by a signal.
TEST_F(WindowTest, DisplayThatPointsNowhereEndsTheGameWithStatusOne) {
  for (int run = 0; run < 10; ++run) {
    ProcessResult r = runProcess({runDir() + "/brastel"}, runDir(), {"DISPLAY=:4097"}, 20);
    EXPECT_EQ(r.signal, 0) << "run " << run;
    EXPECT_EQ(r.exitStatus, 1) << "run " << run;
    EXPECT_EQ(r.err, "main: Could not open display \":4097\"\n") << "run " << run;
    EXPECT_EQ(r.out.find("Could not open display"), std::string::npos) << "run " << run;
  }
}

// EXPECT_EXIT runs the block in a child, so neither the changed DISPLAY nor the exit reaches this
// process. The pattern is anchored at both ends and the lower-case "could" tells this message from
// the game's own.
TEST_F(WindowTest, WindowCreationWithoutAServerFailsThroughTheStartupPath) {
  // Window creation opens its own connection; without a server it fails with its own message.
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":4097", 1);
        System::createWindow(options(0, 0, 64, 64));
      },
      testing::ExitedWithCode(1), "^main: could not open display \":4097\"\n$");
}

// The display named, or that none was: the line says which server the game
// could not reach.
TEST_F(WindowTest, TheDisplayThatCannotBeOpenedIsNamed) {
  struct Case {
    const char* display;  // nullptr: DISPLAY unset
    const char* line;
  };
  const Case cases[] = {
      {":4097", "main: Could not open display \":4097\"\n"},
      {"unix:4098.0", "main: Could not open display \"unix:4098.0\"\n"},
      {nullptr, "main: Could not open display (DISPLAY is not set)\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = runProcess({runDir() + "/brastel", "--mute"}, runDir(),
                                       {std::string("DISPLAY=") + (c.display ? c.display : "")}, 20);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    // The whole of stderr is compared, so an additional line from another part of the game fails
    // the test too.
    EXPECT_EQ(r.err, c.line);
  }
}

TEST(System, SavePathIsBuiltOnceFromTheName) {
  System::setName("Brastel!");
  const char* p = System::savePath();
  EXPECT_EQ(std::string(p), std::string("\xC4\xB6~/.Brastel!/"));
  System::setName("Other");
  // Comparing pointers, not just text, shows that the later name neither rebuilt nor moved the
  // path: the first savePath call fixes it.
  EXPECT_EQ(System::savePath(), p);
  EXPECT_EQ(std::string(System::savePath()), std::string("\xC4\xB6~/.Brastel!/"));
}

TEST(System, ClockAndIdentity) {
  uint64_t a = System::timestamp();
  double t = System::time();
  // The timestamp counts microseconds since the epoch and time() gives seconds on the same clock,
  // hence the division by 1e6; the tolerance of one second covers the gap between the two calls.
  EXPECT_GT(a, 1700000000ull * 1000000ull);
  EXPECT_NEAR(t, a / 1e6, 1.0);
  EXPECT_EQ(System::frequency(), 1000000.0);
  EXPECT_STREQ(System::systemId(), "Linux");
  EXPECT_STREQ(System::videoFormats()[0], "ogv");
  // The list of formats ends with a null pointer, which is how a caller finds its length.
  EXPECT_EQ(System::videoFormats()[1], nullptr);
  EXPECT_STREQ(System::name(), "TeskApplication");
}
