// Where the game finds what it reads (its data, from the environment, beside
// the program or in an installed tree) and where it puts what it writes for
// the player (the user's data folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "Game/DataFolder.h"
#include "Game/DemoPaths.h"
#include "Game/Options.h"
#include "PlayerFiles/PlayerFolders.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// Gives a folder the game's data: shader.vert and Data/.
void makeDataFolder(const fs::path& folder) {
  fs::create_directories(folder / "Data");
  std::ofstream(folder / "shader.vert") << "void main() {}\n";
}

// Sets an environment variable for one test, or removes it (null).
void setVariable(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

}  // namespace

TEST(DataFolder, FoundThroughTheVariableBesideTheProgramOrInTheInstalledTree) {
  const fs::path root = makeTempDir();
  makeDataFolder(root / "build/run");
  makeDataFolder(root / "usr/share/brastel");
  fs::create_directories(root / "usr/bin");
  makeDataFolder(root / "elsewhere");
  fs::create_directories(root / "half");  // the shaders without Data/
  std::ofstream(root / "half/shader.vert") << "void main() {}\n";
  fs::create_directories(root / "empty/bin");
  const std::string r = root.string();
  struct Case {
    std::optional<std::string> variable;  // BRASTEL_DATA_DIR; none: unset
    std::string program;
    std::string found;
    std::string lookedIn;
  } cases[] = {
      {std::nullopt, r + "/build/run", r + "/build/run", ""},
      {"", r + "/build/run", r + "/build/run", ""},
      {std::nullopt, r + "/usr/bin", r + "/usr/share/brastel", ""},
      {std::nullopt, r + "/usr/bin/", r + "/usr/share/brastel", ""},
      {"", r + "/usr/bin", r + "/usr/share/brastel", ""},
      {r + "/elsewhere", r + "/usr/bin", r + "/elsewhere", ""},
      // The variable, once set, is the only place: a mistake in it is named.
      {r + "/half", r + "/usr/bin", "", r + "/half (BRASTEL_DATA_DIR)"},
      {std::nullopt, r + "/empty/bin", "",
       r + "/empty/bin (beside the program), " + r + "/empty/share/brastel (its installed data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " with " + c.variable.value_or("(unset)"));
    std::string lookedIn = "left over";
    EXPECT_EQ(findDataFolder(c.variable ? c.variable->c_str() : nullptr, c.program, &lookedIn), c.found);
    EXPECT_EQ(lookedIn, c.lookedIn);
  }
}

// The real program, copied where nothing of the game is: one message that
// names the places it looked in, status 1; pointed at the data through the
// variable, it goes on to the start-up (and, without a display, stops there).
TEST(DataFolder, TheProgramFoundNowhereNamesThePlacesItLookedIn) {
  const fs::path root = makeTempDir();
  fs::create_directories(root / "bin");
  fs::copy_file(runDir() + "/brastel", root / "bin/brastel");
  const std::string program = (root / "bin/brastel").string();

  ProcessResult r = runProcess({program, "--mute"}, "/", {"DISPLAY=", "BRASTEL_DATA_DIR="}, 30);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.err, "Could not find the game's data (its shaders and Data/); looked in " + root.string() +
                       "/bin (beside the program), " + root.string() +
                       "/share/brastel (its installed data). Set BRASTEL_DATA_DIR to the folder that holds them.\n");
  EXPECT_EQ(r.out.find("Random seed"), std::string::npos) << r.out;

  r = runProcess({program}, "/", {"DISPLAY=", "BRASTEL_DATA_DIR=/nonexistent/brastel"}, 30);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("looked in /nonexistent/brastel (BRASTEL_DATA_DIR)."), std::string::npos) << r.err;

  r = runProcess({program, "--seed", "3"}, "/", {"DISPLAY=", "BRASTEL_DATA_DIR=" + runDir()}, 30);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.out.find("Random seed 3\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Could not open display"), std::string::npos) << r.out << r.err;
}

TEST(UserFolder, FollowsXdgDataHomeOrTheHomeFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/data/of/user", "/home/player", "/data/of/user/brastel"},
      {"/data/of/user/", "/home/player", "/data/of/user/brastel"},
      {nullptr, "/home/player", "/home/player/.local/share/brastel"},
      {"", "/home/player", "/home/player/.local/share/brastel"},
      // A relative XDG_DATA_HOME is not valid and is ignored.
      {"relative/data", "/home/player", "/home/player/.local/share/brastel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)"));
    setVariable("XDG_DATA_HOME", c.xdg);
    setVariable("HOME", c.home);
    EXPECT_EQ(playerFolders().data, c.folder);
  }
}

TEST(UserFolder, IsMadeWhenMissingOrAWarningSaysWhyNot) {
  const fs::path root = makeTempDir();
  setenv("XDG_DATA_HOME", (root / "deep/data").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(makeUserFolder(playerFolders(), "screenshots"), (root / "deep/data/brastel/screenshots").string());
  EXPECT_EQ(makeUserFolder(playerFolders(), "screenshots"), (root / "deep/data/brastel/screenshots").string());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_directory(root / "deep/data/brastel/screenshots"));

  // A file where the folder should be.
  std::ofstream(root / "deep/data/brastel/demos") << "in the way";
  testing::internal::CaptureStderr();
  EXPECT_EQ(makeUserFolder(playerFolders(), "demos"), "");
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warning.rfind("Could not make the folder " + (root / "deep/data/brastel/demos").string() + ": ", 0), 0u)
      << warning;
}

