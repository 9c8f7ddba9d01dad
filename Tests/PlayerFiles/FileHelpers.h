#pragma once

// What the tests of the player's files read and write on the disk around
// the game's own writers.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// A whole file's bytes; "" when it cannot be read.
inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, to see that nothing was left beside the file.
inline std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}
