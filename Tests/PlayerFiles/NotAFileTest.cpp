// What stands in the place of one of the player's files without being a
// regular file of a sane size (a FIFO, a link to /dev/zero, a folder, a
// file larger than any of its kind) is refused at once with one warning
// that says what it is, and the game goes on with its defaults: no start
// waits on a FIFO for ever or reads /dev/zero until memory runs out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PlayerFiles/ReadPlayerFile.h"
#include "PlayerFiles/SettingsFile.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "Session/DemoFile.h"
#include "Support/TempDirs.h"
#include "Support/Processes.h"

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// What can stand at a file's name, and the words that say what it is.
struct Stand {
  const char* what;
  std::function<void(const std::string& path, size_t limit)> make;
  const char* said;
};

std::vector<Stand> notFiles() {
  return {
      {"a FIFO", [](const std::string& path, size_t) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "it is a FIFO, not a file"},
      {"a link to /dev/zero", [](const std::string& path, size_t) { fs::create_symlink("/dev/zero", path); },
       "it is a device, not a file"},
      {"a folder", [](const std::string& path, size_t) { fs::create_directory(path); }, "Is a directory"},
      {"a file larger than any of its kind",
       [](const std::string& path, size_t limit) {
         std::ofstream(path) << "x";
         // Sparse: nothing of it is written, and nothing of it is read.
         fs::resize_file(path, limit + 1);
       },
       "it is larger than "},
  };
}

// The game's readers of the player's files, each with its kind's limit:
// what each says when it refuses the file at `path`.
struct Reader {
  const char* what;
  size_t limit;
  std::function<std::string(const std::string& path)> refusal;
};

std::vector<Reader> readers() {
  return {
      {"settings", SETTINGS_MAX_BYTES,
       [](const std::string& path) {
         std::vector<std::string> warnings;
         const Settings read = readSettings(path, &warnings);
         EXPECT_EQ(read.width, Settings().width) << "the defaults";
         EXPECT_EQ(warnings.size(), 1u);
         return warnings.empty() ? std::string() : warnings[0];
       }},
      {"records", WAR_RECORDS_MAX_BYTES,
       [](const std::string& path) {
         WarRecords records;
         EXPECT_FALSE(readWarRecords(path, &records));
         EXPECT_TRUE(records.wars.empty());
         EXPECT_EQ(records.warnings.size(), 1u);
         return records.warnings.empty() ? std::string() : records.warnings[0];
       }},
      {"demo", DEMO_MAX_BYTES,
       [](const std::string& path) {
         Demo demo;
         std::string message;
         EXPECT_FALSE(loadDemo(path.c_str(), demo, message));
         return message;
       }},
  };
}

}  // namespace

TEST(NotAFile, IsOneWarningAtOnceAndTheDefaults) {
  for (const Reader& reader : readers()) {
    for (const Stand& stand : notFiles()) {
      SCOPED_TRACE(std::string(reader.what) + ", " + stand.what);
      const std::string path = makeTempDir() + "/file";
      stand.make(path, reader.limit);
      // In a child that a hang would end: a reader that waits on the FIFO or
      // reads /dev/zero to the end of memory fails here, not the test run.
      EXPECT_EXIT(
          {
            alarm(20);
            const std::string said = reader.refusal(path);
            const bool named = said.find(path) != std::string::npos && said.find(stand.said) != std::string::npos;
            if (!named || testing::Test::HasFailure()) {
              std::fprintf(stderr, "said: %s\n", said.c_str());
              std::exit(1);
            }
            std::exit(0);
          },
          testing::ExitedWithCode(0), "");
    }
  }
  // The limit is said in the message.
  std::string bytes, problem;
  const std::string big = makeTempDir() + "/big";
  std::ofstream(big) << std::string(2048, 'x');
  EXPECT_EQ(readPlayerFile(big, 1024, &bytes, &problem), PlayerFileRead::Refused);
  EXPECT_EQ(problem, "it is larger than 1 KiB");
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(readPlayerFile(big, 2048, &bytes, &problem), PlayerFileRead::Read);
  EXPECT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(readPlayerFile(big + ".none", 2048, &bytes, &problem), PlayerFileRead::Missing);
  EXPECT_EQ(sizeText(SETTINGS_MAX_BYTES), "64 KiB");
  EXPECT_EQ(sizeText(WAR_RECORDS_MAX_BYTES), "16 MiB");
}

// The game itself: a FIFO in the place of settings.ini is one warning and
// the start goes on (here to the missing display); --records with a FIFO
// in the place of wars.tsv says so and ends.
TEST(NotAFile, NeitherTheStartNorRecordsWait) {
  const std::string home = makeTempDir();
  fs::create_directories(home + "/config/brastel");
  fs::create_directories(home + "/data/brastel");
  ASSERT_EQ(mkfifo((home + "/config/brastel/settings.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((home + "/data/brastel/wars.tsv").c_str(), 0600), 0);
  const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home + "/config",
                                                "XDG_DATA_HOME=" + home + "/data", "DISPLAY="};

  const ProcessResult started = runProcess({runDir() + "/brastel", "--mute"}, runDir(), environment, 30);
  EXPECT_FALSE(started.timedOut) << "the start waited on the FIFO";
  EXPECT_EQ(started.exitStatus, 1);
  EXPECT_EQ(started.err, "Could not read the settings " + home +
                             "/config/brastel/settings.ini: it is a FIFO, not a file; the game starts with its "
                             "defaults.\nmain: Could not open display (DISPLAY is not set)\n");

  const ProcessResult records = runProcess({runDir() + "/brastel", "--records"}, runDir(), environment, 30);
  EXPECT_FALSE(records.timedOut) << "--records waited on the FIFO";
  EXPECT_EQ(records.exitStatus, 1);
  EXPECT_EQ(records.err,
            "Could not read the record of wars " + home + "/data/brastel/wars.tsv: it is a FIFO, not a file.\n");
  EXPECT_EQ(records.out, "");
}