TEST(DemoFiles, AreTakenFromTheWorkingFolderOrTheDemosFolder) {
  const fs::path root = makeTempDir();
  fs::create_directories(root / "here/sub");
  std::ofstream(root / "here/local.dem") << "a demo";
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ASSERT_EQ(chdir((root / "here").c_str()), 0);
  const std::string here = (root / "here").string(), demos = (root / "data/brastel/demos").string();

  GameOptions options;
  options.record = "new.dem";
  options.play = "local.dem";
  resolveDemoFiles(&options, playerFolders());
  EXPECT_EQ(options.record, demos + "/new.dem");
  EXPECT_TRUE(fs::is_directory(demos));
  EXPECT_EQ(options.play, here + "/local.dem");

  options = GameOptions();
  options.record = "sub/../sub/new.dem";
  options.timedemo = "kept.dem";  // not here: from the demos folder
  resolveDemoFiles(&options, playerFolders());
  EXPECT_EQ(options.record, here + "/sub/new.dem");
  EXPECT_EQ(options.timedemo, demos + "/kept.dem");

  options = GameOptions();
  options.play = "/abs/olute.dem";
  resolveDemoFiles(&options, playerFolders());
  EXPECT_EQ(options.play, "/abs/olute.dem");
  EXPECT_EQ(options.record, "");

  // Without a demos folder the recording stays in the working folder.
  fs::remove_all(root / "data");
  std::ofstream(root / "data") << "in the way";
  options = GameOptions();
  options.record = "new.dem";
  testing::internal::CaptureStderr();
  resolveDemoFiles(&options, playerFolders());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not make the folder"), std::string::npos);
  EXPECT_EQ(options.record, here + "/new.dem");
}

// A bare name to play that is neither in the working folder nor among the
// player's demos comes from the demos that come with the game, in its data
// folder; the player's own demo of that name goes first.
TEST(DemoFiles, TheGamesOwnDemosAreFoundLast) {
  const fs::path root = makeTempDir();
  makeDataFolder(root / "share/brastel");
  fs::create_directories(root / "share/brastel/Data/Demos");
  std::ofstream(root / "share/brastel/Data/Demos/war.demo") << "shipped";
  fs::create_directories(root / "here");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("BRASTEL_DATA_DIR", (root / "share/brastel").c_str(), 1);
  ASSERT_EQ(chdir((root / "here").c_str()), 0);
  const std::string shipped = (root / "share/brastel/Data/Demos/war.demo").string();
  const std::string own = (root / "data/brastel/demos/war.demo").string();

  struct Case {
    const char* what;
    std::function<void()> make;
    std::string found;
  };
  const Case cases[] = {
      {"only the game's", [] {}, shipped},
      {"the player's own too",
       [&] {
         fs::create_directories(root / "data/brastel/demos");
         std::ofstream(own) << "own";
       },
       own},
      {"one in the working folder too", [&] { std::ofstream(root / "here/war.demo") << "here"; },
       (root / "here/war.demo").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    for (const bool timedemo : {false, true}) {
      GameOptions options;
      (timedemo ? options.timedemo : options.play) = "war.demo";
      resolveDemoFiles(&options, playerFolders());
      EXPECT_EQ(timedemo ? options.timedemo : options.play, c.found);
    }
  }
  // A name found nowhere names the player's demos folder.
  GameOptions options;
  options.timedemo = "none.demo";
  resolveDemoFiles(&options, playerFolders());
  EXPECT_EQ(options.timedemo, (root / "data/brastel/demos/none.demo").string());
  unsetenv("BRASTEL_DATA_DIR");
}

TEST(UserFolder, OneThatCannotBeWrittenIsSaidOnceWithWhereTheFilesGoInstead) {
  const fs::path root = makeTempDir();
  std::ofstream(root / "a-file") << "in the way\n";
  fs::create_directories(root / "runtime");
  const std::string r = root.string();
  struct Case {
    const char* what;
    std::string data, runtime;  // XDG_DATA_HOME, XDG_RUNTIME_DIR ("" unset)
    std::string folder;         // where the files go; "" when they are off
    std::string said;           // in the line, "" for no line
  } cases[] = {
      {"writable", r + "/data", r + "/runtime", r + "/data/brastel", ""},
      {"a file in the way", r + "/a-file", r + "/runtime", r + "/runtime/brastel",
       "go to " + r + "/runtime/brastel instead"},
      {"no runtime folder", r + "/a-file", "", "", "are off"},
      {"neither writable", r + "/a-file", r + "/a-file/runtime", "", "are off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("XDG_DATA_HOME", c.data.c_str(), 1);
    setVariable("XDG_RUNTIME_DIR", c.runtime.empty() ? nullptr : c.runtime.c_str());
    PlayerFolders folders = playerFolders();
    const std::string line = choosePlayerDataFolder(folders);
    if (c.said.empty()) {
      EXPECT_EQ(line, "");
    } else {
      EXPECT_EQ(line.rfind("The player's data folder cannot be written (" + r + "/a-file/brastel: ", 0), 0u) << line;
      EXPECT_NE(line.find("screenshots, demos and the record of wars " + c.said), std::string::npos) << line;
    }
    EXPECT_EQ(!folders.off, !c.folder.empty());
    if (!c.folder.empty()) {
      EXPECT_EQ(folders.data, c.folder);
      // Nothing is left of the check.
      EXPECT_TRUE(fs::is_empty(c.folder));
    } else {
      std::string problem;
      EXPECT_EQ(makeUserFolder(folders, "screenshots", &problem), "");
      EXPECT_NE(problem, "");
    }
  }
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  PlayerFolders folders = playerFolders();
  EXPECT_EQ(choosePlayerDataFolder(folders), "");
}
