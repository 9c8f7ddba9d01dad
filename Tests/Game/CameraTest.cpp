#include <gtest/gtest.h>

#include "Session/Camera.h"
#include "Support/HeadlessGame.h"

using namespace Tesk;

class CameraTest : public testing::Test {
 protected:
  HeadlessGame game;
};

namespace {

// Feeds frames of the given duration to the clock, as the frame callback does.
void feedFrames(HeadlessGame& game, int frames, double seconds) {
  for (int i = 0; i < frames; ++i) advanceClock(game.session, game.view, game.input, seconds);
}

}  // namespace

TEST_F(CameraTest, HeightFollowsZoomAndTheIntroRaisesIt) {
  struct Case {
    int introTicks;  // negative: keep zoom as set
    float zoom;
    float height;
    vec3 direction;
  };
  const Case cases[] = {
      {-1, 0.0f, 10.0f, vec3(0, -1, 1)},      // low, 45 degrees down towards +z
      {-1, 1.0f, 150.0f, vec3(0, -1, 0)},     // high, straight down
      {240, 0.5f, 80.0f, vec3(0, -1, 0.5f)},  // four seconds into the intro
      {0, 0.0f, 10.0f, vec3(0, -1, 1)},       // the first frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.introTicks);
    game.view.zoom = c.introTicks >= 0 ? introZoom(c.introTicks) : c.zoom;
    game.view.previousZoom = game.view.zoom;
    poseCamera(game.view);
    EXPECT_FLOAT_EQ(game.view.zoom, c.zoom);
    EXPECT_FLOAT_EQ(game.view.cameraPosition.y, c.height);
    EXPECT_FLOAT_EQ(game.view.eye.y, c.height);
    vec3 d = game.view.cameraTarget - game.view.eye;
    EXPECT_FLOAT_EQ(d.x, c.direction.x);
    EXPECT_FLOAT_EQ(d.y, c.direction.y);
    EXPECT_FLOAT_EQ(d.z, c.direction.z);
  }
}

TEST_F(CameraTest, EdgeAndKeyScrollingPerTickAfterTheIntro) {
  struct Case {
    int mouseX, mouseY;
    bool left, up, right, down;
    float dx, dz;
  };
  const Case cases[] = {
      {512, 0, false, false, false, false, 0, 1.5f},
      {512, 25, false, false, false, false, 0, 0.75f},
      {512, 49, false, false, false, false, 0, 0.03f},
      {512, 50, false, false, false, false, 0, 0},
      {512, 0, false, true, false, false, 0, 3.0f},  // Up with the pointer at the top edge
      {512, 768, false, false, false, false, 0, -1.5f},
      {512, 743, false, false, false, false, 0, -0.75f},
      {512, 718, false, false, false, false, 0, 0},
      {0, 384, false, false, false, false, -1.5f, 0},
      {1024, 384, false, false, false, false, 1.5f, 0},
      {512, 384, true, false, false, false, -1.5f, 0},
      {512, 384, false, false, true, false, 1.5f, 0},
      {512, 384, false, false, false, true, 0, -1.5f},
      {512, 384, true, false, true, false, 0, 0},
  };
  game.session.introTicks = INTRO_TICKS;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouseX << "," << c.mouseY);
    game.view.cameraPosition = vec3(0, 80, 0);
    game.input.mouseX = c.mouseX;
    game.input.mouseY = c.mouseY;
    game.input.leftKey = c.left;
    game.input.upKey = c.up;
    game.input.rightKey = c.right;
    game.input.downKey = c.down;
    tick(game.session, game.view, game.input);
    EXPECT_NEAR(game.view.cameraPosition.x, c.dx, 1e-5);
    EXPECT_NEAR(game.view.cameraPosition.z, c.dz, 1e-5);
    // The tick before is kept for drawing in between.
    EXPECT_EQ(game.view.previousCameraPosition.x, 0);
    EXPECT_EQ(game.view.previousCameraPosition.z, 0);
  }
}

// The pointer's last place inside, at an edge or a corner, scrolls nothing
// once it has left the window (or the window lost the keyboard); the keys
// still scroll.
TEST_F(CameraTest, APointerOutsideTheWindowScrollsNothing) {
  struct Case {
    int mouseX, mouseY;
    bool inWindow, up;
    float dx, dz;
  };
  const Case cases[] = {
      {1023, 384, true, false, 1.47f, 0},   // at the right edge, inside
      {1023, 384, false, false, 0, 0},      // left through the right edge
      {0, 0, false, false, 0, 0},           // through the top left corner
      {512, 767, false, false, 0, 0},       // through the bottom edge
      {0, 384, false, true, 0, 1.5f},       // the keys still move it
  };
  game.session.introTicks = INTRO_TICKS;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouseX << "," << c.mouseY << (c.inWindow ? " inside" : " outside"));
    game.view.cameraPosition = vec3(0, 80, 0);
    game.input.mouseX = c.mouseX;
    game.input.mouseY = c.mouseY;
    game.input.pointerInWindow = c.inWindow;
    game.input.upKey = c.up;
    for (int i = 0; i < 60; ++i) tick(game.session, game.view, game.input);
    EXPECT_NEAR(game.view.cameraPosition.x, 60 * c.dx, 1e-2);
    EXPECT_NEAR(game.view.cameraPosition.z, 60 * c.dz, 1e-2);
  }
}

