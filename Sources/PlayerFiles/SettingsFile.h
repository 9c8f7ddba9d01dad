#pragma once

#include <cstddef>
#include <string>
#include <vector>


// What the player set in the game and finds again at the next start:
// settings.ini in the player's configuration folder, an INI file that the
// game writes whole when a setting changes and reads at start-up.
//
//   [window]
//   width = 1024
//   height = 768
//   fullscreen = no
//   [sound]
//   on = yes
//   music_volume = 100
//   effects_volume = 100
//   [graphics]
//   antialiasing = auto

// Whether the scene is drawn multisampled: `auto` on a hardware renderer
// and not on a software one (which pays for every sample on the CPU).
enum Antialiasing { AntialiasingAuto = 0, AntialiasingOn = 1, AntialiasingOff = 2 };

// The word of a mode in settings.ini and on the command line ("auto", "on",
// "off"), and the mode of a word (case ignored); false for another word.
const char* antialiasingWord(Antialiasing mode);
bool parseAntialiasing(const char* word, Antialiasing* mode);

struct Settings {
  int width = 1024;   // the window's size in pixels
  int height = 768;
  bool fullscreen = false;
  bool sound = true;       // sound on or off (M)
  int musicVolume = 100;   // percent
  int effectsVolume = 100; // percent
  Antialiasing antialiasing = AntialiasingAuto;
};

// The limits of the window's size and of the volumes.
const int SETTINGS_MIN_SIZE = 320;
const int SETTINGS_MAX_SIZE = 16384;
const int SETTINGS_MAX_VOLUME = 100;
// A settings file is at most this large (the game writes about 150 bytes);
// anything larger is not read.
const size_t SETTINGS_MAX_BYTES = 64 * 1024;

// Reads the settings. A missing file gives the defaults without a word.
// Every line the game cannot take (not a setting, an unknown one, a value
// out of its range, a NUL in it) gets one warning naming the file and the
// line's number, the line's bytes shown escaped, and that setting keeps its
// default; the rest are read. After MAX_FILE_WARNINGS of them one line says
// how many more there are. A byte-order mark before the first line is
// passed over. A file that cannot be read at all, or that is not a regular
// file of at most SETTINGS_MAX_BYTES (a FIFO, a device, a folder), gets one
// warning at once, and all settings their defaults.
Settings readSettings(const std::string& path, std::vector<std::string>* warnings);
// The same from the file's text; `name` names it in the warnings.
Settings parseSettings(const std::string& text, const std::string& name, std::vector<std::string>* warnings);
// The file's text for these settings.
std::string formatSettings(const Settings& settings);
// Writes the settings whole, making the folder when missing. False, with
// *error naming the file and the reason, when they could not be; the
// earlier file is then as it was.
bool writeSettings(const std::string& path, const Settings& settings, std::string* error);
