// Every file the game writes for the player is written whole or not at all:
// on a full disk, in a read-only folder or with a folder in the file's
// place, each writer says which file and why, the earlier file stays as it
// was and no temporary is left; when it succeeds, the new file is whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>

#include "FileHelpers.h"
#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/SettingsFile.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "Session/DemoFile.h"
#include "Support/SmallDisk.h"
#include "Support/TempDirs.h"

namespace fs = std::filesystem;

namespace {

WarRecord aWar(int32_t seed) {
  WarRecord war;
  war.seconds = 52.25;
  war.destroyed = 9;
  war.seed = seed;
  war.orders = true;
  war.date = "2026-12-16T02:10:15+00:00";
  war.demo = "keep.demo";
  return war;
}

// One of the game's writers: what a file of its kind held before, and the
// writing of a new one (true when it was written, else *error says why).
struct Writer {
  const char* what;
  const char* name;
  std::string earlier;
  std::function<bool(const std::string& path, std::string* error)> write;
};

std::vector<Writer> writers() {
  return {
      {"one-shot", "picture.png", std::string(3000, 'e'),
       [](const std::string& path, std::string* error) {
         const std::string bytes(20000, 'n');
         return writeWholeFile(path, bytes.data(), bytes.size(), error);
       }},
      {"demo", "keep.demo", std::string(5000, 'd'),
       [](const std::string& path, std::string* error) {
         DemoWriter writer;
         bool written = writer.open(path.c_str(), "1.0.0", 7);
         for (int i = 0; written && i < 2000; ++i) writer.tick(i, -i, 0.5f);
         written = written && writer.finish(2000, 42);
         *error = writer.error;
         return written;
       }},
      {"records", "wars.tsv", std::string(WAR_RECORDS_HEADER) + "\n" + formatWarRecord(aWar(1)) + "\n",
       [](const std::string& path, std::string* error) {
         std::vector<std::string> messages;
         return addWarRecord(path, aWar(2), &messages, error);
       }},
      {"settings", "settings.ini", "[window]\nwidth = 800\n",
       [](const std::string& path, std::string* error) {
         Settings settings;
         settings.width = 1280;
         return writeSettings(path, settings, error);
       }},
  };
}

}  // namespace

TEST(PlayerFiles, AFailedWriteLeavesTheEarlierFileAndNoTemporary) {
  if (!SmallDisk::canMount()) GTEST_SKIP() << "a full disk and a read-only folder are made with mount, which needs root";
  struct Failure {
    const char* what;
    const char* reason;  // the system's words for it
    // Makes the folder fail for a file of that name; the earlier file, if
    // any, is written first.
    std::function<bool(SmallDisk& disk, const std::string& path, const std::string& earlier)> make;
  };
  const Failure failures[] = {
      {"a full disk", "No space left on device",
       [](SmallDisk& disk, const std::string& path, const std::string& earlier) {
         writeText(path, earlier);
         return disk.fill();
       }},
      {"a read-only folder", "Read-only file system",
       [](SmallDisk& disk, const std::string& path, const std::string& earlier) {
         writeText(path, earlier);
         return disk.makeReadOnly();
       }},
      {"a folder in the file's place", "Is a directory",
       [](SmallDisk&, const std::string& path, const std::string&) {
         fs::create_directory(path);
         writeText(path + "/inside", "kept");
         return true;
       }},
  };
  for (const Writer& writer : writers())
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(writer.what) + ", " + failure.what);
      SmallDisk disk;
      ASSERT_TRUE(disk.mount(64 * 1024)) << disk.problem;
      const std::string path = disk.folder + "/" + writer.name;
      ASSERT_TRUE(failure.make(disk, path, writer.earlier)) << disk.problem;
      const std::set<std::string> before = namesIn(disk.folder);

      std::string error;
      EXPECT_FALSE(writer.write(path, &error));
      EXPECT_NE(error.find(path), std::string::npos) << error;
      EXPECT_NE(error.find(failure.reason), std::string::npos) << error;
      EXPECT_EQ(namesIn(disk.folder), before) << "a temporary or another file was left";
      if (fs::is_directory(path))
        EXPECT_EQ(readText(path + "/inside"), "kept");
      else
        EXPECT_EQ(readText(path), writer.earlier);
    }
}

TEST(PlayerFiles, AnEarlierFileIsReplacedByAWholeNewOne) {
  for (const Writer& writer : writers()) {
    SCOPED_TRACE(writer.what);
    const std::string folder = makeTempDir();
    const std::string path = folder + "/" + writer.name;
    writeText(path, writer.earlier);
    std::string error;
    ASSERT_TRUE(writer.write(path, &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{writer.name});
    EXPECT_NE(readText(path), writer.earlier);
    // Made as any file is, to be read by the player's other programs.
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_read, fs::perms::none);
  }
  // Each kind reads back whole.
  const std::string folder = makeTempDir();
  const std::vector<Writer> all = writers();
  std::string error;
  ASSERT_TRUE(all[1].write(folder + "/keep.demo", &error)) << error;
  Demo demo;
  ASSERT_TRUE(loadDemo((folder + "/keep.demo").c_str(), demo, error)) << error;
  EXPECT_EQ(demo.ticks.size(), 2000u);
  ASSERT_TRUE(all[2].write(folder + "/wars.tsv", &error)) << error;
  WarRecords records;
  ASSERT_TRUE(readWarRecords(folder + "/wars.tsv", &records));
  ASSERT_EQ(records.wars.size(), 1u);
  EXPECT_EQ(records.wars[0].seed, 2);
  std::vector<std::string> warnings;
  ASSERT_TRUE(all[3].write(folder + "/settings.ini", &error)) << error;
  EXPECT_EQ(readSettings(folder + "/settings.ini", &warnings).width, 1280);
  EXPECT_TRUE(warnings.empty());
}

// While it is written the new file has no name, so that nothing is left
// when the writing is given up, by abandon, by the writer's end or by the
// end of the process.
TEST(PlayerFiles, AWriteGivenUpLeavesNothing) {
  const std::string folder = makeTempDir();
  const std::string path = folder + "/wars.tsv";
  writeText(path, "before");
  {
    AtomicFile file;
    ASSERT_TRUE(file.begin(path)) << file.error;
    ASSERT_TRUE(file.write("after", 5));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"wars.tsv"});
    EXPECT_EQ(readText(path), "before");
  }
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"wars.tsv"});
  EXPECT_EQ(readText(path), "before");

  // Killed while writing, or ended without running any destructor.
  for (int sig : {SIGKILL, 0}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AtomicFile file;
      if (!file.begin(path) || !file.write("after", 5)) _exit(2);
      if (sig != 0) raise(sig);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(sig != 0 ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0, true);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"wars.tsv"});
    EXPECT_EQ(readText(path), "before");
  }

  AtomicFile file;
  ASSERT_TRUE(file.begin(path));
  file.abandon();
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"wars.tsv"});
  EXPECT_FALSE(file.commit());
  EXPECT_NE(file.error.find("not open"), std::string::npos) << file.error;

  // A folder that is not there is said at once.
  std::string error;
  EXPECT_FALSE(writeWholeFile(folder + "/missing/wars.tsv", "x", 1, &error));
  EXPECT_EQ(error, folder + "/missing/wars.tsv: No such file or directory");
}
