#pragma once

#include <string>

#include "PlayerFiles/SettingsFile.h"

struct Assets;
struct GameOptions;
struct Notices;
struct WriterThread;

// The player's settings as the game keeps them during a run: what
// settings.ini holds (and the next start reads), changed and written whole
// when the player changes the window's size, full screen, the sound or its
// volume in the game. What the command line gave wins for the run but is
// never written over the file's.
struct RunSettings {
  Settings file;     // as the file holds them
  std::string path;  // settings.ini; empty: nothing is read or written (tests)
  // The windowed size last seen, and since when it has been still after a
  // change (-1: no change waits to be written). A drag of the border gives
  // many sizes; only the one it comes to rest at is written.
  int windowWidth = 0, windowHeight = 0;
  double sizeChangedAt = -1;
};

// How long a new window size must stay before it is written.
const double SIZE_SETTLE_SECONDS = 1.0;
// The step of the volume keys, in percent.
const int VOLUME_STEP = 10;

// Reads the settings file at `path` (each warning one line on standard
// error) into *kept, and gives *options what the command line left open:
// the window's size, full screen and antialiasing. Sound on or off is the mixer's, see
// applySound.
void takeSettings(RunSettings& kept, const std::string& path, GameOptions& options);
// Sets the mixer's mute and the music's and the effects' volumes from the
// kept settings.
void applySound(const RunSettings& kept, Assets& assets);
// The gain of a volume in percent: its square, so that each step down is
// heard as about as much quieter as the one before.
float volumeGain(int percent);
// The volume one step down (direction -1) or up (+1) on the 10 % grid,
// within 0 to 100: 73 goes to 70 or 80.
int steppedVolume(int percent, int direction);
// What the screen says after a volume key: "Volume 70 %", or both volumes
// when the music's and the effects' differ; with ", sound off" when nothing
// is heard.
std::string volumeNotice(const Settings& settings, bool heard);

// Writes the kept settings whole, as they are now, on the writer thread.
// When they could not be, says so on screen and in the log once that is
// known; the game plays on.
void saveSettings(RunSettings& kept, Notices& notices, WriterThread& writes);
// The window's size this frame: a windowed size that differs from the last
// one starts its wait; one that has been still for SIZE_SETTLE_SECONDS is
// kept and written. Full screen sizes are never kept.
void noteWindowSize(RunSettings& kept, Notices& notices, WriterThread& writes, int width, int height,
                    bool fullscreen, double now);
// At the end of the run: a size still waiting is written.
void saveWaitingSize(RunSettings& kept, Notices& notices, WriterThread& writes);
