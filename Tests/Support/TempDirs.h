#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Removes the directories of makeTempDir when the test process ends (not
// in the children that death tests fork).
struct TempDirs {
  std::vector<std::string> paths;
  pid_t owner = getpid();
  ~TempDirs() {
    if (getpid() != owner) return;
    for (const std::string& path : paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

// A fresh directory under /tmp for one test's files.
inline std::string makeTempDir() {
  static TempDirs dirs;
  char pattern[] = "/tmp/brastel-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) return "";
  dirs.paths.push_back(dir);
  return dir;
}
