/*
 * Rewrites the demo names in the options in place, leaving empty ones empty. Both fs::absolute and
 * the existence tests depend on the working folder, so this has to run before enterDataFolder
 * changes it.
 */
#include "Game/DemoPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Game/DataFolder.h"
#include "Game/Options.h"
#include "PlayerFiles/PlayerFolders.h"

namespace fs = std::filesystem;

namespace {
bool hasSlash(const std::string& name) { return name.find('/') != std::string::npos; }
}  // namespace

void resolveDemoFiles(GameOptions* options, const PlayerFolders& folders) {
  std::error_code failure;
  // Started in /tmp/run, ../a.demo becomes /tmp/a.demo.
  const auto fromHere = [&](const std::string& name) { return fs::absolute(name, failure).lexically_normal().string(); };
  if (!options->record.empty()) {
    if (hasSlash(options->record)) {
      options->record = fromHere(options->record);
    } else {
      const std::string demos = makeUserFolder(folders, "demos");
      // Without the demos folder the demo is recorded in the working folder.
      options->record = demos.empty() ? fromHere(options->record) : demos + "/" + options->record;
    }
  }
  for (std::string* file : {&options->play, &options->timedemo}) {
    if (file->empty()) continue;
    // A name with a slash is not checked for existence here; a wrong one shows when the demo is
    // loaded.
    if (hasSlash(*file) || fs::exists(*file, failure)) {
      *file = fromHere(*file);
      continue;
    }
    const std::string own = folders.data + "/demos/" + *file;
    std::string lookedIn;
    // When no data folder is found, shipped stays empty and the path in the player's demos folder
    // is the result.
    const std::string data = findDataFolder(std::getenv("BRASTEL_DATA_DIR"), programFolder(), &lookedIn);
    const std::string shipped = data.empty() ? std::string() : data + "/Data/Demos/" + *file;
    *file = !fs::exists(own, failure) && !shipped.empty() && fs::is_regular_file(shipped, failure) ? shipped : own;
  }
}
