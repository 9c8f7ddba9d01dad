// The player's settings: kept in settings.ini, read back at the next start;
// a line the game cannot take gets one warning naming the file and the line,
// that setting its default, and the others are read all the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/Printable.h"
#include "PlayerFiles/SettingsFile.h"
#include "Support/TempDirs.h"

namespace fs = std::filesystem;

namespace {

bool same(const Settings& a, const Settings& b) {
  return a.width == b.width && a.height == b.height && a.fullscreen == b.fullscreen && a.sound == b.sound &&
         a.musicVolume == b.musicVolume && a.effectsVolume == b.effectsVolume && a.antialiasing == b.antialiasing;
}

}  // namespace

TEST(Settings, WrittenAndReadBack) {
  const std::string folder = makeTempDir(), path = folder + "/config/brastel/settings.ini";
  std::vector<std::string> warnings;
  EXPECT_TRUE(same(readSettings(path, &warnings), Settings())) << "a missing file: the defaults";
  EXPECT_TRUE(warnings.empty());

  Settings changed;
  changed.width = 1180;
  changed.height = 600;
  changed.fullscreen = true;
  changed.sound = false;
  changed.musicVolume = 35;
  changed.effectsVolume = 0;
  changed.antialiasing = AntialiasingOff;
  std::string error;
  ASSERT_TRUE(writeSettings(path, changed, &error)) << error;
  EXPECT_TRUE(same(readSettings(path, &warnings), changed));
  EXPECT_TRUE(warnings.empty()) << warnings[0];
  EXPECT_EQ(formatSettings(changed),
            "# Brastel!'s settings, written by the game when they change in it.\n"
            "[window]\nwidth = 1180\nheight = 600\nfullscreen = yes\n\n"
            "[sound]\non = no\nmusic_volume = 35\neffects_volume = 0\n\n"
            "[graphics]\n# auto: multisampled on a graphics card, not on a software renderer; on; off.\n"
            "antialiasing = off\n");

  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  EXPECT_EQ(settingsPath(playerFolders()), path);
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", folder.c_str(), 1);
  EXPECT_EQ(settingsPath(playerFolders()), folder + "/.config/brastel/settings.ini");
}

