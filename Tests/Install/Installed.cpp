/*
 * Installs the build into a new temporary prefix with cmake, and flattens a folder into a sorted
 * set of strings that tests can search or compare whole.
 */
#include "Installed.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

std::string installGame() {
  const std::string prefix = makeTempDir() + "/prefix";
  const ProcessResult r = runProcess({BRASTEL_CMAKE, "--install", BRASTEL_BUILD_DIR, "--prefix", prefix}, "/", {}, 120);
  // Not ASSERT_EQ, which returns void and so cannot compile in a function returning a string.
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  return r.exitStatus == 0 ? prefix : "";
}

std::set<std::string> treeOf(const std::string& root) {
  std::set<std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string relative = e.path().lexically_relative(root).string();
    // Asked first: is_directory follows links, so a link to a folder would lose its target.
    if (e.is_symlink())
      tree.insert(relative + " -> " + fs::read_symlink(e.path()).string());
    else if (e.is_directory())
      tree.insert(relative + "/");
    else
      tree.insert(relative);
  }
  return tree;
}
