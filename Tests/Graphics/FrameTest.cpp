/*
 * Checks how Graphics::begin and Graphics::end switch the current GL context between windows and
 * which warnings they print. It also checks that a frame starts with the right viewport, keeps
 * render state from the frame before and presents what was cleared. The tests draw in window 0
 * from the fixture; the context test opens a second one.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/GraphicsState.h>
#include <Tesk/System.h>

using namespace Tesk;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
const char* BEGIN_WRONG = "begin: wrong glContext is active\n";
const char* END_NONE = "end: a glContext wasn't active\n";
const char* END_WRONG = "end: wrong glContext is active\n";

// Returns the number of the new window, 1 after the fixture's window 0. At x = 400 it lies clear
// of the first window, which spans x 0 to 319.
int secondWindow() {
  WindowOptions options;
  options.title = "second";
  options.width = 64;
  options.height = 48;
  options.x = 400;
  options.y = 0;
  return System::createWindow(options);
}
}  // namespace

using FrameTest = GraphicsTest;

TEST_F(FrameTest, ContextWarnings) {
  ASSERT_EQ(1, secondWindow());
  ASSERT_EQ(1, System::currentContext());
  struct Step {
    bool begin;       // begin, else end
    int window;
    // -1 already stands for no current context, so -2 marks a step that changes nothing
    // beforehand.
    int currentBefore;  // forced with setCurrentContext (-2: leave as it is)
    std::string log;    // standard error of the call
    int currentAfter;
  } steps[] = {
      {true, 0, -2, BEGIN_WRONG, 0},                   // window 1 was current after its creation
      {false, 0, -2, "", -1},                          // a proper frame on window 0
      {true, 0, -2, "", 0},                            // nothing current: no warning
      {true, 0, -2, "", 0},                            // already current: no warning
      {false, 1, -2, END_WRONG, -1},                   // ends the wrong window
      {false, 0, -2, std::string(END_NONE) + END_WRONG, -1},  // nothing current: both lines
      {true, 1, -2, "", 1},
      {false, 1, -2, "", -1},
      {true, 1, 0, BEGIN_WRONG, 1},
      {false, 1, -2, "", -1},
  };
  int index = 0;
  // The steps form one sequence: unless a step forces a context, it starts from the one the step
  // before left current. Inserting or moving a row changes what the later rows must expect.
  for (const Step& s : steps) {
    SCOPED_TRACE(index++);
    if (s.currentBefore != -2) System::makeCurrent(s.currentBefore);
    CaptureStderr();
    if (s.begin)
      Graphics::begin(s.window);
    else
      Graphics::end(s.window);
    EXPECT_EQ(s.log, GetCapturedStderr());
    EXPECT_EQ(s.currentAfter, System::currentContext());
  }
}

TEST_F(FrameTest, BeginSetsTheViewportToTheRenderSize) {
  // An odd viewport first, so that the values read below cannot be left over from before.
  glViewport(1, 2, 3, 4);
  Graphics::changeResolution(200, 100);
  Graphics::begin(0);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(0, v[0]);
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(200, v[2]);
  EXPECT_EQ(100, v[3]);
  Graphics::end(0);
}

TEST_F(FrameTest, StatePersistsAcrossFrames) {
  Graphics::begin(0);
  Graphics::setRenderState(DepthTest, true);
  Graphics::setRenderState(DepthTestCompare, ZCompareGreater);
  Graphics::end(0);
  Graphics::swapBuffers(0);
  Graphics::begin(0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint function = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &function);
  EXPECT_EQ(GL_GREATER, function);
  Graphics::end(0);
}

TEST_F(FrameTest, AFrameClearedToBlackIsPresented) {
  Graphics::begin(0);
  // The first frame is magenta, so that the black found later must come from the second clear.
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xffff00ff, 1.0f, 0);
  Graphics::end(0);
  Graphics::swapBuffers(0);
  Graphics::begin(0);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  Graphics::flush();
  // The mask drops the alpha byte, which a window without an alpha channel does not store.
  EXPECT_EQ(0u, readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);
  Graphics::end(0);
  Graphics::swapBuffers(0);
  // What was presented is in the front buffer now.
  glReadBuffer(GL_FRONT);
  EXPECT_EQ(0u, readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);
  // The read buffer is context state, so the back buffer is selected again for later reads.
  glReadBuffer(GL_BACK);
}
