#pragma once

#include "GameState.h"

float clamp01(float value);

// The camera scrolls this far per tick when a key is held or the pointer is
// at a screen edge: 90 units per second.
const float SCROLL_PER_TICK = 1.5f;

// Moves the camera for one tick after the intro: edge and key scrolling.
void moveCamera();
// The zoom of the intro's rising camera after the given number of its ticks.
float introZoom(int introTicks);
// Height and target from the camera blended between the last two ticks
// (blend 0: the previous tick's, 1: the current one's), then the projection
// and view matrices and the eye they are seen from.
void poseCamera(float blend = 1.0f);
// One wheel notch: -1 lowers the camera, +1 raises it.
void scrollCamera(int delta);
// A left click during the intro ends it: the camera looks straight down and
// the battle begins with the next tick.
void skipIntro();
// The world point on the line of sight through the window pixel (x, y)
// (origin at the top left of the window of the last frame), at normalised
// depth 0, from the matrices of the last frame. With the eye it gives a pointer's ray.
Tesk::vec3 unproject(float x, float y);
