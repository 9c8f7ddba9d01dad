// The game as a player installs it: `cmake --install` into a prefix, the
// desktop's files validated, and the installed game played from a folder
// that holds none of its files, with the window's desktop identity read back
// from the X server.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>

#include <Tesk/Graphics/Image.h>

#include <filesystem>
#include <regex>

#include "Installed.h"
#include "Support/OwnXServer.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

// A key's value in a desktop entry ("" when it has none).
std::string desktopValue(const std::string& entry, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(entry, match, std::regex("(^|\n)" + key + "=([^\n]*)"))) return "";
  return match[2];
}

// The pictures of a _NET_WM_ICON property: width, height, then the pixels,
// for each in turn. Returns the pixels of the picture of the given size.
std::vector<uint32_t> iconOfSize(const std::vector<unsigned long>& icon, int size, std::vector<int>* sizes) {
  std::vector<uint32_t> found;
  for (size_t at = 0; at + 2 <= icon.size();) {
    const unsigned long w = icon[at], h = icon[at + 1];
    if (w == 0 || h == 0 || at + 2 + w * h > icon.size()) break;
    sizes->push_back((int)w);
    if ((int)w == size && (int)h == size) found.assign(icon.begin() + at + 2, icon.begin() + at + 2 + w * h);
    at += 2 + w * h;
  }
  return found;
}

// Keys go to the window under the pointer on a server without a window
// manager: the pointer is put in the middle of the window.
void pointInto(unsigned long window) {
  int x, y, width, height;
  windowRootPosition(window, x, y, width, height);
  fakeMotion(x + width / 2, y + height / 2);
}

}  // namespace

TEST(Install, LaysOutTheProgramItsDataAndTheDesktopsFiles) {
  const std::string prefix = installGame();
  ASSERT_FALSE(prefix.empty());
  const std::set<std::string> tree = treeOf(prefix);
  for (const char* path :
       {"bin/brastel", "games/brastel -> ../bin/brastel", "share/brastel/shader.vert", "share/brastel/shader.frag",
        "share/brastel/text.vert", "share/brastel/text.frag", "share/brastel/Data/Sounds/WarTheme.wav",
        "share/brastel/Data/Meshes/tank_top.obj", "share/brastel/Data/Fonts/arial44.vexlin",
        "share/brastel/Data/Textures/map.png", "share/brastel/Data/Icons/brastel-48.png",
        "share/brastel/Data/Demos/war.demo", "share/brastel/Data/Demos/low.demo",
        "share/applications/brastel.desktop", "share/metainfo/org.example.brastel.metainfo.xml",
        "share/man/man6/brastel.6.gz", "share/doc/brastel/copyright", "share/doc/brastel/changelog.gz"})
    EXPECT_EQ(tree.count(path), 1u) << path;
  EXPECT_TRUE(fs::status(prefix + "/bin/brastel").permissions() == (fs::perms::owner_all | fs::perms::group_read |
                                                                     fs::perms::group_exec | fs::perms::others_read |
                                                                     fs::perms::others_exec));
  // The icon theme's sizes, each its own picture of that size.
  for (int size : ICON_SIZES) {
    const std::string path = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/brastel.png";
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    Tesk::Image icon(path.c_str(), true);
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
    EXPECT_EQ(icon.at(0, 0) >> 24, 0u) << "the corners are transparent";
    EXPECT_EQ(icon.at(size / 2, size / 2) >> 24, 255u) << "the middle is opaque";
  }
  // The game's files and nothing of the build's: every file in the data
  // folder is one the game reads.
  for (const std::string& path : tree) {
    if (path.rfind("share/brastel/", 0) != 0 || path.back() == '/') continue;
    EXPECT_TRUE(std::regex_match(path, std::regex("share/brastel/(\\w+\\.(vert|frag)|Data/\\w+/[\\w-]+\\.\\w+)")))
        << path;
  }
}

