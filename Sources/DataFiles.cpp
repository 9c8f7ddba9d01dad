/*
 * Finds the folder the game reads from, chooses the folders it writes to, turns demo names into
 * paths and loads the window's icons. Two variables, chosenDataFolder and filesOff, carry the
 * outcome of choosePlayerDataFolder to the functions that name or make the player's folders, so
 * that call has to come before resolveDemoFiles and other users of them. The working folder
 * matters too: resolveDemoFiles reads relative names against the folder the game was started in
 * and must run before enterDataFolder, while loadWindowIcons opens relative names under Data/ and
 * must run after it.
 */
#include "DataFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <Tesk/Graphics/Image.h>
#include <Tesk/Log.h>

#include "Options.h"
#include "PlayerFiles/WholeFile.h"

using namespace Tesk;
namespace fs = std::filesystem;

namespace {

// A folder holds the game's data when Data/ is there. A file missing from
// it (a shader, a texture) is then named by what reads it.
bool holdsData(const fs::path& folder) {
  // With an error code given, is_directory does not throw: a folder that is missing or cannot be
  // examined simply counts as holding no data.
  std::error_code failure;
  return fs::is_directory(folder / "Data", failure);
}

// An empty HOME counts as unset. The user's entry in the password database comes next, and "/"
// stands in when there is no entry or it has no folder.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

bool hasSlash(const std::string& name) { return name.find('/') != std::string::npos; }

}  // namespace

std::string findDataFolder(const char* dataDirVariable, const std::string& programFolder, std::string* lookedIn) {
  lookedIn->clear();
  if (dataDirVariable != nullptr && *dataDirVariable != '\0') {
    const fs::path folder = fs::path(dataDirVariable).lexically_normal();
    if (holdsData(folder)) return folder.string();
    *lookedIn = folder.string() + " (BRASTEL_DATA_DIR)";
    return "";
  }
  const fs::path beside = fs::path(programFolder).lexically_normal();
  if (holdsData(beside)) return beside.string();
  // Worked out on the text alone, without following links: a program in /opt/game/bin gives
  // /opt/game/share/brastel.
  const fs::path installed = (beside / "../share/brastel").lexically_normal();
  if (holdsData(installed)) return installed.string();
  *lookedIn = beside.string() + " (beside the program), " + installed.string() + " (its installed data)";
  return "";
}

std::string programFolder() {
  std::error_code failure;
  // On Linux this link names the running executable, however it was started. If it cannot be read,
  // "." makes the search begin at the working folder.
  const fs::path program = fs::read_symlink("/proc/self/exe", failure);
  return failure ? std::string(".") : program.parent_path().string();
}

void enterDataFolder() {
  std::string lookedIn;
  const std::string folder = findDataFolder(std::getenv("BRASTEL_DATA_DIR"), programFolder(), &lookedIn);
  if (folder.empty())
    error("Could not find the game's data (its shaders and Data/); looked in %s. Set BRASTEL_DATA_DIR to the "
          "folder that holds them.",
          lookedIn.c_str());
  if (chdir(folder.c_str()) != 0) error("Could not enter the game's data folder %s.", folder.c_str());
}

namespace {
// $VARIABLE/brastel, or HOME/fallback/brastel. A relative value is invalid
// and is ignored, as the base directory convention asks.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  // Testing the first character covers an empty value as well, since that character is then the
  // terminator.
  const fs::path base = xdg != nullptr && *xdg == '/' ? fs::path(xdg) : fs::path(homeFolder()) / fallback;
  return (base / "brastel").lexically_normal().string();
}
}  // namespace

namespace {
// Set by choosePlayerDataFolder when the usual folder cannot be written.
std::string chosenDataFolder;
bool filesOff = false;

// Whether a file can be written in the folder (made when missing): a
// temporary is begun there and thrown away, leaving nothing.
bool writable(const std::string& folder, std::string* problem) {
  // Making the folder is not proof enough: it also succeeds for an existing folder that is
  // read-only. Beginning a file there is the real test.
  if (!makeFolder(folder, problem)) return false;
  WholeFile probe;
  if (!probe.begin(folder + "/.probe")) {
    *problem = probe.error;
    return false;
  }
  probe.abandon();
  return true;
}
}  // namespace

std::string userDataFolder() {
  return chosenDataFolder.empty() ? xdgFolder("XDG_DATA_HOME", ".local/share") : chosenDataFolder;
}

bool playerFilesOn() { return !filesOff; }

