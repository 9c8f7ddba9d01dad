/*
 * Tests candidate folders in a fixed order for a Data directory and makes the first match the
 * working folder. The search reports failure as an empty string, which enterDataFolder turns into
 * an error. A relative candidate is judged from the current working folder, so searching again
 * after the move may answer differently.
 */
#include "Game/DataFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <Tesk/Log.h>

using namespace Tesk;
namespace fs = std::filesystem;

namespace {

// A folder holds the game's data when Data/ is there. A file missing from
// it (a shader, a texture) is then named by what reads it.
bool holdsData(const fs::path& folder) {
  std::error_code failure;
  // With the error code passed, a folder that is missing or cannot be examined answers false
  // instead of throwing.
  return fs::is_directory(folder / "Data", failure);
}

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
  // Normalising works on the text alone: /usr/bin gives /usr/share/brastel, with no symlink
  // followed.
  const fs::path installed = (beside / "../share/brastel").lexically_normal();
  if (holdsData(installed)) return installed.string();
  *lookedIn = beside.string() + " (beside the program), " + installed.string() + " (its installed data)";
  return "";
}

std::string programFolder() {
  std::error_code failure;
  // On Linux this link names the running executable, whatever argv[0] or PATH says.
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