TEST(Install, TheDesktopEntryAndTheMetadataValidate) {
  const std::string prefix = installGame();
  ASSERT_FALSE(prefix.empty());
  const std::string desktop = prefix + "/share/applications/brastel.desktop";
  ProcessResult r = runProcess({"/usr/bin/desktop-file-validate", desktop}, "/");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string entry = readFile(desktop);
  EXPECT_EQ(desktopValue(entry, "Exec"), "brastel");
  EXPECT_EQ(desktopValue(entry, "Icon"), "brastel");
  EXPECT_EQ(desktopValue(entry, "StartupWMClass"), "Brastel");

  const std::string metadata = prefix + "/share/metainfo/org.example.brastel.metainfo.xml";
  r = runProcess({"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic", metadata}, "/");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  // The whole tree: the metadata's desktop entry and icon are where it says.
  r = runProcess({"/usr/bin/appstreamcli", "validate-tree", "--no-net", prefix}, "/");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string xml = readFile(metadata);
  EXPECT_TRUE(std::regex_search(xml, std::regex("<screenshot type=\"default\">\\s*<caption>[^<]+</caption>\\s*"
                                                "<image>https://[^<]+\\.png</image>")))
      << xml;
  EXPECT_TRUE(std::regex_search(xml, std::regex("<release version=\"[0-9]+\\.[0-9]+\\.[0-9]+\" date=\"")));
  EXPECT_NE(xml.find("<launchable type=\"desktop-id\">brastel.desktop</launchable>"), std::string::npos);

  // The man page, in section 6, reads as one (man's own check).
  r = runProcess({"/bin/sh", "-c", "zcat '" + prefix + "/share/man/man6/brastel.6.gz' | groff -man -Tutf8 -ww -z"},
                 "/");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string page = runProcess({"/bin/sh", "-c", "zcat '" + prefix + "/share/man/man6/brastel.6.gz'"}, "/").out;
  EXPECT_EQ(page.rfind(".TH BRASTEL 6 ", 0), 0u);
  for (const char* option : {"help", "version", "seed", "mute", "quiet", "fullscreen", "window", "record", "play",
                             "timedemo"})
    EXPECT_NE(page.find(std::string("\\-\\-") + option), std::string::npos) << option;
  // And every key and button, as --help and F1 list them.
  for (const char* key : {"Arrow keys", "Mouse wheel", ".B Home", ".B Left click", ".B Right click", "Space",
                          ".B Enter", ".B P\n", ".B M\n", ".BR \\- \" and \" +", ".B F1\n", ".B F11", ".B F12",
                          ".B Escape"})
    EXPECT_NE(page.find(key), std::string::npos) << key;
}

