#pragma once

#include <string>

// What the command line asked for. Without options every field keeps its
// default and the game starts as it always has.
struct GameOptions {
  bool seedGiven = false;  // --seed N: replaces BRASTEL_SEED and the clock
  int seed = 0;
  bool mute = false;        // --mute: no sound device is opened
  bool quiet = false;       // --quiet: no per-event Info lines
  bool fullscreen = false;  // --fullscreen: the window covers its display
  int width = 1024, height = 768;  // --window WIDTHxHEIGHT
  bool windowGiven = false;        // --window was given
  // The demo files, as given on the command line (empty: not asked for).
  std::string record, play, timedemo;
};

// The options of this run, filled by parseOptions in main.
extern GameOptions gameOptions;

// What main does after parsing: start the game, or end at once with
// status 0 (--help, --version) or status 2 (a wrong option or value).
enum OptionsStatus { OptionsPlay = -1, OptionsDone = 0, OptionsWrong = 2 };

// The limits of --window.
const int MIN_WINDOW_WIDTH = 320, MIN_WINDOW_HEIGHT = 240;
const int MAX_WINDOW_SIZE = 16384;

// Reads the command line (argv[0] is the program) into *options with
// getopt_long. For OptionsDone, *text is what goes to standard output (the
// usage or the version); for OptionsWrong, the two lines for standard error:
// what is wrong, and "Try 'brastel --help'.". Needs no display; may be
// called more than once in a process.
OptionsStatus parseOptions(int argc, char** argv, GameOptions* options, std::string* text);

// "Brastel! X.Y.Z".
const char* versionLine();
// The game's version, as "X.Y.Z".
const char* gameVersion();
