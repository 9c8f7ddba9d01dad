#pragma once

#include <string>

struct FramePixels;
struct Notices;
struct PlayerFolders;
struct WriterThread;

// F12's pictures as files in the player's screenshots folder.

// The name of a screenshot taken at the given time of day (seconds since the
// epoch, as from the clock): "brastel-YYYY-MM-DD-HH-MM-SS-mmm.png", in local
// time. The name comes from the clock alone.
std::string screenshotName(double secondsSinceEpoch);

// Saves the frame's pixels, taken at the given time of day, as a PNG in the
// player's screenshots folder (folders.data/screenshots), which is made if
// missing; a name already taken gets "-2", "-3", ... before ".png". The
// picture is written whole or not at all. Logs and puts in *message (when
// given) one line for the player: "Screenshot saved to PATH" and returns the
// path, or says that the screenshot could not be saved and why and returns
// an empty string; the game goes on.
std::string saveScreenshot(const PlayerFolders& folders, const FramePixels& frame, double secondsSinceEpoch,
                           std::string* message = nullptr);
// F12: saves the frame's pixels as saveScreenshot does, on the writer
// thread; once it is done the screen says "Screenshot saved", or why it
// could not be.
void keepScreenshot(WriterThread& writes, Notices& notices, const PlayerFolders& folders, FramePixels frame,
                    double secondsSinceEpoch);
// Seconds since the epoch, from the system clock.
double timeOfDay();
