/*
 * Turns the command line into a GameOptions and a status, with a text for the caller to print;
 * nothing is printed here. parseOptions resets its outputs, then lets getopt_long walk argv by the
 * LONG_OPTIONS table and stores each value once its helper has accepted it. The first wrong option
 * or value ends the scan with a one-line reason and the hint to --help. Rules between options are
 * checked after the scan, so the order in which they were written does not matter. getopt's global
 * state is shared with the rest of the process, so two scans must not run at the same time.
 */
#include "Game/Options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Session/Seeds.h"
#include "Session/Version.h"

namespace {

const char* const TRY = "Try 'brastel --help'.\n";

// Assigned whole and never passed through format, so a percent sign in it stands single. The
// default and smallest window sizes are written out by hand here and must follow the constants in
// Options.h.
const char* const USAGE =
    "Usage: brastel [OPTION]...\n"
    "Watch two sides of computer tanks fight on a desert, meddle with the mouse,\n"
    "and try to make the war last forever.\n"
    "\n"
    "Options:\n"
    "  -h, --help             show this help and end\n"
    "      --version          show the version and end\n"
    "      --seed N           play the battle of seed N (a whole number), as the\n"
    "                         environment variable BRASTEL_SEED does\n"
    "      --mute             open no sound device and play silently\n"
    "      --quiet            log only warnings and errors\n"
    "      --fullscreen       cover the whole screen\n"
    "      --window WxH       a window of W by H pixels (default 1024x768, at least\n"
    "                         659x494, so that its text can be read)\n"
    "      --record FILE      record the battle as a demo into FILE\n"
    "      --play FILE        play the demo in FILE\n"
    "      --timedemo FILE    play the demo in FILE as fast as possible and\n"
    "                         report the frame rate\n"
    "      --records          print the ten longest wars played and end\n"
    "\n"
    "Keys and mouse:\n"
    "  arrow keys, or the pointer at a window edge   move the camera\n"
    "  mouse wheel             lower (up) and raise (down) the camera\n"
    "  Home                    bring the camera back over the battlefield\n"
    "  left click              select the tank under the pointer\n"
    "  A + left click          add the tank to the selection\n"
    "  left drag               select the tanks in the box (A held: add them)\n"
    "  double click on a tank  select every tank of its side in view\n"
    "  Ctrl+1 ... Ctrl+9       keep the selection as a group\n"
    "  1 ... 9                 select that group again\n"
    "  right click             selected tanks attack the tank under the pointer,\n"
    "                          or drive to the point under it\n"
    "  left click, Space or Enter, during the intro   skip it\n"
    "  Enter, when the war is over                   start a new war\n"
    "  P                       pause and resume\n"
    "  M                       sound off and on\n"
    "  - and +                 lower and raise the volume by 10 % (= and the\n"
    "                          keypad's - and + too)\n"
    "  F1                      show the keys over the game (the war waits), and\n"
    "                          hide them\n"
    "  F11                     full screen and back\n"
    "  F12                     save a screenshot\n"
    "  Escape                  quit\n"
    "\n"
    "What a key or click did, and each tank that deserts, is said at the top of\n"
    "the window for a moment. A demo being played is marked \"Replay\".\n"
    "\n"
    "The game reads its data from BRASTEL_DATA_DIR when that is set, else from\n"
    "beside the program, else from ../share/brastel next to it. Screenshots and\n"
    "recorded demos go to $XDG_DATA_HOME/brastel (~/.local/share/brastel); every\n"
    "war is kept there as demos/last.demo, the longest as demos/longest.demo,\n"
    "and each war that ends as a line of wars.tsv. The window's size, full\n"
    "screen, the sound and its volume are kept in\n"
    "$XDG_CONFIG_HOME/brastel/settings.ini (~/.config/brastel); --window,\n"
    "--fullscreen and --mute win for the run and are not saved.\n";

// Starts at 256, above any character code, so that a code tells a long-only option from a short
// one such as 'h'. The error branch of parseOptions relies on this split.
enum LongOnly { OptVersion = 256, OptSeed, OptMute, OptQuiet, OptFullscreen, OptWindow, OptRecord, OptPlay, OptTimedemo,
               OptRecords };

// With a null flag pointer getopt_long returns the last column, so --help arrives as 'h' and
// shares the case of -h. The row of nulls ends both getopt_long's search and the loop in longName.
const option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptVersion},
    {"seed", required_argument, nullptr, OptSeed},
    {"mute", no_argument, nullptr, OptMute},
    {"quiet", no_argument, nullptr, OptQuiet},
    {"fullscreen", no_argument, nullptr, OptFullscreen},
    {"window", required_argument, nullptr, OptWindow},
    {"record", required_argument, nullptr, OptRecord},
    {"play", required_argument, nullptr, OptPlay},
    {"timedemo", required_argument, nullptr, OptTimedemo},
    {"records", no_argument, nullptr, OptRecords},
    {nullptr, 0, nullptr, 0},
};

const char* longName(int code) {
  for (const option* o = LONG_OPTIONS; o->name; ++o)
    if (o->val == code) return o->name;
  return "?";
}

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  // A longer line, say from a very long file name, is cut to 511 characters and still terminated.
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return line;
}

// A whole decimal number in [min, max], nothing else around it.
bool parseSize(const char* text, long min, long max, int* value) {
  // strtol would skip leading blanks and take a sign, so " 800" and "+800" are refused before it
  // runs.
  if (*text < '0' || *text > '9') return false;
  // strtol sets errno on overflow but does not clear it on success; a value left by an earlier
  // call would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // "800px" stops at 'p' and is refused. *value is written only when the whole text is a number in
  // range.
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *value = (int)v;
  return true;
}

