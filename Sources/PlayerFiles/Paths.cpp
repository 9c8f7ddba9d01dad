/*
 * Splits paths at the last slash by text alone, and makes missing folders through std::filesystem.
 */
#include "PlayerFiles/Paths.h"

#include <filesystem>
#include <system_error>

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash itself is the folder, where substr(0, 0) would give an empty string; "/a/b"
  // gives "/a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool makeFolder(const std::string& folder, std::string* problem) {
  namespace fs = std::filesystem;
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (failure || !fs::is_directory(folder, failure)) {
    *problem = folder + ": " + (failure ? failure.message() : "a file of that name is in the way");
    return false;
  }
  return true;
}
