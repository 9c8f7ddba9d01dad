#include <gtest/gtest.h>

#include "Camera.h"
#include "Game.h"

using namespace Tesk;

class CameraTest : public testing::Test {
 protected:
  void SetUp() override { resetGame(); }
};

namespace {

// Feeds frames of the given duration to the clock, as the frame callback does.
void feedFrames(int frames, double seconds) {
  for (int i = 0; i < frames; ++i) advanceClock(seconds);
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
    game.zoom = c.introTicks >= 0 ? introZoom(c.introTicks) : c.zoom;
    game.previousZoom = game.zoom;
    poseCamera();
    EXPECT_FLOAT_EQ(game.zoom, c.zoom);
    EXPECT_FLOAT_EQ(game.cameraPosition.y, c.height);
    EXPECT_FLOAT_EQ(game.eye.y, c.height);
    vec3 d = game.cameraTarget - game.eye;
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
  game.introTicks = INTRO_TICKS;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mouseX << "," << c.mouseY);
    game.cameraPosition = vec3(0, 80, 0);
    game.mouseX = c.mouseX;
    game.mouseY = c.mouseY;
    game.leftKey = c.left;
    game.upKey = c.up;
    game.rightKey = c.right;
    game.downKey = c.down;
    tick();
    EXPECT_NEAR(game.cameraPosition.x, c.dx, 1e-5);
    EXPECT_NEAR(game.cameraPosition.z, c.dz, 1e-5);
    // The tick before is kept for drawing in between.
    EXPECT_EQ(game.previousCameraPosition.x, 0);
    EXPECT_EQ(game.previousCameraPosition.z, 0);
  }
}

TEST_F(CameraTest, CameraScrollsAsFarPerSecondAtAnyFrameRate) {
  // The Up key held for two seconds after the intro, drawn at 30, 60 and 144
  // frames per second: the camera takes 60 ticks a second whatever the rate,
  // and the eye drawn between two ticks moves evenly, one tick behind.
  for (int rate : {30, 60, 144}) {
    SCOPED_TRACE(rate);
    resetGame();
    game.introTicks = INTRO_TICKS;
    game.upKey = true;
    const double frame = 1.0 / rate;
    for (int i = 1; i <= 2 * rate; ++i) {
      advanceClock(frame);
      poseCamera(tickBlend());
      const double seconds = i * frame;
      if (seconds >= 1.0 / 60) {
        EXPECT_NEAR(game.eye.z, 90 * seconds - SCROLL_PER_TICK, 0.01) << "frame " << i;
      }
    }
    // Two seconds, less at most the one tick that rounding the frames'
    // durations to nanoseconds may leave due.
    EXPECT_GE(game.ticks, 119);
    EXPECT_LE(game.ticks, 120);
    EXPECT_NEAR(game.cameraPosition.z, 180.0f, SCROLL_PER_TICK + 1e-3f);
    EXPECT_FLOAT_EQ(game.cameraPosition.z, SCROLL_PER_TICK * game.ticks);
  }
}

TEST_F(CameraTest, TheIntroRaisesTheCameraTickByTickAndIgnoresScrolling) {
  game.mouseY = 0;
  game.upKey = true;
  // 7.9 seconds of 60 Hz frames.
  feedFrames(474, 1.0 / 60);
  EXPECT_EQ(game.introTicks, 474);
  EXPECT_EQ(game.cameraPosition.z, 0);
  EXPECT_FLOAT_EQ(game.zoom, 7.9f * 0.125f);
  // The rise goes on to the top at the intro's last tick; the camera
  // scrolls from the tick after it.
  float zoom = game.zoom;
  while (game.introTicks < INTRO_TICKS) {
    tick();
    EXPECT_GT(game.zoom, zoom);
    zoom = game.zoom;
  }
  EXPECT_EQ(game.zoom, 1.0f);
  EXPECT_EQ(game.cameraPosition.z, 0);
  tick();
  EXPECT_FLOAT_EQ(game.cameraPosition.z, 3.0f);
}

TEST_F(CameraTest, WheelClampsAndIsOverwrittenDuringTheIntro) {
  for (int i = 0; i < 10; ++i) scrollCamera(1);
  EXPECT_EQ(game.zoom, 1.0f);
  for (int i = 0; i < 30; ++i) scrollCamera(-1);
  EXPECT_EQ(game.zoom, 0.0f);
  scrollCamera(1);
  // Two seconds of the intro.
  feedFrames(8, 0.25);
  EXPECT_EQ(game.introTicks, 120);
  EXPECT_FLOAT_EQ(game.zoom, 0.25f);
}

TEST_F(CameraTest, SkippingTheIntroLooksStraightDownAndStartsTheWarAtEightSeconds) {
  feedFrames(12, 0.25);  // three seconds of the intro
  EXPECT_DOUBLE_EQ(gameSeconds(), 3.0);
  skipIntro();
  EXPECT_EQ(game.zoom, 1.0f);
  EXPECT_EQ(game.introTicks, INTRO_TICKS);
  EXPECT_DOUBLE_EQ(gameSeconds(), INTRO_SECONDS);
  // The drawn camera does not sweep up from the intro's height: it is high
  // already, also between two ticks.
  poseCamera(0.5f);
  EXPECT_FLOAT_EQ(game.eye.y, 150.0f);
  // The next tick is the first after the intro: the camera scrolls.
  game.upKey = true;
  tick();
  EXPECT_FLOAT_EQ(game.cameraPosition.z, SCROLL_PER_TICK);
  EXPECT_EQ(game.zoom, 1.0f);
}

TEST_F(CameraTest, ProjectionInSinglePrecision) {
  poseCamera();
  EXPECT_EQ(game.projection.get(0, 0), 0.75f);
  EXPECT_EQ(game.projection.get(1, 1), 1.0f);
  EXPECT_EQ(game.projection.get(2, 2), 1.0001999139785767f);
  EXPECT_EQ(game.projection.get(2, 3), -0.20002000033855438f);
  EXPECT_EQ(game.projection.get(3, 2), 1.0f);
}