// "WIDTHxHEIGHT" with both within the limits.
bool parseWindowSize(const char* text, int* width, int* height) {
  // Splits at the first 'x': "1280x960" gives "1280" and "960", while "1x2x3" leaves "2x3", which
  // parseSize refuses. A capital X does not count.
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) return false;
  const std::string w(text, x);
  return parseSize(w.c_str(), MIN_WINDOW_WIDTH, MAX_WINDOW_SIZE, width) &&
         parseSize(x + 1, MIN_WINDOW_HEIGHT, MAX_WINDOW_SIZE, height);
}

// The option as the player wrote it, for messages: "--seed" or "-x".
std::string writtenAs(char** argv, int index) {
  const char* word = argv[index];
  // A value joined to the option is left out of the message: "--sed=5" is named as "--sed".
  const char* equals = std::strchr(word, '=');
  return equals ? std::string(word, equals) : std::string(word);
}

}  // namespace

OptionsStatus parseOptions(int argc, char** argv, GameOptions* options, std::string* text) {
  *options = GameOptions();
  text->clear();
  // A fresh scan each call (glibc resets fully at 0); the messages are ours.
  // "+": the first word that is not an option ends the scan, to be named.
  optind = 0;
  opterr = 0;
  // Fills *text with both lines and hands back the status, so that a failing branch can return it
  // directly.
  const auto wrong = [&](const std::string& line) {
    *text = "brastel: " + line + "\n" + TRY;
    return OptionsWrong;
  };
  for (;;) {
    // getopt_long moves optind on past the word it reads, so its place is kept for the messages.
    // At the first call optind is still 0 while the scan begins at argv[1].
    const int before = optind == 0 ? 1 : optind;
    // The ':' in "+:h" makes a missing value come back as ':' instead of '?', which gives it a
    // message of its own. Long names may be shortened as long as they stay unambiguous: "--full"
    // is --fullscreen.
    const int code = getopt_long(argc, argv, "+:h", LONG_OPTIONS, nullptr);
    if (code == -1) break;
    switch (code) {
      // Ends the scan at once, so words after --help or --version are not checked, but a mistake
      // before them is still reported.
      case 'h': *text = USAGE; return OptionsDone;
      case OptVersion: *text = std::string(versionLine()) + "\n"; return OptionsDone;
      case OptSeed:
        if (!parseSeed(optarg, &options->seed))
          return wrong(format("--seed must be a whole number between %d and %d, not \"%s\".", INT_MIN, INT_MAX,
                              optarg));
        // Tells "--seed 0" from no --seed at all, since the field's default is 0 too.
        options->seedGiven = true;
        break;
      case OptMute: options->mute = true; break;
      // Only a flag: the status is still OptionsPlay, and the caller has to look at records
      // itself.
      case OptRecords: options->records = true; break;
      case OptQuiet: options->quiet = true; break;
      case OptFullscreen: options->fullscreen = true; break;
      case OptWindow:
        if (!parseWindowSize(optarg, &options->width, &options->height))
          return wrong(format("--window must be WIDTHxHEIGHT from %dx%d to %dx%d pixels, like 1280x960, not \"%s\".",
                              MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT, MAX_WINDOW_SIZE, MAX_WINDOW_SIZE, optarg));
        // Smaller, the text over the game could not be read.
        options->width = std::max(options->width, SMALLEST_WINDOW_WIDTH);
        // "--window 400x900" is accepted and becomes 659x900: each side is raised by itself, and
        // the shape is not kept.
        options->height = std::max(options->height, SMALLEST_WINDOW_HEIGHT);
        options->windowGiven = true;
        break;
      case OptRecord:
      case OptPlay:
      case OptTimedemo: {
        // "--play=" gives an empty value, which in GameOptions would mean that no file was asked
        // for.
        if (*optarg == '\0') return wrong(format("--%s needs a file name.", longName(code)));
        std::string& file = code == OptRecord ? options->record : code == OptPlay ? options->play : options->timedemo;
        file = optarg;
        break;
      }
      case ':': {
        // A missing value: getopt_long leaves the option's code in optopt.
        return wrong(format("option '--%s' needs a value.", longName(optopt)));
      }
      default: {
        // An unknown option, an ambiguous abbreviation, or a value given to
        // an option that takes none.
        const std::string word = optopt != 0 && optopt < 256 ? std::string("-") + (char)optopt : writtenAs(argv, before);
        // For "--mute=1" getopt_long leaves OptMute in optopt, so the option is known and its
        // value is the mistake.
        if (optopt >= 256 && std::strchr(argv[before], '='))
          return wrong(format("option '--%s' takes no value.", longName(optopt)));
        return wrong(format("unknown option '%s'.", word.c_str()));
      }
    }
  }
  // The scan stops at the first plain word or just after "--"; whatever is left there is refused,
  // as the game takes no plain arguments.
  if (optind < argc) return wrong(format("unexpected argument '%s'.", argv[optind]));
  if (!options->play.empty() && !options->timedemo.empty())
    return wrong("--play and --timedemo cannot be used together.");
  if (!options->record.empty() && (!options->play.empty() || !options->timedemo.empty()))
    return wrong("--record cannot be used with --play or --timedemo.");
  return OptionsPlay;
}
