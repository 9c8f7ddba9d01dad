// The Debian package: cpack builds it from the build, it holds the same
// tree as `cmake --install` under /usr, its library dependencies are worked
// out, and lintian, pedantic, finds no error and no hardening missing in it.
#include <gtest/gtest.h>

#include <sstream>

#include "Installed.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

TEST(Package, BuildsWithTheInstalledTreeAndPassesLintian) {
  const std::string folder = makeTempDir();
  ProcessResult r =
      runProcess({BRASTEL_CPACK, "--config", std::string(BRASTEL_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B",
                  folder},
                 "/", {}, 110);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string package = folder + "/brastel_" + std::string(BRASTEL_VERSION_TEXT) + "_amd64.deb";

  // The package's tree, unpacked, against the install into a prefix.
  const std::string unpacked = folder + "/unpacked";
  r = runProcess({"/usr/bin/dpkg-deb", "--extract", package, unpacked}, "/", {}, 60);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::string prefix = installGame();
  ASSERT_FALSE(prefix.empty());
  std::set<std::string> packaged = treeOf(unpacked + "/usr");
  EXPECT_EQ(packaged, treeOf(prefix));
  // The demos of the README's frame-rate figures come with it.
  EXPECT_EQ(packaged.count("share/brastel/Data/Demos/war.demo"), 1u);
  EXPECT_EQ(packaged.count("share/brastel/Data/Demos/low.demo"), 1u);

  // The library dependencies, from what the program links.
  r = runProcess({"/usr/bin/dpkg-deb", "--field", package, "Depends"}, "/");
  for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxinerama1", "libasound2", "libepoxy0"})
    EXPECT_NE(r.out.find(library), std::string::npos) << library << " in " << r.out;
  r = runProcess({"/usr/bin/dpkg-deb", "--field", package, "Section"}, "/");
  EXPECT_EQ(r.out, "games\n");
  // Stripped: the package carries no debug information.
  r = runProcess({"/usr/bin/file", unpacked + "/usr/bin/brastel"}, "/");
  EXPECT_NE(r.out.find(", stripped"), std::string::npos) << r.out;

  // Pedantic, with its informational tags: no error, and the program built
  // with Debian's hardening (fortified functions, the stack protector,
  // relro and bind-now, PIE), so that no hardening tag is raised.
  r = runProcess({"/usr/bin/lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", package}, "/", {},
                 110);
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_EQ(line.find(": hardening-"), std::string::npos) << line;
  }
}
