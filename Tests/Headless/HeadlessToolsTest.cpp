// The battle's side of the build stands on its own: its sources include
// nothing of the game or of the engine's platform part, and the headless
// tools built on it load no X11, GL or ALSA library and run without a
// display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Support/TestSupport.h"

namespace {

// What a command printed on its standard output.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

const std::string WAR_LENGTH = std::string(BRASTEL_BUILD_DIR) + "/Tools/WarLength/WarLength";
const std::string DEMO_MAKER = std::string(BRASTEL_BUILD_DIR) + "/Tools/DemoMaker/DemoMaker";

// The shared libraries of the display, the drawing and the sound device.
const char* const FORBIDDEN[] = {"libX11", "libXinerama", "libXext", "libxcb", "libGL",     "libGLX",
                                 "libEGL", "libOpenGL",   "libepoxy", "libasound"};

// The library names ldd lists for a program ("libm.so.6 => ..." gives
// "libm.so.6").
std::vector<std::string> librariesOf(const std::string& program) {
  std::vector<std::string> names;
  std::string out = outputOf("ldd '" + program + "' 2>&1");
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    names.push_back(line.substr(first, line.find_first_of(" \t", first) - first));
  }
  return names;
}

// Whether the include names a header the battle may use: its own, the
// engine's physics, the mesh's plain triangle list, the portable core of
// Tesk, or the standard library.
bool allowedInBattle(const std::string& include) {
  static const std::set<std::string> core = {"<Tesk/Math.h>", "<Tesk/Random.h>", "<Tesk/Log.h>", "<Tesk/Digest.h>",
                                             "<Tesk/Threads.h>"};
  if (include.rfind("\"Battle/", 0) == 0 || include.rfind("\"Engine/", 0) == 0) return true;
  if (include == "\"Mesh.h\"") return true;
  if (core.count(include) != 0) return true;
  // <vector>, <cmath>, <cstdint>: no folder, no extension.
  return include[0] == '<' && include.find_first_of("/.") == std::string::npos;
}

// Every "#include" of the .h and .cpp files in the folder, as "file: include".
std::vector<std::string> includesIn(const std::string& folder) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (name.substr(dot) != ".h" && name.substr(dot) != ".cpp")) continue;
    std::ifstream file(folder + "/" + name);
    for (std::string line; std::getline(file, line);) {
      if (line.rfind("#include ", 0) != 0) continue;
      found.push_back(name + ": " + line.substr(9));
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

TEST(HeadlessTools, TheBattleIncludesNothingOfTheGameOrThePlatform) {
  int seen = 0;
  for (const char* folder : {"Sources/Battle", "Sources/Engine"}) {
    for (const std::string& entry : includesIn(std::string(BRASTEL_SOURCE_DIR) + "/" + folder)) {
      ++seen;
      const std::string include = entry.substr(entry.find(": ") + 2);
      EXPECT_TRUE(allowedInBattle(include)) << folder << "/" << entry;
    }
  }
  EXPECT_GT(seen, 20) << "the battle's sources were not found";
}

TEST(HeadlessTools, TheyLoadNoDisplayGraphicsOrSoundLibrary) {
  for (const std::string& tool : {WAR_LENGTH, DEMO_MAKER}) {
    const std::vector<std::string> libraries = librariesOf(tool);
    ASSERT_FALSE(libraries.empty()) << "no ldd output for " << tool;
    bool libc = false;
    for (const std::string& name : libraries) {
      libc |= name.rfind("libc.so", 0) == 0;
      for (const char* forbidden : FORBIDDEN)
        EXPECT_NE(name.rfind(std::string(forbidden) + ".", 0), 0u) << tool << " loads " << name;
    }
    EXPECT_TRUE(libc) << "ldd's list of " << tool << " is not a list of libraries";
  }
}

// With no display and no sound server to be found, a seeded war still runs
// to its end in the game's run folder.
TEST(HeadlessTools, WarLengthRunsAWarWithoutADisplay) {
  const std::string command = "cd '" + TestSupport::runDir() + "' && env -u DISPLAY -u PULSE_SERVER '" + WAR_LENGTH +
                              "' --seed 1 2>/dev/null";
  const std::string out = outputOf(command);
  // The result line after the log's Info lines: seed, game over (s), destroyed.
  int seed = 0, destroyed = -1;
  double seconds = 0;
  bool found = false;
  size_t start = 0;
  while (!found && start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    found = std::sscanf(out.substr(start, end - start).c_str(), "%d %lf %d", &seed, &seconds, &destroyed) == 3;
    start = end + 1;
  }
  ASSERT_TRUE(found) << out;
  EXPECT_EQ(seed, 1);
  EXPECT_GT(seconds, 0);
  EXPECT_GE(destroyed, 0);
}