TEST(Settings, ALineTheGameCannotTakeIsNamedAndTheRestAreKept) {
  const std::string path = makeTempDir() + "/settings.ini";
  // Every case: the file's lines around the faulty one keep the other settings.
  const std::string before = "# mine\n[window]\nwidth = 1180\n";
  const std::string after = "\n[sound]\nmusic_volume = 35\n";
  struct Case {
    const char* line;  // the third line of the [window] section
    const char* warning;
    std::function<void(Settings&)> expect;  // what the line sets, if anything
  };
  const Case cases[] = {
      {"height = 600", nullptr, [](Settings& s) { s.height = 600; }},
      {"fullscreen: on", nullptr, [](Settings& s) { s.fullscreen = true; }},
      {"  height = 600 ; my laptop", nullptr, [](Settings& s) { s.height = 600; }},
      {"height = tall", "\"height = tall\" is not a size in pixels (320 to 16384); it is 768.", nullptr},
      {"height = 100", "\"height = 100\" is not a size in pixels (320 to 16384); it is 768.", nullptr},
      {"height = 99999999999999", "\"height = 99999999999999\" is not a size in pixels (320 to 16384); it is 768.",
       nullptr},
      {"fullscreen = sometimes", "\"fullscreen = sometimes\" is neither yes nor no; it is no.", nullptr},
      {"colour = blue", "unknown setting \"colour = blue\" in [window].", nullptr},
      {"just words", "\"just words\" is not a setting (NAME = VALUE).", nullptr},
      {"[window", "\"[window\" is not a section (it has no \"]\").", nullptr},
      // A damaged file's bytes are shown escaped, never sent to the terminal.
      {"\x89PNG\x1a\x01\x02", "\"\\x89PNG\\x1A\\x01\\x02\" is not a setting (NAME = VALUE).", nullptr},
      {"width\x1b[2J = 5", "unknown setting \"width\\x1B[2J = 5\" in [window].", nullptr},
      {"height = \xef\xbb\xbf" "700", "\"height = \\uFEFF700\" is not a size in pixels (320 to 16384); it is 768.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(path) << before << c.line << "\n" << after;
    Settings expected;
    expected.width = 1180;
    expected.musicVolume = 35;
    if (c.expect) c.expect(expected);
    std::vector<std::string> warnings;
    EXPECT_TRUE(same(readSettings(path, &warnings), expected));
    if (c.warning)
      EXPECT_EQ(warnings, std::vector<std::string>{path + " line 4: " + c.warning});
    else
      EXPECT_TRUE(warnings.empty()) << warnings[0];
  }

  // A byte-order mark before the first line is passed over.
  std::ofstream(path) << "\xEF\xBB\xBF[window]\nwidth = 800\n";
  std::vector<std::string> marked;
  EXPECT_EQ(readSettings(path, &marked).width, 800);
  EXPECT_TRUE(marked.empty()) << marked[0];

  // A value out of range in [sound], a line too long, a setting outside any
  // section: one warning each, by line.
  std::ofstream(path) << "width = 800\n[sound]\neffects_volume = 101\n" << std::string(300, 'x') << " = 1\non = no\n";
  std::vector<std::string> warnings;
  Settings expected;
  expected.sound = false;
  EXPECT_TRUE(same(readSettings(path, &warnings), expected));
  EXPECT_EQ(warnings, (std::vector<std::string>{path + " line 1: unknown setting \"width = 800\".",
                                                path + " line 3: \"effects_volume = 101\" is not a volume (0 to "
                                                       "100); it is 100.",
                                                path + " line 4: the line is too long to be a setting."}));
}

TEST(Settings, AntialiasingIsAutoOnOrOffAndAutoByDefault) {
  const std::string path = makeTempDir() + "/settings.ini";
  struct Case {
    const char* line;  // in [graphics]
    Antialiasing mode;
    const char* warning;
  };
  const Case cases[] = {
      {"antialiasing = auto", AntialiasingAuto, nullptr},
      {"antialiasing = on", AntialiasingOn, nullptr},
      {"antialiasing = off", AntialiasingOff, nullptr},
      {"antialiasing = OFF", AntialiasingOff, nullptr},
      {"antialiasing: On", AntialiasingOn, nullptr},
      {"antialiasing = yes", AntialiasingAuto, "\"antialiasing = yes\" is not auto, on or off; it is auto."},
      {"antialiasing = 4", AntialiasingAuto, "\"antialiasing = 4\" is not auto, on or off; it is auto."},
      {"antialiasing =", AntialiasingAuto, "\"antialiasing = \" is not auto, on or off; it is auto."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(path) << "[window]\nwidth = 1180\n[graphics]\n" << c.line << "\n";
    std::vector<std::string> warnings;
    const Settings read = readSettings(path, &warnings);
    EXPECT_EQ(read.antialiasing, c.mode);
    EXPECT_EQ(read.width, 1180);
    if (c.warning)
      EXPECT_EQ(warnings, std::vector<std::string>{path + " line 4: " + c.warning});
    else
      EXPECT_TRUE(warnings.empty()) << warnings[0];
  }
  // In another section it is no setting of the game's.
  std::ofstream(path) << "[window]\nantialiasing = on\n";
  std::vector<std::string> warnings;
  EXPECT_EQ(readSettings(path, &warnings).antialiasing, AntialiasingAuto);
  EXPECT_EQ(warnings,
            std::vector<std::string>{path + " line 2: unknown setting \"antialiasing = on\" in [window]."});
}

TEST(Settings, AFileThatCannotBeReadGivesTheDefaultsAndOneWarning) {
  const std::string path = makeTempDir() + "/settings.ini";
  fs::create_directory(path);
  std::vector<std::string> warnings;
  EXPECT_TRUE(same(readSettings(path, &warnings), Settings()));
  EXPECT_EQ(warnings, std::vector<std::string>{"Could not read the settings " + path +
                                               ": Is a directory; the game starts with its defaults."});
}

// A NUL in a line would end it early for the INI reader: the line is named
// and left out, the NUL shown escaped. A file of many such lines gets a
// handful of warnings and one line that counts the rest.
TEST(Settings, ANulIsWarnedAboutAndManyFaultsAreCounted) {
  const std::string path = makeTempDir() + "/settings.ini";
  std::ofstream(path) << std::string("[window]\nwid\0th = 900\nheight = 600\n", 35);
  std::vector<std::string> warnings;
  Settings expected;
  expected.height = 600;
  EXPECT_TRUE(same(readSettings(path, &warnings), expected));
  EXPECT_EQ(warnings, std::vector<std::string>{path + " line 2: \"wid\\0th = 900\" is not a setting (it holds a NUL "
                                                      "byte)."});

  std::string text = "[window]\n";
  for (int i = 0; i < 40; ++i) text += "colour = blue\n";
  text += "width = 800\n";
  std::ofstream(path) << text;
  warnings.clear();
  EXPECT_EQ(readSettings(path, &warnings).width, 800);
  ASSERT_EQ(warnings.size(), MAX_FILE_WARNINGS + 1);
  EXPECT_EQ(warnings[0], path + " line 2: unknown setting \"colour = blue\" in [window].");
  EXPECT_EQ(warnings[MAX_FILE_WARNINGS - 1], path + " line 6: unknown setting \"colour = blue\" in [window].");
  EXPECT_EQ(warnings.back(), "...and 35 more lines of " + path + " that the game cannot take.");
}