TEST_F(CameraTest, CameraScrollsAsFarPerSecondAtAnyFrameRate) {
  // The Up key held for two seconds after the intro, drawn at 30, 60 and 144
  // frames per second: the camera takes 60 ticks a second whatever the rate,
  // and the eye drawn between two ticks moves evenly, one tick behind.
  for (int rate : {30, 60, 144}) {
    SCOPED_TRACE(rate);
    HeadlessGame game;  // a fresh one for each rate
    game.session.introTicks = INTRO_TICKS;
    game.input.upKey = true;
    const double frame = 1.0 / rate;
    for (int i = 1; i <= 2 * rate; ++i) {
      advanceClock(game.session, game.view, game.input, frame);
      poseCamera(game.view, tickBlend(game.session));
      const double seconds = i * frame;
      if (seconds >= 1.0 / 60) {
        EXPECT_NEAR(game.view.eye.z, 90 * seconds - SCROLL_PER_TICK, 0.01) << "frame " << i;
      }
    }
    // Two seconds, less at most the one tick that rounding the frames'
    // durations to nanoseconds may leave due.
    EXPECT_GE(game.session.ticks, 119);
    EXPECT_LE(game.session.ticks, 120);
    EXPECT_NEAR(game.view.cameraPosition.z, 180.0f, SCROLL_PER_TICK + 1e-3f);
    EXPECT_FLOAT_EQ(game.view.cameraPosition.z, SCROLL_PER_TICK * game.session.ticks);
  }
}

TEST_F(CameraTest, TheIntroRaisesTheCameraTickByTickAndIgnoresScrolling) {
  game.input.mouseY = 0;
  game.input.upKey = true;
  // 7.9 seconds of 60 Hz frames.
  feedFrames(game, 474, 1.0 / 60);
  EXPECT_EQ(game.session.introTicks, 474);
  EXPECT_EQ(game.view.cameraPosition.z, 0);
  EXPECT_FLOAT_EQ(game.view.zoom, 7.9f * 0.125f);
  // The rise goes on to the top at the intro's last tick; the camera
  // scrolls from the tick after it.
  float zoom = game.view.zoom;
  while (game.session.introTicks < INTRO_TICKS) {
    tick(game.session, game.view, game.input);
    EXPECT_GT(game.view.zoom, zoom);
    zoom = game.view.zoom;
  }
  EXPECT_EQ(game.view.zoom, 1.0f);
  EXPECT_EQ(game.view.cameraPosition.z, 0);
  tick(game.session, game.view, game.input);
  EXPECT_FLOAT_EQ(game.view.cameraPosition.z, 3.0f);
}

TEST_F(CameraTest, WheelClampsAndIsOverwrittenDuringTheIntro) {
  for (int i = 0; i < 10; ++i) scrollCamera(game.view, 1);
  EXPECT_EQ(game.view.zoom, 1.0f);
  for (int i = 0; i < 30; ++i) scrollCamera(game.view, -1);
  EXPECT_EQ(game.view.zoom, 0.0f);
  scrollCamera(game.view, 1);
  // Two seconds of the intro.
  feedFrames(game, 8, 0.25);
  EXPECT_EQ(game.session.introTicks, 120);
  EXPECT_FLOAT_EQ(game.view.zoom, 0.25f);
}

TEST_F(CameraTest, SkippingTheIntroLooksStraightDownAndStartsTheWarAtEightSeconds) {
  feedFrames(game, 12, 0.25);  // three seconds of the intro
  EXPECT_DOUBLE_EQ(gameSeconds(game.session), 3.0);
  skipIntro(game.session, game.view);
  EXPECT_EQ(game.view.zoom, 1.0f);
  EXPECT_EQ(game.session.introTicks, INTRO_TICKS);
  EXPECT_DOUBLE_EQ(gameSeconds(game.session), INTRO_SECONDS);
  // The drawn camera does not sweep up from the intro's height: it is high
  // already, also between two ticks.
  poseCamera(game.view, 0.5f);
  EXPECT_FLOAT_EQ(game.view.eye.y, 150.0f);
  // The next tick is the first after the intro: the camera scrolls.
  game.input.upKey = true;
  tick(game.session, game.view, game.input);
  EXPECT_FLOAT_EQ(game.view.cameraPosition.z, SCROLL_PER_TICK);
  EXPECT_EQ(game.view.zoom, 1.0f);
}

TEST_F(CameraTest, ProjectionInSinglePrecision) {
  poseCamera(game.view);
  EXPECT_EQ(game.view.projection.get(0, 0), 0.75f);
  EXPECT_EQ(game.view.projection.get(1, 1), 1.0f);
  EXPECT_EQ(game.view.projection.get(2, 2), 1.0001999139785767f);
  EXPECT_EQ(game.view.projection.get(2, 3), -0.20002000033855438f);
  EXPECT_EQ(game.view.projection.get(3, 2), 1.0f);
}
