// The game's layers stand on their own: each folder of Sources/ includes
// only the layers its rule allows, and what is built of the headless layers
// alone (the tools, and those layers' test programs) loads no X11, GL or
// ALSA library and runs without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Support/Processes.h"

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

// The folders of Sources/.
std::vector<std::string> sourceFolders() {
  std::vector<std::string> folders;
  const std::string root = std::string(BRASTEL_SOURCE_DIR) + "/Sources";
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) return folders;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name[0] != '.' && entry->d_type == DT_DIR) folders.push_back(name);
  }
  closedir(dir);
  return folders;
}

// The engine's portable core: the headers a headless layer may include. Its
// library (TeskCore) has no X11, GL or ALSA; System.h is there for its
// clocks, which the core defines.
const std::set<std::string> TESK_CORE = {"<Tesk/Math.h>",        "<Tesk/Random.h>",        "<Tesk/Log.h>",
                                         "<Tesk/Digest.h>",      "<Tesk/Threads.h>",       "<Tesk/IO/FileReader.h>",
                                         "<Tesk/IO/Reader.h>",   "<Tesk/Graphics/Image.h>", "<Tesk/System.h>"};

// Each folder of the game and what its files may include: the game's
// folders it may reach, and whether the engine's core alone (else all of
// the engine and the system's headers).
struct Layer {
  const char* folder;
  std::set<std::string> reaches;
  bool coreOnly;
};
const Layer LAYERS[] = {
    {"Engine", {"Engine"}, true},
    {"Battle", {"Battle", "Engine"}, true},
    {"World", {"World", "Battle", "Engine"}, true},
    {"PlayerFiles", {"PlayerFiles"}, true},
    {"Session", {"Session", "PlayerFiles", "World", "Battle", "Engine"}, true},
    {"Draw", {"Draw", "World", "Battle", "Engine"}, false},
    {"Game", {"Game", "Session", "PlayerFiles", "Draw", "World", "Battle", "Engine"}, false},
};

// Why an include breaks the layer's rule, or "" when it keeps it.
std::string breach(const Layer& layer, const std::string& include) {
  if (include[0] == '"') {
    const size_t slash = include.find('/');
    if (slash == std::string::npos) return "a game header named without its folder";
    const std::string folder = include.substr(1, slash - 1);
    if (folder == ".." || folder == ".") return "a header reached by a relative path";
    return layer.reaches.count(folder) != 0 ? "" : "a header of " + folder + "/";
  }
  // The standard library and the system's headers: <vector>, <cmath>, <unistd.h>.
  if (include.rfind("<Tesk/", 0) != 0) {
    const bool standard = include.find_first_of("/.") == std::string::npos;
    const bool display = include.rfind("<X11/", 0) == 0 || include.rfind("<GL/", 0) == 0 ||
                         include.rfind("<epoxy/", 0) == 0 || include.rfind("<alsa/", 0) == 0;
    if (layer.coreOnly && display) return "a display, graphics or sound header";
    return standard || !layer.coreOnly || include.find('/') == std::string::npos || include.rfind("<sys/", 0) == 0
               ? ""
               : "a library header outside the engine's core";
  }
  return !layer.coreOnly || TESK_CORE.count(include) != 0 ? "" : "a header of the engine beyond its core";
}

}  // namespace

// Each folder of Sources/ is a layer with a rule of what it may include,
// which the build holds by the libraries it links; here every include of
// every file is read against its folder's rule, and a folder without a
// rule is a fault too.
TEST(HeadlessTools, EveryLayerIncludesOnlyWhatItsRuleAllows) {
  std::set<std::string> ruled;
  for (const Layer& layer : LAYERS) ruled.insert(layer.folder);
  for (const std::string& folder : sourceFolders())
    EXPECT_EQ(ruled.count(folder), 1u) << "Sources/" << folder << " has no rule";
  int seen = 0;
  for (const Layer& layer : LAYERS) {
    const std::vector<std::string> entries = includesIn(std::string(BRASTEL_SOURCE_DIR) + "/Sources/" + layer.folder);
    EXPECT_FALSE(entries.empty()) << "Sources/" << layer.folder << " was not found";
    for (const std::string& entry : entries) {
      ++seen;
      const std::string include = entry.substr(entry.find(": ") + 2);
      const std::string why = breach(layer, include);
      EXPECT_EQ(why, "") << "Sources/" << layer.folder << "/" << entry;
    }
  }
  EXPECT_GT(seen, 300) << "the game's sources were not found";
}

// The rule itself, on includes of each kind.
TEST(HeadlessTools, TheRuleTellsEachKindOfInclude) {
  struct Case {
    const char* folder;
    const char* include;
    bool allowed;
  };
  const Case cases[] = {
      {"Battle", "\"Engine/PhysicsWorld.h\"", true},
      {"Battle", "\"Session/Session.h\"", false},
      {"Battle", "<Tesk/Graphics.h>", false},
      {"Battle", "<Tesk/Math.h>", true},
      {"Battle", "<vector>", true},
      {"Battle", "<X11/Xlib.h>", false},
      {"Session", "\"PlayerFiles/AtomicFile.h\"", true},
      {"Session", "\"Draw/Overlay.h\"", false},
      {"Draw", "\"Session/Camera.h\"", false},
      {"Draw", "\"Game/Assets.h\"", false},
      {"Draw", "<Tesk/Graphics.h>", true},
      {"Draw", "\"../Session/Session.h\"", false},
      {"Game", "\"Session/Session.h\"", true},
      {"Game", "\"Notices.h\"", false},
      {"PlayerFiles", "\"World/Terrain.h\"", false},
  };
  for (const Case& c : cases) {
    const Layer* layer = nullptr;
    for (const Layer& l : LAYERS)
      if (std::string(l.folder) == c.folder) layer = &l;
    ASSERT_NE(layer, nullptr) << c.folder;
    EXPECT_EQ(breach(*layer, c.include).empty(), c.allowed) << c.folder << ": " << c.include;
  }
}

// The test programs of the headless layers, as the tools, load no display,
// graphics or sound library.
TEST(HeadlessTools, TheHeadlessLayersTestsLoadNoDisplayGraphicsOrSoundLibrary) {
  std::string areas = BRASTEL_HEADLESS_AREAS;
  int checked = 0;
  for (size_t start = 0; start <= areas.size();) {
    size_t end = areas.find(',', start);
    if (end == std::string::npos) end = areas.size();
    const std::string area = areas.substr(start, end - start);
    start = end + 1;
    if (area.empty()) continue;
    const std::string program = std::string(BRASTEL_BUILD_DIR) + "/Tests/" + area + "Tests";
    const std::vector<std::string> libraries = librariesOf(program);
    ASSERT_FALSE(libraries.empty()) << "no ldd output for " << program;
    for (const std::string& name : libraries)
      for (const char* forbidden : FORBIDDEN)
        EXPECT_NE(name.rfind(std::string(forbidden) + ".", 0), 0u) << program << " loads " << name;
    ++checked;
  }
  EXPECT_GE(checked, 5);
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