std::string choosePlayerDataFolder() {
  // Both are reset first so that userDataFolder() below names the usual folder and not one chosen
  // by an earlier call.
  chosenDataFolder.clear();
  filesOff = false;
  const std::string usual = userDataFolder();
  std::string problem;
  if (writable(usual, &problem)) return "";
  const std::string said = "The player's data folder cannot be written (" + problem + "); ";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string other;
  if (runtime != nullptr && *runtime == '/') {
    const std::string instead = (fs::path(runtime) / "brastel").lexically_normal().string();
    if (writable(instead, &other)) {
      chosenDataFolder = instead;
      return said + "screenshots, demos and the record of wars go to " + instead +
             " instead, which is emptied when you log out.";
    }
  }
  // chosenDataFolder stays empty here, so userDataFolder() goes on naming the usual folder, which
  // makeUserFolder then quotes in its message.
  filesOff = true;
  return said + "screenshots, demos and the record of wars are off.";
}

std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string userCacheFolder() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

bool makeFolder(const std::string& folder, std::string* problem) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  // An error from the creation is kept, because is_directory, which overwrites the code, runs only
  // when there was none. If the code is still clear and this is no folder, something else has the
  // name.
  if (failure || !fs::is_directory(folder, failure)) {
    *problem = folder + ": " + (failure ? failure.message() : "a file of that name is in the way");
    return false;
  }
  return true;
}

std::string makeUserFolder(const char* name, std::string* problem) {
  if (filesOff) {
    const std::string why = userDataFolder() + " cannot be written";
    if (problem != nullptr)
      *problem = why;
    else
      log(Warning, "Could not make the folder %s/%s: %s.", userDataFolder().c_str(), name, why.c_str());
    return "";
  }
  const std::string folder = userDataFolder() + "/" + name;
  std::string why;
  if (!makeFolder(folder, &why)) {
    if (problem != nullptr)
      *problem = why;
    else
      log(Warning, "Could not make the folder %s.", why.c_str());
    return "";
  }
  return folder;
}

void resolveDemoFiles(GameOptions* options) {
  std::error_code failure;
  const auto fromHere = [&](const std::string& name) { return fs::absolute(name, failure).lexically_normal().string(); };
  if (!options->record.empty()) {
    if (hasSlash(options->record)) {
      options->record = fromHere(options->record);
    } else {
      // The demos folder is made only for recording; looking for a demo to play creates nothing.
      const std::string demos = makeUserFolder("demos");
      // Without the demos folder the demo is recorded in the working folder.
      options->record = demos.empty() ? fromHere(options->record) : demos + "/" + options->record;
    }
  }
  for (std::string* file : {&options->play, &options->timedemo}) {
    if (file->empty()) continue;
    if (hasSlash(*file) || fs::exists(*file, failure)) {
      *file = fromHere(*file);
      continue;
    }
    const std::string own = userDataFolder() + "/demos/" + *file;
    std::string lookedIn;
    // The working folder is not yet the data folder, so the search is made here as well. Finding
    // no data is no error at this point: it only leaves no shipped demo to choose.
    const std::string data = findDataFolder(std::getenv("BRASTEL_DATA_DIR"), programFolder(), &lookedIn);
    const std::string shipped = data.empty() ? std::string() : data + "/Data/Demos/" + *file;
    *file = !fs::exists(own, failure) && !shipped.empty() && fs::is_regular_file(shipped, failure) ? shipped : own;
  }
}

void loadWindowIcons(WindowIcons* icons) {
  icons->count = 0;
  for (int size : ICON_SIZES) {
    const std::string path = "Data/Icons/brastel-" + std::to_string(size) + ".png";
    std::error_code failure;
    if (!fs::is_regular_file(path, failure)) {
      log(Warning, "The window's icon %s is missing.", path.c_str());
      continue;
    }
    Image image(path.c_str(), true, Image::StraightAlpha);
    if (image.format != Image::RGBA32 || image.data == nullptr || image.width <= 0 || image.height <= 0) continue;
    // count is also the next free slot, so a skipped picture leaves no gap: with 32 missing, 48
    // goes into slot 1. The vector must not be resized once its icon points into it, and a copy of
    // WindowIcons would still point into the original's pixels.
    std::vector<uint32_t>& pixels = icons->pixels[icons->count];
    pixels.resize((size_t)image.width * image.height);
    // Bytes R, G, B, A to the window system's 0xAARRGGBB.
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint8_t* p = image.data + i * 4;
      // Bytes 10 20 30 FF (hexadecimal) become 0xFF102030. The casts come before the shifts
      // because an alpha of 128 or more shifted by 24 does not fit in an int.
      pixels[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    WindowIcon& icon = icons->icons[icons->count++];
    icon.width = image.width;
    icon.height = image.height;
    icon.pixels = pixels.data();
  }
}
