/*
 * Moves and poses the camera through the shared game state. Scrolling and zooming change the
 * current position and zoom, and poseCamera blends them with the previous values into the eye,
 * target and matrices. unproject inverts those matrices, so it answers for the last pose and needs
 * poseCamera to have run before it.
 */
#include "Camera.h"

using namespace Tesk;

namespace {
const float EDGE = 50.0f;
}  // namespace

float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

void moveCamera() {
  float x = (float)game.mouseX, y = (float)game.mouseY;
  // The push grows towards the edge: y = 25 gives 1 - 25/50, half of SCROLL_PER_TICK, and a
  // pointer beyond the window stays at the full rate. A held key adds to it.
  if (game.mouseY <= 49) game.cameraPosition.z += SCROLL_PER_TICK * clamp01(1.0f - y / EDGE);
  if (game.upKey) game.cameraPosition.z += SCROLL_PER_TICK;
  // The edges of the window as it is now.
  const float bottom = (float)game.viewHeight - EDGE, right = (float)game.viewWidth - EDGE;
  if (y > bottom) game.cameraPosition.z -= SCROLL_PER_TICK * clamp01((y - bottom) / EDGE);
  if (game.downKey) game.cameraPosition.z -= SCROLL_PER_TICK;
  if (game.mouseX <= 49) game.cameraPosition.x -= SCROLL_PER_TICK * clamp01(1.0f - x / EDGE);
  if (game.leftKey) game.cameraPosition.x -= SCROLL_PER_TICK;
  if (x > right) game.cameraPosition.x += SCROLL_PER_TICK * clamp01((x - right) / EDGE);
  if (game.rightKey) game.cameraPosition.x += SCROLL_PER_TICK;
}

float introZoom(int introTicks) { return (float)(introTicks / (double)INTRO_TICKS * INTRO_SECONDS * 0.125); }

void poseCamera(float blend) {
  game.cameraPosition.y = 10.0f * (1.0f - game.zoom) + 150.0f * game.zoom;
  const float zoom = game.previousZoom + (game.zoom - game.previousZoom) * blend;
  const float a = 1.0f - zoom;
  const vec3 from = game.previousCameraPosition;
  const vec3 to = game.cameraPosition;
  game.eye = vec3(from.x + (to.x - from.x) * blend, 10.0f * a + 150.0f * zoom, from.z + (to.z - from.z) * blend);
  // Zoom 0 looks along (0, -1, 1), zoom 1 straight down, where a y up vector would be parallel to
  // the view; hence z below.
  vec3 direction = vec3(0, -zoom, 0) + vec3(0, -a, a);
  game.cameraTarget = game.eye + direction;
  // The vertical field of view stays a quarter turn: a wider window sees
  // more to the sides, a narrower one less.
  const float aspect = (float)game.viewWidth / (float)game.viewHeight;
  game.projection = mat4::perspectiveProjection(3.14159265358979f / 2.0f, aspect, 0.1f, 1000.0f);
  game.view = mat4::lookAt(game.eye, game.cameraTarget, vec3(0, 0, 1));
}

void scrollCamera(int delta) { game.zoom = clamp01(game.zoom + delta * 0.05f); }

void skipIntro() {
  game.introTicks = INTRO_TICKS;
  game.zoom = 1.0f;
  // Otherwise the next pose would still blend from the old zoom.
  game.previousZoom = 1.0f;
}

vec3 unproject(float x, float y) {
  // Window y runs down, device y up, hence the minus sign.
  const vec4 device(2.0f * x / (float)game.viewWidth - 1.0f, -(2.0f * y / (float)game.viewHeight - 1.0f), 0.0f, 1.0f);
  const vec4 q = inverse(game.view) * (inverse(game.projection) * device);
  return vec3(q.x, q.y, q.z) * (1.0f / q.w);
}
