/*
 * Works out the player's folders from the environment and settles where data can be written.
 * playerFolders only builds paths; choosePlayerDataFolder then tries the data folder and may
 * replace it or set off. It has to run before data paths are built, since makeUserFolder and
 * warRecordsPath read folders.data at the time of the call.
 */
#include "PlayerFiles/PlayerFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <Tesk/Log.h>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"

using namespace Tesk;
namespace fs = std::filesystem;

namespace {

// An empty HOME counts as unset; the user database is asked next, and "/" is the last resort.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// $VARIABLE/brastel, or HOME/fallback/brastel. A relative value is invalid
// and is ignored, as the base directory convention asks.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  const fs::path base = xdg != nullptr && *xdg == '/' ? fs::path(xdg) : fs::path(homeFolder()) / fallback;
  // Normalizing works on the text alone: "/data//x/../y" becomes "/data/y/brastel".
  return (base / "brastel").lexically_normal().string();
}

// Whether a file can be written in the folder (made when missing): a
// temporary is begun there and thrown away, leaving nothing.
bool writable(const std::string& folder, std::string* problem) {
  if (!makeFolder(folder, problem)) return false;
  // Beginning a file tests writing for real, which an existing folder alone does not prove.
  AtomicFile probe;
  if (!probe.begin(folder + "/.probe")) {
    *problem = probe.error;
    return false;
  }
  probe.abandon();
  return true;
}

}  // namespace

PlayerFolders playerFolders() {
  PlayerFolders folders;
  folders.data = xdgFolder("XDG_DATA_HOME", ".local/share");
  folders.config = xdgFolder("XDG_CONFIG_HOME", ".config");
  folders.cache = xdgFolder("XDG_CACHE_HOME", ".cache");
  return folders;
}

// Only the data folder is tried and replaced; config and cache stay as they were. When both places
// fail, data keeps its first path, which makeUserFolder names in its message.
std::string choosePlayerDataFolder(PlayerFolders& folders) {
  folders.off = false;
  std::string problem;
  if (writable(folders.data, &problem)) return "";
  const std::string said = "The player's data folder cannot be written (" + problem + "); ";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string other;
  if (runtime != nullptr && *runtime == '/') {
    const std::string instead = (fs::path(runtime) / "brastel").lexically_normal().string();
    if (writable(instead, &other)) {
      folders.data = instead;
      return said + "screenshots, demos and the record of wars go to " + instead +
             " instead, which is emptied when you log out.";
    }
  }
  folders.off = true;
  return said + "screenshots, demos and the record of wars are off.";
}

std::string makeUserFolder(const PlayerFolders& folders, const char* name, std::string* problem) {
  // Once off is set, the folder is refused without another try.
  if (folders.off) {
    const std::string why = folders.data + " cannot be written";
    if (problem != nullptr)
      *problem = why;
    else
      log(Warning, "Could not make the folder %s/%s: %s.", folders.data.c_str(), name, why.c_str());
    return "";
  }
  const std::string folder = folders.data + "/" + name;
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

std::string settingsPath(const PlayerFolders& folders) { return folders.config + "/settings.ini"; }

std::string warRecordsPath(const PlayerFolders& folders) { return folders.data + "/wars.tsv"; }
