#pragma once

#include <string>

// The name of a screenshot taken at the given time of day (seconds since the
// epoch, as from the clock): "brastel-YYYY-MM-DD-HH-MM-SS-mmm.png", in local
// time. The name comes from the clock alone.
std::string screenshotName(double secondsSinceEpoch);

// Saves the frame being drawn, taken at the given time of day, (the window's
// back buffer, width x height) as a PNG in the player's screenshots folder,
// $XDG_DATA_HOME/brastel/screenshots (~/.local/share/brastel/screenshots),
// which is made if missing; a name already taken gets "-2", "-3", ... before
// ".png". Logs the file's full path and returns it; on failure logs a
// warning and returns an empty string, and the game goes on.
std::string saveScreenshot(int width, int height, double secondsSinceEpoch);
// Seconds since the epoch, from the system clock.
double timeOfDay();
