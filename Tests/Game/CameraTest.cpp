#include <gtest/gtest.h>

#include "Camera.h"

using namespace Tesk;

class CameraTest : public testing::Test {
 protected:
  void SetUp() override {
    resetGame();
    game.startTime = 1000.0;
  }
};

TEST_F(CameraTest, HeightFollowsZoomAndTheIntroRaisesIt) {
  struct Case {
    double elapsed;  // negative: keep zoom as set
    float zoom;
    float height;
    vec3 direction;
  };
  const Case cases[] = {
      {-1, 0.0f, 10.0f, vec3(0, -1, 1)},   // low, 45 degrees down towards +z
      {-1, 1.0f, 150.0f, vec3(0, -1, 0)},  // high, straight down
      {4.0, 0.5f, 80.0f, vec3(0, -1, 0.5f)},
      {0.0, 0.0f, 10.0f, vec3(0, -1, 1)},  // the first frame
  };
  for (const Case& c : cases) {
    game.zoom = c.zoom;
    if (c.elapsed >= 0) controlCamera(c.elapsed);
    poseCamera();
    EXPECT_FLOAT_EQ(game.zoom, c.zoom);
    EXPECT_FLOAT_EQ(game.cameraPosition.y, c.height);
    vec3 d = game.cameraTarget - game.cameraPosition;
    EXPECT_FLOAT_EQ(d.x, c.direction.x);
    EXPECT_FLOAT_EQ(d.y, c.direction.y);
    EXPECT_FLOAT_EQ(d.z, c.direction.z);
  }
}

TEST_F(CameraTest, EdgeAndKeyScrollingAfterTheIntro) {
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
  for (const Case& c : cases) {
    game.cameraPosition = vec3(0, 80, 0);
    game.mouseX = c.mouseX;
    game.mouseY = c.mouseY;
    game.leftKey = c.left;
    game.upKey = c.up;
    game.rightKey = c.right;
    game.downKey = c.down;
    controlCamera(9.0);
    EXPECT_NEAR(game.cameraPosition.x, c.dx, 1e-5) << c.mouseX << "," << c.mouseY;
    EXPECT_NEAR(game.cameraPosition.z, c.dz, 1e-5) << c.mouseX << "," << c.mouseY;
  }
}

TEST_F(CameraTest, NoScrollingDuringTheIntro) {
  game.mouseY = 0;
  game.upKey = true;
  controlCamera(7.9);
  EXPECT_EQ(game.cameraPosition.z, 0);
  EXPECT_FLOAT_EQ(game.zoom, 7.9f * 0.125f);
}

TEST_F(CameraTest, WheelClampsAndIsOverwrittenDuringTheIntro) {
  for (int i = 0; i < 10; ++i) scrollCamera(1);
  EXPECT_EQ(game.zoom, 1.0f);
  for (int i = 0; i < 30; ++i) scrollCamera(-1);
  EXPECT_EQ(game.zoom, 0.0f);
  scrollCamera(1);
  controlCamera(2.0);
  EXPECT_FLOAT_EQ(game.zoom, 0.25f);
}

TEST_F(CameraTest, LeftClickInTheIntroShiftsTheClockToEightSeconds) {
  double now = game.startTime + 3.0;
  game.lastTime = 2.98;
  skipIntro(now);
  EXPECT_EQ(game.zoom, 1.0f);
  EXPECT_NEAR(now - game.startTime, 8.0, 1e-6);
  EXPECT_NEAR(game.lastTime, 7.98, 1e-6);
}

TEST_F(CameraTest, ProjectionInSinglePrecision) {
  poseCamera();
  EXPECT_EQ(game.projection.get(0, 0), 0.75f);
  EXPECT_EQ(game.projection.get(1, 1), 1.0f);
  EXPECT_EQ(game.projection.get(2, 2), 1.0001999139785767f);
  EXPECT_EQ(game.projection.get(2, 3), -0.20002000033855438f);
  EXPECT_EQ(game.projection.get(3, 2), 1.0f);
}
