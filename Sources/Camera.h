#pragma once

#include <Tesk/Math.h>

// The free camera over the battlefield and the input state that steers it.
extern Tesk::vec3 cameraPosition;
extern Tesk::vec3 cameraTarget;
extern float zoom;  // 0 = low and oblique, 1 = high and straight down
extern int mouseX, mouseY;
extern bool leftKey, upKey, rightKey, downKey;
extern double startTime;  // System::time when the run began, shifted by an intro skip
extern double lastTime;   // the elapsed time of the previous frame
extern Tesk::mat4 projection;
extern Tesk::mat4 view;

const double INTRO_SECONDS = 8.0;

float clamp01(float value);

// Moves the camera for one frame: the intro rise while elapsed < 8 s, then
// edge and key scrolling (per frame, not scaled by time).
void controlCamera(double elapsed);
// Height and target from zoom, then the projection and view matrices.
void poseCamera();
// One wheel notch: -1 lowers the camera, +1 raises it.
void scrollCamera(int delta);
// A left click during the intro ends it: the clock is shifted so that the
// next frame's elapsed time is 8 s.
void skipIntro(double now);
