#pragma once

#include <string>

#include "Session/Version.h"

// What the command line asked for. Without options every field keeps its
// default and the game starts as it always has.
struct GameOptions {
  bool seedGiven = false;  // --seed N: replaces BRASTEL_SEED and the clock
  int seed = 0;
  bool mute = false;        // --mute: no sound device is opened
  bool quiet = false;       // --quiet: the log's warnings and errors only
  bool fullscreen = false;  // --fullscreen: the window covers its display
  int width = 1024, height = 768;  // --window WIDTHxHEIGHT, at least the smallest window
  bool windowGiven = false;        // --window was given
  // The demo files, as given on the command line (empty: not asked for).
  std::string record, play, timedemo;
  bool records = false;  // --records: print the longest wars and end
};

// What main does after parsing: start the game, or end at once with
// status 0 (--help, --version) or status 2 (a wrong option or value).
enum OptionsStatus { OptionsPlay = -1, OptionsDone = 0, OptionsWrong = 2 };

// The limits of --window.
const int MIN_WINDOW_WIDTH = 320, MIN_WINDOW_HEIGHT = 240;
const int MAX_WINDOW_SIZE = 16384;

// The smallest window the game opens, and asks the window manager to keep
// it to: the overlay is laid out for 1024 x 768 and scaled by the smaller of
// width / 1024 and height / 768, and at this size its smallest font (14
// pixels) is still drawn 9 pixels high. A smaller --window is raised to it.
const int SMALLEST_TEXT_PIXELS = 9;
const int SMALLEST_WINDOW_WIDTH = (1024 * SMALLEST_TEXT_PIXELS + 13) / 14;  // 659
const int SMALLEST_WINDOW_HEIGHT = (768 * SMALLEST_TEXT_PIXELS + 13) / 14;  // 494

// Reads the command line (argv[0] is the program) into *options with
// getopt_long. For OptionsDone, *text is what goes to standard output (the
// usage or the version); for OptionsWrong, the two lines for standard error:
// what is wrong, and "Try 'brastel --help'.". Needs no display; may be
// called more than once in a process.
OptionsStatus parseOptions(int argc, char** argv, GameOptions* options, std::string* text);