// Installed, started by its path from an empty folder: it finds its data,
// shows a window that docks can tell apart, plays ten seconds with F12 on
// the way, and ends with status 0 on Escape, leaving the folder empty.
TEST(Install, TheInstalledGamePlaysFromAFolderWithNoneOfItsFiles) {
  const std::string prefix = installGame();
  ASSERT_FALSE(prefix.empty());
  OwnXServer x;
  ASSERT_TRUE(x.start(false));
  const std::string folder = makeTempDir(), data = makeTempDir();
  // It plays its sound where no test that runs beside it listens.
  const char* sink = std::getenv("BRASTEL_UNHEARD_SINK");
  ChildProcess game({prefix + "/bin/brastel", "--seed", "11"}, folder,
                    {"BRASTEL_DATA_DIR=", "BRASTEL_SEED=", "XDG_DATA_HOME=" + data,
                     std::string("PULSE_SINK=") + (sink ? sink : "")});
  const unsigned long window = findWindowOfProcess(game.pid, 60);
  ASSERT_NE(window, 0ul) << game.wait(1).out << game.result.err;
  ASSERT_TRUE(waitViewable(window, 20));
  const double shown = now();

  EXPECT_EQ(windowBytesProperty(window, "WM_CLASS"), std::string("brastel\0Brastel\0", 16));
  const std::string entry = readFile(prefix + "/share/applications/brastel.desktop");
  EXPECT_EQ(desktopValue(entry, "StartupWMClass") + '\0',
            windowBytesProperty(window, "WM_CLASS").substr(std::string("brastel").size() + 1));
  EXPECT_EQ(windowNumbersProperty(window, "_NET_WM_PID"), std::vector<unsigned long>{(unsigned long)game.pid});
  EXPECT_FALSE(windowBytesProperty(window, "WM_CLIENT_MACHINE").empty());
  EXPECT_EQ(windowBytesProperty(window, "_NET_WM_NAME"), "Brastel!Brastel!");
  EXPECT_EQ(windowName(window), "Brastel!Brastel!");
  // The icon: the installed pictures, pixel for pixel, at the window's sizes.
  const std::vector<unsigned long> icon = windowNumbersProperty(window, "_NET_WM_ICON");
  for (int size : {16, 32, 48, 64, 128}) {
    std::vector<int> sizes;
    const std::vector<uint32_t> pixels = iconOfSize(icon, size, &sizes);
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128}));
    ASSERT_EQ(pixels.size(), (size_t)size * size) << size;
    const std::string path = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                             "/apps/brastel.png";
    Tesk::Image picture(path.c_str(), true, Tesk::Image::StraightAlpha);
    int differing = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const uint32_t rgba = picture.at(x, y);
        const uint32_t argb = (rgba & 0xFF00FF00u) | (rgba & 0xFF) << 16 | (rgba >> 16 & 0xFF);
        differing += pixels[(size_t)y * size + x] != argb;
      }
    EXPECT_EQ(differing, 0) << size;
  }

  int wx, wy, width, height;
  windowRootPosition(window, wx, wy, width, height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  fakeMotion(wx + 512, wy + 384);
  // Halfway, a screenshot: it goes to the player's data folder, not here.
  while (now() < shown + 5 && game.running()) game.drain(0.1);
  fakeKey(XK_F12, true);
  fakeKey(XK_F12, false);
  const std::string saved = "Screenshot saved to " + data + "/brastel/screenshots/brastel-";
  while ((now() < shown + 10 || game.result.out.find(saved) == std::string::npos) && now() < shown + 60 &&
         game.running())
    game.drain(0.1);
  ASSERT_TRUE(game.running()) << game.result.err;
  EXPECT_NE(game.result.out.find(saved), std::string::npos) << game.result.out.substr(0, 3000) << game.result.err;
  fakeKey(XK_Escape, true);
  fakeKey(XK_Escape, false);
  const ProcessResult& r = game.wait(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err.find("icon"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(folder)) << "the game wrote into the folder it was started in";
  ASSERT_TRUE(fs::is_directory(data + "/brastel/screenshots"));
  for (const fs::directory_entry& e : fs::directory_iterator(data + "/brastel/screenshots")) {
    Tesk::Image shot(e.path().c_str(), true);
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
  }
}

// The demo that comes with the game is installed with it: a bare name finds
// it in the installed data folder from any working folder, and the
// installed game plays a time demo from there to its figure. The shipped
// war takes minutes to play here; it is started and ended, and a short war
// recorded by the installed game is played from the same folder to its end.
TEST(Install, TheInstalledGamePlaysATimeDemoFromItsDataFolder) {
  const std::string prefix = installGame();
  ASSERT_FALSE(prefix.empty());
  const std::string demos = prefix + "/share/brastel/Data/Demos";
  EXPECT_EQ(readFile(demos + "/war.demo"), readFile(runDir() + "/Data/Demos/war.demo"));
  OwnXServer x;
  ASSERT_TRUE(x.start(false));
  const std::string folder = makeTempDir(), data = makeTempDir();
  const std::vector<std::string> environment = {"BRASTEL_DATA_DIR=", "BRASTEL_SEED=", "XDG_DATA_HOME=" + data};
  const std::string program = prefix + "/bin/brastel";

  // Played until its window shows the war, then ended.
  {
    ChildProcess game({program, "--mute", "--window", "320x240", "--timedemo", "war.demo"}, folder, environment);
    const unsigned long window = findWindowOfProcess(game.pid, 60);
    ASSERT_NE(window, 0ul) << game.wait(1).out << game.result.err;
    ASSERT_TRUE(waitViewable(window, 20));
    pointInto(window);
    game.drain(1);
    ASSERT_TRUE(game.running()) << game.result.err;
    fakeKey(XK_Escape, true);
    fakeKey(XK_Escape, false);
    const ProcessResult& r = game.wait(20);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot be played"), std::string::npos) << r.err;
  }

  // A short war recorded by the installed game into the player's demos ...
  {
    ChildProcess game({program, "--mute", "--window", "320x240", "--seed", "5", "--record", "short.demo"}, folder,
                      environment);
    const unsigned long window = findWindowOfProcess(game.pid, 60);
    ASSERT_NE(window, 0ul) << game.wait(1).out << game.result.err;
    ASSERT_TRUE(waitViewable(window, 20));
    pointInto(window);
    game.drain(1);
    fakeKey(XK_Escape, true);
    fakeKey(XK_Escape, false);
    const ProcessResult& r = game.wait(20);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("recorded "), std::string::npos) << r.out;
  }
  // ... moved among the game's own, and played from there to its figure.
  fs::rename(data + "/brastel/demos/short.demo", demos + "/short.demo");
  const ProcessResult r =
      runProcess({program, "--mute", "--window", "320x240", "--timedemo", "short.demo"}, folder, environment, 100);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\\n[0-9]+ frames, [0-9.]+ seconds, [0-9.]+ frames per second\\n")))
      << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) << r.err;
  EXPECT_TRUE(fs::is_empty(folder)) << "the game wrote into the folder it was started in";
}
