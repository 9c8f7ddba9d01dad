#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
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
  char pattern[] = "/tmp/tesk-files-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) return "";
  dirs.paths.push_back(dir);
  return dir;
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
  fclose(f);
  return bytes;
}
