#include <gtest/gtest.h>

#include <cmath>

#include "Draw/ScreenSize.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

const float PI = 3.14159265358979f;

// The game's projection: a quarter turn of view vertically, 4:3. Through it a
// unit at depth d covers 384 / d pixels of a 768-pixel-high viewport.
mat4 gameProjection() { return mat4::perspectiveProjection(PI / 2, 1.3333334f, 0.1f, 1000.0f); }

// Looking straight down from `height` over the origin, up along +z.
mat4 lookingDown(float height) { return mat4::lookAt(vec3(0, height, 0), vec3(0, height - 1, 0), vec3(0, 0, 1)); }

TEST(ScreenSize, SphereIsInViewWhilePartOfItIs) {
  const mat4 P = gameProjection();
  const mat4 V = lookingDown(100);
  // 100 below the camera the view reaches 100 to each side along z, 133 along x.
  struct Case {
    const char* what;
    vec3 centre;
    float radius;
    bool inView;
  };
  const Case cases[] = {
      {"straight below", vec3(0, 0, 0), 2, true},
      {"wholly beyond the side", vec3(140, 0, 0), 2, false},
      {"its centre beyond the side, its edge over it", vec3(134, 0, 0), 2, true},
      {"beyond the top edge", vec3(0, 0, 103), 2, false},
      {"behind the camera", vec3(0, 200, 0), 2, false},
      {"around the camera", vec3(0, 101, 0), 2, true},
      {"beyond the far plane", vec3(0, -1000, 0), 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sphereInView(P, V, c.centre, c.radius), c.inView) << c.what;
}

TEST(ScreenSize, SpherePixelsShrinkWithDepthAndFillTheViewAroundTheCamera) {
  const mat4 P = gameProjection();
  mat4 orthographic = mat4::identity();
  orthographic.set(1, 1, 1.0f / 150);
  orthographic.set(2, 2, -1.0f / 500);
  struct Case {
    const char* what;
    mat4 projection, view;
    int viewportHeight;
    vec3 centre;
    float radius, pixels;
  };
  const Case cases[] = {
      {"2 across at depth 100", P, lookingDown(100), 768, vec3(0, 0, 0), 1, 7.68f},
      {"the same at the view's edge: by its depth", P, lookingDown(100), 768, vec3(120, 0, 90), 1, 7.68f},
      {"twice as deep", P, lookingDown(200), 768, vec3(0, 0, 0), 1, 3.84f},
      {"a window twice as high", P, lookingDown(100), 1536, vec3(0, 0, 0), 1, 15.36f},
      // The same picture as from 50 up, with the camera looking along its -z.
      {"a camera looking along its -z, 50 up", P * mat4::scale(1, 1, -1), mat4::scale(1, 1, -1) * lookingDown(50),
       768, vec3(0, 0, 0), 1, 15.36f},
      {"orthographic: the same at any depth", orthographic, lookingDown(100), 768, vec3(0, 0, 0), 1, 5.12f},
      {"the camera within its radius", P, lookingDown(100), 768, vec3(0, 99, 0), 2, INFINITY},
      {"no viewport", P, lookingDown(100), 0, vec3(0, 0, 0), 1, INFINITY},
  };
  for (const Case& c : cases) {
    const float pixels = spherePixels(c.projection, c.view, c.viewportHeight, c.centre, c.radius);
    if (std::isinf(c.pixels)) {
      EXPECT_TRUE(std::isinf(pixels)) << c.what << ": " << pixels;
    } else {
      EXPECT_NEAR(pixels, c.pixels, 0.01f) << c.what;
    }
  }
}

TEST(ScreenSize, ModelRadiusFollowsTheLargestStretch) {
  EXPECT_FLOAT_EQ(modelRadius(mat4::identity(), 2.5f), 2.5f);
  EXPECT_FLOAT_EQ(modelRadius(mat4::translation(10, 20, 30) * mat4::rotationY(1.0f), 2.5f), 2.5f);
  EXPECT_FLOAT_EQ(modelRadius(mat4::scale(1, 3, 2), 2.0f), 6.0f);
}

}  // namespace
