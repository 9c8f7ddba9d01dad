/*
 * Turns the text of an INI file into settings and back, and moves it to and from disk. When
 * reading, inih pulls lines through one callback, which screens them, and hands each name and
 * value to another, which checks and stores them; both share one state, so a warning can carry the
 * number of the line just pulled. Bad input never stops the parse: it costs a warning, and the
 * field concerned falls back to its default. Writing formats all the settings and replaces the
 * whole file.
 */
#include "PlayerFiles/SettingsFile.h"

#include <ini.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"
#include "PlayerFiles/Printable.h"
#include "PlayerFiles/ReadPlayerFile.h"

namespace {

// The file's lines handed to inih one at a time, so that each setting it
// reports is known by its line's number. Lines that inih would pass over
// with no more than a count of errors (no "=", a section not closed, one
// longer than inih's line) are warned about here, each by its number, and
// handed on as blank lines.
struct ReadState {
  // The pointers are borrowed from parseSettings and are good only while its call of inih runs.
  // The path is already escaped, so warn() adds it as it is.
  const std::string* path;
  const std::string* text;
  // Where the next line starts; it may end up one past the text's size when the last line has no
  // newline.
  size_t at = 0;
  int line = 0;  // the number of the line last handed to inih
  Settings* settings;
  std::vector<std::string>* warnings;

