#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <Tesk/Display.h>
#include <Tesk/Input.h>
#include <Tesk/System.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/TestSupport.h"
#include <Tesk/X11.h>

using namespace Tesk;
using namespace TestSupport;

namespace {
// The fake* helpers return once the server has handled their requests, and
// the server hands the events they make to the window's connection as it
// handles them. A round trip on that connection then brings every one of
// them into its queue, ahead of the reply: the next pump sees them all.
void deliverSentInput() { XSync(xDisplay(), False); }

// Every callback appends a line here, in the order the engine calls them.
std::vector<std::string> calls;

void record(const char* format, int a, int b, int c = 0, int d = 0, int e = 0) {
  char line[96];
  snprintf(line, sizeof(line), format, a, b, c, d, e);
  calls.push_back(line);
}

void onKeyDown(int key, int ch) { record("down %d %d", key, ch); }
void onKeyUp(int key, int ch) { record("up %d %d", key, ch); }
void onMove(int w, int x, int y, int dx, int dy) { record("move %d %d %d %d %d", w, x, y, dx, dy); }
void onPress(int w, int b, int x, int y) { record("press %d %d %d %d", w, b, x, y); }
void onRelease(int w, int b, int x, int y) { record("release %d %d %d %d", w, b, x, y); }
void onScroll(int w, int delta) { record("scroll %d %d", w, delta); }

const int WindowX = 40, WindowY = 30;
}  // namespace

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
    initDisplays();
    WindowOptions o;
    o.title = "input";
    o.width = 320;
    o.height = 240;
    o.x = WindowX;
    o.y = WindowY;
    window = System::createWindow(o);
    ASSERT_TRUE(waitViewable(System::windowHandle(window)));
    Keyboard::the()->keyDown = onKeyDown;
    Keyboard::the()->keyUp = onKeyUp;
    Mouse::the()->move = onMove;
    Mouse::the()->press = onPress;
    Mouse::the()->release = onRelease;
    Mouse::the()->scroll = onScroll;
    // Keys go to the window under the pointer (the server's focus follows it).
    fakeMotion(WindowX + 10, WindowY + 10);
    settle();
    calls.clear();
  }

  // Handles everything sent so far: see deliverSentInput.
  void settle() {
    deliverSentInput();
    System::handleMessages();
  }

  void tap(KeySym key) {
    fakeKey(key, true);
    fakeKey(key, false);
    settle();
  }

  int window = -1;
};

TEST_F(InputTest, KeysReachTheCallbacksWithEngineCodes) {
  struct Case {
    KeySym symbol;
    const char* down;
    const char* up;
  };
  const Case cases[] = {
      {XK_a, "down 65 97", "up 65 97"},         {XK_z, "down 90 122", "up 90 122"},
      {XK_7, "down 55 55", "up 55 55"},         {XK_space, "down 32 32", "up 32 32"},
      {XK_Left, "down 274 32", "up 274 32"},    {XK_Up, "down 275 32", "up 275 32"},
      {XK_Right, "down 276 32", "up 276 32"},   {XK_Down, "down 277 32", "up 277 32"},
      {XK_Return, "down 261 32", "up 261 32"},  {XK_BackSpace, "down 259 32", "up 259 32"},
      {XK_Tab, "down 257 32", "up 257 32"},     {XK_Delete, "down 263 32", "up 263 32"},
      {XK_Control_L, "down 289 32", "up 289 32"}, {XK_Shift_R, "down 288 32", "up 288 32"},
      {XK_p, "down 80 112", "up 80 112"},       {XK_F12, "down 311 32", "up 311 32"},
      {XK_minus, "down 45 45", "up 45 45"},     {XK_equal, "down 61 61", "up 61 61"},
      {XK_KP_Add, "down 43 43", "up 43 43"},    {XK_KP_Subtract, "down 45 45", "up 45 45"},
  };
  for (const Case& c : cases) {
    calls.clear();
    tap(c.symbol);
    ASSERT_EQ(calls.size(), 2u) << XKeysymToString(c.symbol);
    EXPECT_EQ(calls[0], c.down);
    EXPECT_EQ(calls[1], c.up);
  }
  // A key the engine does not know gives no callback.
  calls.clear();
  tap(XK_F5);
  EXPECT_TRUE(calls.empty());
}

TEST_F(InputTest, ShiftedLettersAreNotReported) {
  fakeKey(XK_Shift_L, true);
  tap(XK_a);
  fakeKey(XK_Shift_L, false);
  settle();
  std::vector<std::string> expected = {"down 288 32", "up 288 32"};
  EXPECT_EQ(calls, expected);
}

TEST_F(InputTest, MotionReportsDifferencesAfterTheFirstPosition) {
  // The pointer entered the window in SetUp; a fresh mouse has seen one motion
  // there already, so reset to the state of a new process first.
  Mouse::the()->moved = false;
  fakeMotion(WindowX + 50, WindowY + 60);
  settle();
  EXPECT_TRUE(calls.empty());  // the first motion only records the position
  fakeMotion(WindowX + 55, WindowY + 58);
  settle();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "move 0 55 58 5 -2");
  calls.clear();
  Mouse::the()->_moved(window, 55, 58);  // the same position again
  EXPECT_TRUE(calls.empty());
}

