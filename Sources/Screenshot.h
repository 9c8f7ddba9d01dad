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
// ".png". The picture is written whole or not at all. Logs and puts in
// *message (when given) one line for the player: "Screenshot saved to PATH"
// and returns the path, or says that the screenshot could not be saved and
// why and returns an empty string; the game goes on.
std::string saveScreenshot(int width, int height, double secondsSinceEpoch, std::string* message = nullptr);
// Seconds since the epoch, from the system clock.
double timeOfDay();