  void warn(const std::string& what) {
    warnings->push_back(*path + " line " + std::to_string(line) + ": " + what);
  }
};

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Called by inih in the manner of fgets: fills `out` with one line and returns it, or null at the
// end of the text. It gives back exactly one line for each line of the file, even a rejected one.
char* nextLine(char* out, int size, void* stream) {
  ReadState& state = *static_cast<ReadState*>(stream);
  const std::string& text = *state.text;
  if (state.at >= text.size()) return nullptr;
  size_t end = text.find('\n', state.at);
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(state.at, end - state.at);
  state.at = end + 1;
  ++state.line;
  // A byte-order mark, as some editors write, is not part of the first line.
  if (state.line == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  const std::string content = trimmed(line);
  bool takeIt = true;
  // The two extra bytes are the newline and the closing NUL: a buffer of 200 takes a line of 198
  // at most. A longer one would be cut by the snprintf below and lose its newline.
  if (line.size() + 2 > (size_t)size) {
    state.warn("the line is too long to be a setting.");
    takeIt = false;
  } else if (line.find('\0') != std::string::npos) {
    // inih would read the line only up to the NUL: not a setting at all.
    state.warn("\"" + printable(content) + "\" is not a setting (it holds a NUL byte).");
    takeIt = false;
  } else if (content.empty() || content[0] == ';' || content[0] == '#') {
  } else if (content[0] == '[') {
    if (content.find(']') == std::string::npos) {
      state.warn("\"" + printable(content) + "\" is not a section (it has no \"]\").");
      takeIt = false;
    }
  } else if (content.find('=') == std::string::npos && content.find(':') == std::string::npos) {
    // inih takes ":" as well as "=" between name and value, so a line with either passes.
    state.warn("\"" + printable(content) + "\" is not a setting (NAME = VALUE).");
    takeIt = false;
  } else if (line[0] == ' ' || line[0] == '\t') {
    // inih would take an indented line as the continuation of the setting
    // before it; here every setting stands on a line of its own.
    line = content;
  }
  // A rejected line still goes out, as an empty one, because returning null here would end the
  // parse and lose the settings after it.
  if (!takeIt) line.clear();
  std::snprintf(out, (size_t)size, "%s\n", line.c_str());
  return out;
}

bool readBool(const char* value, bool* out) {
  static const char* const YES[] = {"yes", "true", "on", "1"};
  static const char* const NO[] = {"no", "false", "off", "0"};
  for (const char* word : YES)
    if (strcasecmp(value, word) == 0) return *out = true, true;
  for (const char* word : NO)
    if (strcasecmp(value, word) == 0) return *out = false, true;
  return false;
}

// Takes the whole value or nothing: "800px" stops strtol at "p" and is refused, and *out is
// written only on success.
bool readInt(const char* value, int low, int high, int* out) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(value, &end, 10);
  // The empty value needs its own test, since strtol then stops at the closing NUL just as it does
  // after a good number. errno, cleared above, catches figures too large for a long.
  if (*value == '\0' || errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = (int)v;
  return true;
}

// Called by inih for each name and value it finds. When a setting stands twice the later line
// wins, even a bad one: "width = 800" followed by "width = abc" leaves 1024, the default.
int takeSetting(void* user, const char* section, const char* name, const char* value) {
  ReadState& state = *static_cast<ReadState*>(user);
  Settings& s = *state.settings;
  const Settings defaults;
  // The section is part of the key, so "width" under [sound] is unknown, as is a name before the
  // first section, whose key is ".width". Case matters here, unlike in the words for yes and no.
  const std::string key = std::string(section) + "." + name;
  const std::string quoted = "\"" + printable(std::string(name) + " = " + value) + "\"";
  const auto range = [](int low, int high) { return std::to_string(low) + " to " + std::to_string(high); };
  // These helpers let the reader write the field when the value is good; otherwise they set the
  // fallback and name it in the warning.
  const auto sizeValue = [&](int* field, int fallback) {
    if (readInt(value, SETTINGS_MIN_SIZE, SETTINGS_MAX_SIZE, field)) return;
    *field = fallback;
    state.warn(quoted + " is not a size in pixels (" + range(SETTINGS_MIN_SIZE, SETTINGS_MAX_SIZE) +
               "); it is " + std::to_string(fallback) + ".");
  };
  const auto volumeValue = [&](int* field, int fallback) {
    if (readInt(value, 0, SETTINGS_MAX_VOLUME, field)) return;
    *field = fallback;
    state.warn(quoted + " is not a volume (" + range(0, SETTINGS_MAX_VOLUME) + "); it is " +
               std::to_string(fallback) + ".");
  };
  const auto boolValue = [&](bool* field, bool fallback) {
    if (readBool(value, field)) return;
    *field = fallback;
    state.warn(quoted + " is neither yes nor no; it is " + (fallback ? "yes." : "no."));
  };
  if (key == "window.width")
    sizeValue(&s.width, defaults.width);
  else if (key == "window.height")
    sizeValue(&s.height, defaults.height);
  else if (key == "window.fullscreen")
    boolValue(&s.fullscreen, defaults.fullscreen);
  else if (key == "sound.on")
    boolValue(&s.sound, defaults.sound);
  else if (key == "sound.music_volume")
    volumeValue(&s.musicVolume, defaults.musicVolume);
  else if (key == "sound.effects_volume")
    volumeValue(&s.effectsVolume, defaults.effectsVolume);
  else if (key == "graphics.antialiasing") {
    if (!parseAntialiasing(value, &s.antialiasing)) {
      s.antialiasing = defaults.antialiasing;
      state.warn(quoted + " is not auto, on or off; it is " + antialiasingWord(defaults.antialiasing) + ".");
    }
  }
  else
    state.warn("unknown setting " + quoted + (*section ? " in [" + printable(section) + "]" : std::string()) +
               ".");
  // Every problem is reported here, so inih counts none.
  return 1;
}

}  // namespace

// A value outside the enum reads as "auto".
const char* antialiasingWord(Antialiasing mode) {
  return mode == AntialiasingOn ? "on" : mode == AntialiasingOff ? "off" : "auto";
}

// Compares with the words antialiasingWord gives, so what formatSettings writes is read back as
// the same mode. *mode is left alone when no word matches.
bool parseAntialiasing(const char* word, Antialiasing* mode) {
  for (Antialiasing m : {AntialiasingAuto, AntialiasingOn, AntialiasingOff})
    if (strcasecmp(word, antialiasingWord(m)) == 0) return *mode = m, true;
  return false;
}

Settings readSettings(const std::string& path, std::vector<std::string>* warnings) {
  Settings settings;
  std::string text, problem;
  const PlayerFileRead read = readPlayerFile(path, SETTINGS_MAX_BYTES, &text, &problem);
  if (read == PlayerFileRead::Missing) return settings;
  if (read == PlayerFileRead::Refused) {
    warnings->push_back("Could not read the settings " + printable(path) + ": " + problem +
                        "; the game starts with its defaults.");
    return settings;
  }
  return parseSettings(text, path, warnings);
}

Settings parseSettings(const std::string& text, const std::string& name, std::vector<std::string>* warnings) {
  Settings settings;
  const std::string shownName = printable(name);
  // Warnings already in the caller's list are not counted towards this file's limit.
  const size_t first = warnings->size();
  ReadState state{&shownName, &text, 0, 0, &settings, warnings};
  ini_parse_stream(nextLine, &state, takeSetting, &state);
  // Gets the raw name, because limitWarnings escapes it itself; shownName would have its
  // backslashes doubled again.
  limitWarnings(*warnings, first, name, "the game cannot take");
  return settings;
}

// The sections and names must match the keys in takeSetting, or the game would warn about its own
// file. snprintf cuts what does not fit, so added settings must stay within the buffer.
std::string formatSettings(const Settings& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "# Brastel!'s settings, written by the game when they change in it.\n"
                "[window]\n"
                "width = %d\n"
                "height = %d\n"
                "fullscreen = %s\n"
                "\n"
                "[sound]\n"
                "on = %s\n"
                "music_volume = %d\n"
                "effects_volume = %d\n"
                "\n"
                "[graphics]\n"
                "# auto: multisampled on a graphics card, not on a software renderer; on; off.\n"
                "antialiasing = %s\n",
                s.width, s.height, s.fullscreen ? "yes" : "no", s.sound ? "yes" : "no", s.musicVolume,
                s.effectsVolume, antialiasingWord(s.antialiasing));
  return text;
}

bool writeSettings(const std::string& path, const Settings& settings, std::string* error) {
  const size_t slash = path.rfind('/');
  // A bare file name has no folder to make, and for "/settings.ini" the slash is at 0 and the
  // folder is the root, so both skip this step.
  if (slash != std::string::npos && slash > 0 && !makeFolder(path.substr(0, slash), error)) return false;
  const std::string text = formatSettings(settings);
  return writeWholeFile(path, text.data(), text.size(), error);
}
