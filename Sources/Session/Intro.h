#pragma once

// The intro: eight seconds in which the camera rises from the ground, before
// the first tanks roll in.
const double INTRO_SECONDS = 8.0;
const int INTRO_TICKS = 480;  // the intro's eight seconds in ticks
