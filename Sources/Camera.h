#pragma once

#include "GameState.h"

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
// The world point on the line of sight through the window pixel (x, y)
// (origin at the top left of the 1024 x 768 window), at normalised depth 0,
// from the matrices of the last frame. With the eye it gives a pointer's ray.
Tesk::vec3 unproject(float x, float y);
