#include "Session/Camera.h"

using namespace Tesk;

float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

float cameraHeight(float zoom) { return 10.0f * (1.0f - zoom) + 150.0f * zoom; }

void moveCamera(View& view, const Input& input) {
  const float x = (float)input.mouseX, y = (float)input.mouseY;
  // A pointer outside the window is at no edge: its last position inside is
  // no longer where the player points.
  const bool edges = input.pointerInWindow;
  vec3& camera = view.cameraPosition;
  if (edges && y < SCREEN_EDGE) camera.z += SCROLL_PER_TICK * clamp01(1.0f - y / SCREEN_EDGE);
  if (input.upKey) camera.z += SCROLL_PER_TICK;
  // The edges of the window as it is now.
  const float bottom = (float)view.viewHeight - SCREEN_EDGE, right = (float)view.viewWidth - SCREEN_EDGE;
  if (edges && y > bottom) camera.z -= SCROLL_PER_TICK * clamp01((y - bottom) / SCREEN_EDGE);
  if (input.downKey) camera.z -= SCROLL_PER_TICK;
  if (edges && x < SCREEN_EDGE) camera.x -= SCROLL_PER_TICK * clamp01(1.0f - x / SCREEN_EDGE);
  if (input.leftKey) camera.x -= SCROLL_PER_TICK;
  if (edges && x > right) camera.x += SCROLL_PER_TICK * clamp01((x - right) / SCREEN_EDGE);
  if (input.rightKey) camera.x += SCROLL_PER_TICK;
}

float introZoom(int introTicks) { return (float)(introTicks / (double)INTRO_TICKS * INTRO_SECONDS * 0.125); }

void poseCamera(View& view, float blend) {
  view.cameraPosition.y = cameraHeight(view.zoom);
  const float zoom = view.previousZoom + (view.zoom - view.previousZoom) * blend;
  const vec3 from = view.previousCameraPosition;
  const vec3 to = view.cameraPosition;
  view.eye = vec3(from.x + (to.x - from.x) * blend, cameraHeight(zoom), from.z + (to.z - from.z) * blend);
  const float a = 1.0f - zoom;
  const vec3 direction = vec3(0, -zoom, 0) + vec3(0, -a, a);
  view.cameraTarget = view.eye + direction;
  // The vertical field of view stays a quarter turn: a wider window sees
  // more to the sides, a narrower one less.
  const float aspect = (float)view.viewWidth / (float)view.viewHeight;
  view.projection = mat4::perspectiveProjection(3.14159265358979f / 2.0f, aspect, 0.1f, 1000.0f);
  view.view = mat4::lookAt(view.eye, view.cameraTarget, vec3(0, 0, 1));
}

void scrollCamera(View& view, int delta) { view.zoom = clamp01(view.zoom + delta * 0.05f); }

void centreCamera(View& view) {
  // The point the camera looks at on the ground lies (1 - zoom) times its
  // height ahead of it towards +z.
  view.cameraPosition.x = 0;
  view.cameraPosition.z = -cameraHeight(view.zoom) * (1.0f - view.zoom);
}

vec3 unproject(const View& view, float x, float y) {
  const vec4 device(2.0f * x / (float)view.viewWidth - 1.0f, -(2.0f * y / (float)view.viewHeight - 1.0f), 0.0f,
                    1.0f);
  const vec4 q = inverse(view.view) * (inverse(view.projection) * device);
  return vec3(q.x, q.y, q.z) * (1.0f / q.w);
}

void boxCorners(const View& view, float x0, float y0, float x1, float y1, vec3 corners[4]) {
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) corners[i] = normalize(unproject(view, xs[i], ys[i]) - view.eye);
}