TEST_F(InputTest, ButtonsAndWheel) {
  fakeMotion(WindowX + 100, WindowY + 120);
  settle();
  calls.clear();
  struct Case {
    unsigned button;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {1, {"press 0 0 100 120", "release 0 0 100 120"}},
      {3, {"press 0 1 100 120", "release 0 1 100 120"}},
      {4, {"scroll 0 -1"}},
      {5, {"scroll 0 1"}},
      {2, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    fakeButton(c.button, true);
    fakeButton(c.button, false);
    settle();
    EXPECT_EQ(calls, c.expected) << "button " << c.button;
  }
}

namespace {
// Callbacks registered with a user pointer: each notes what it is handed
// into the strings it points to.
void keyDownFor(void* user, int key, int ch) { static_cast<std::vector<std::string>*>(user)->push_back("down " + std::to_string(key)); }
void keyUpFor(void* user, int key, int ch) { static_cast<std::vector<std::string>*>(user)->push_back("up " + std::to_string(key)); }
void moveFor(void* user, int w, int x, int y, int dx, int dy) {
  static_cast<std::vector<std::string>*>(user)->push_back("move " + std::to_string(x) + " " + std::to_string(y));
}
void pressFor(void* user, int w, int b, int x, int y) { static_cast<std::vector<std::string>*>(user)->push_back("press " + std::to_string(b)); }
void releaseFor(void* user, int w, int b, int x, int y) { static_cast<std::vector<std::string>*>(user)->push_back("release " + std::to_string(b)); }
void scrollFor(void* user, int w, int delta) { static_cast<std::vector<std::string>*>(user)->push_back("scroll " + std::to_string(delta)); }
std::vector<std::string>* framesUser = nullptr;
void frameFor(void* user) {
  framesUser = static_cast<std::vector<std::string>*>(user);
  System::stop();
}
}  // namespace

// What the application registers with a user pointer is handed it, after
// the plain callbacks, for keys, buttons, the wheel, motion and the frame.
TEST_F(InputTest, CallbacksWithAUserPointerAreHandedIt) {
  std::vector<std::string> seen;
  Keyboard::the()->user = &seen;
  Keyboard::the()->keyDownFor = keyDownFor;
  Keyboard::the()->keyUpFor = keyUpFor;
  Mouse::the()->user = &seen;
  Mouse::the()->moveFor = moveFor;
  Mouse::the()->pressFor = pressFor;
  Mouse::the()->releaseFor = releaseFor;
  Mouse::the()->scrollFor = scrollFor;
  tap(XK_p);
  fakeMotion(WindowX + 30, WindowY + 40);
  fakeButton(3, true);
  fakeButton(3, false);
  fakeButton(5, true);
  fakeButton(5, false);
  settle();
  const std::vector<std::string> expected = {"down 80", "up 80", "move 30 40", "press 1", "release 1", "scroll 1"};
  EXPECT_EQ(seen, expected);
  // The plain callbacks were called too, first.
  EXPECT_EQ(calls.front(), "down 80 112");
  System::setCallback(frameFor, &seen);
  System::start();
  EXPECT_EQ(framesUser, &seen);
  System::setCallback(nullptr);
}

namespace {
int framesAfterStop = -1;
int frames = 0;
void countFrames() {
  ++frames;
  if (framesAfterStop >= 0) ++framesAfterStop;
  if (frames == 3) {
    fakeKey(XK_Escape, true);
    fakeKey(XK_Escape, false);
    // Both halves are in the queue before this pass's pump.
    deliverSentInput();
  }
}
void stopFromFrame() {
  ++frames;
  System::stop();
  // The rest of the queue is still drained once after the callback.
  fakeMotion(WindowX + 20, WindowY + 20);
  deliverSentInput();
}
}  // namespace

TEST_F(InputTest, EscapeEndsTheLoopAfterTheCurrentPassAndIsNotReported) {
  System::setCallback(countFrames);
  System::start();  // returns once Escape has been seen
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 4);
  for (const std::string& c : calls) EXPECT_EQ(c.find("down"), std::string::npos) << c;
}

TEST_F(InputTest, StopFromTheFrameCallbackStillDrainsTheQueue) {
  System::setCallback(stopFromFrame);
  Mouse::the()->moved = true;
  Mouse::the()->lastX = 10;
  Mouse::the()->lastY = 10;
  System::start();
  EXPECT_EQ(frames, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "move 0 20 20 10 10");
}

TEST_F(InputTest, LoopWithoutFrameCallbackStillEndsOnEscape) {
  System::setCallback(nullptr);
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  System::start();  // returns once Escape has been seen
  EXPECT_FALSE(System::isRunning());
  // Escape stops the loop and is reported to nobody.
  EXPECT_TRUE(calls.empty()) << calls[0];
}

TEST_F(InputTest, WindowManagerCloseRequestEndsTheLoop) {
  requestClose(System::windowHandle(window));
  System::setCallback(nullptr);
  System::start();
  EXPECT_FALSE(System::isRunning());
}

TEST_F(InputTest, LockWarpsToTheCentreAndReportsRelativeMotion) {
  Mouse* mouse = Mouse::the();
  fakeMotion(WindowX + 30, WindowY + 40);
  settle();
  mouse->lock(window);
  EXPECT_TRUE(mouse->isLocked());
  EXPECT_EQ(mouse->centerX, 160);
  EXPECT_EQ(mouse->centerY, 120);
  EXPECT_EQ(mouse->savedX, 30);
  EXPECT_EQ(mouse->savedY, 40);
  settle();
  calls.clear();
  fakeMotion(WindowX + 170, WindowY + 115);
  settle();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "move 0 160 120 10 -5");
  mouse->unlock(window);
  EXPECT_FALSE(mouse->isLocked());
  int x = -1, y = -1;
  mouse->getPosition(window, x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}
