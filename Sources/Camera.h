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
