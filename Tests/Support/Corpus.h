#pragma once

// What the tests of the file corpora (Tests/Corpus/<folder>/, one table of
// cases a folder) share: where a file is, its bytes, the name its case runs
// under, that every file has a row, and the raw samples a reference decoder
// prints.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Processes.h"

namespace TestSupport {

inline std::string corpusFolder(const std::string& folder) { return sourceDir() + "/Tests/Corpus/" + folder; }

// A corpus file's bytes, all of them.
inline std::string corpusBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A case's name for its file: the name up to its first dot, with what is not
// a letter or a digit as '_'.
inline std::string corpusCaseName(const char* file) {
  std::string name;
  for (const char* p = file; *p && *p != '.'; ++p) name += std::isalnum((unsigned char)*p) ? *p : '_';
  return name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P over a table whose rows
// name their `file`.
struct CorpusCaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return corpusCaseName(info.param.file);
  }
};

// Fails for every file of the folder that no row of `cases` names: a file
// added to the corpus is compared, or the test says it is not.
template <class Case, size_t N>
void expectEveryFileListed(const std::string& folder, const Case (&cases)[N]) {
  for (const auto& e : std::filesystem::directory_iterator(corpusFolder(folder))) {
    bool listed = false;
    for (const Case& c : cases) listed = listed || e.path().filename() == c.file;
    EXPECT_TRUE(listed) << e.path() << " has no row in the table";
  }
}

// The 16-bit little-endian samples a decoder printed, as they stand.
inline std::vector<int16_t> rawSamples(const std::string& out) {
  std::vector<int16_t> samples(out.size() / 2, 0);
  if (!samples.empty()) std::memcpy(samples.data(), out.data(), samples.size() * 2);
  return samples;
}

}  // namespace TestSupport
