#include "Camera.h"

using namespace Tesk;

namespace {
const float SCROLL_SPEED = 1.5f;
const float EDGE = 50.0f;
}  // namespace

float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

void controlCamera(double elapsed) {
  if (elapsed < INTRO_SECONDS) {
    game.zoom = (float)(elapsed * 0.125);
    return;
  }
  float x = (float)game.mouseX, y = (float)game.mouseY;
  if (game.mouseY <= 49) game.cameraPosition.z += SCROLL_SPEED * clamp01(1.0f - y / EDGE);
  if (game.upKey) game.cameraPosition.z += SCROLL_SPEED;
  if (game.mouseY > 718) game.cameraPosition.z -= SCROLL_SPEED * clamp01((y - 718.0f) / EDGE);
  if (game.downKey) game.cameraPosition.z -= SCROLL_SPEED;
  if (game.mouseX <= 49) game.cameraPosition.x -= SCROLL_SPEED * clamp01(1.0f - x / EDGE);
  if (game.leftKey) game.cameraPosition.x -= SCROLL_SPEED;
  if (game.mouseX > 974) game.cameraPosition.x += SCROLL_SPEED * clamp01((x - 974.0f) / EDGE);
  if (game.rightKey) game.cameraPosition.x += SCROLL_SPEED;
}

void poseCamera() {
  float a = 1.0f - game.zoom;
  game.cameraPosition.y = 10.0f * a + 150.0f * game.zoom;
  vec3 direction = vec3(0, -game.zoom, 0) + vec3(0, -a, a);
  game.cameraTarget = game.cameraPosition + direction;
  game.projection = mat4::perspectiveProjection(3.14159265358979f / 2.0f, 1.3333334f, 0.1f, 1000.0f);
  game.view = mat4::lookAt(game.cameraPosition, game.cameraTarget, vec3(0, 0, 1));
}

void scrollCamera(int delta) { game.zoom = clamp01(game.zoom + delta * 0.05f); }

void skipIntro(double now) {
  game.zoom = 1.0f;
  float shift = (float)(INTRO_SECONDS - (now - game.startTime));
  game.startTime -= shift;
  game.lastTime += shift;
}

vec3 unproject(float x, float y) {
  const vec4 device(2.0f * x / 1024.0f - 1.0f, -(2.0f * y / 768.0f - 1.0f), 0.0f, 1.0f);
  const vec4 q = inverse(game.view) * (inverse(game.projection) * device);
  return vec3(q.x, q.y, q.z) * (1.0f / q.w);
}
