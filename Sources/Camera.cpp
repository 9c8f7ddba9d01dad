#include "Camera.h"

using namespace Tesk;

vec3 cameraPosition(0, 0.5f, 0);
vec3 cameraTarget(0, 0, 0);
float zoom = 0.5f;
int mouseX = 512, mouseY = 384;
bool leftKey = false, upKey = false, rightKey = false, downKey = false;
double startTime = 0;
double lastTime = 0;
mat4 projection = mat4::zero();
mat4 view = mat4::zero();

namespace {
const float SCROLL_SPEED = 1.5f;
const float EDGE = 50.0f;
}  // namespace

float clamp01(float value) { return value < 0 ? 0 : (value > 1 ? 1 : value); }

void controlCamera(double elapsed) {
  if (elapsed < INTRO_SECONDS) {
    zoom = (float)(elapsed * 0.125);
    return;
  }
  float x = (float)mouseX, y = (float)mouseY;
  if (mouseY <= 49) cameraPosition.z += SCROLL_SPEED * clamp01(1.0f - y / EDGE);
  if (upKey) cameraPosition.z += SCROLL_SPEED;
  if (mouseY > 718) cameraPosition.z -= SCROLL_SPEED * clamp01((y - 718.0f) / EDGE);
  if (downKey) cameraPosition.z -= SCROLL_SPEED;
  if (mouseX <= 49) cameraPosition.x -= SCROLL_SPEED * clamp01(1.0f - x / EDGE);
  if (leftKey) cameraPosition.x -= SCROLL_SPEED;
  if (mouseX > 974) cameraPosition.x += SCROLL_SPEED * clamp01((x - 974.0f) / EDGE);
  if (rightKey) cameraPosition.x += SCROLL_SPEED;
}

void poseCamera() {
  float a = 1.0f - zoom;
  cameraPosition.y = 10.0f * a + 150.0f * zoom;
  vec3 direction = vec3(0, -zoom, 0) + vec3(0, -a, a);
  cameraTarget = cameraPosition + direction;
  projection = mat4::perspectiveProjection(3.14159265358979f / 2.0f, 1.3333334f, 0.1f, 1000.0f);
  view = mat4::lookAt(cameraPosition, cameraTarget, vec3(0, 0, 1));
}

void scrollCamera(int delta) { zoom = clamp01(zoom + delta * 0.05f); }

void skipIntro(double now) {
  zoom = 1.0f;
  float shift = (float)(INTRO_SECONDS - (now - startTime));
  startTime -= shift;
  lastTime += shift;
}
