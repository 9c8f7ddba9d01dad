// The player's wars kept as the game keeps them, headless: seeded wars
// played by the game's ticks, each frame's keepWar after every tick, the
// files written by the game's writer thread. A war's demo ends a few
// seconds after the war's end, however long the player stays on the end
// screen; its line in wars.tsv names the demo once it is written, and says
// "replaced" once a later war's demo took that name; a war is a record only
// against records that were read; a demo that could not be kept is said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <Tesk/Log.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "FileHelpers.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "PlayerFiles/WriterThread.h"
#include "Session/Version.h"
#include "Session/WarRecording.h"
#include "Support/HeadlessGame.h"
#include "Support/SmallDisk.h"
#include "Support/TempDirs.h"
#include "Support/Processes.h"

namespace fs = std::filesystem;
using Tesk::vec3;

namespace {

const int64_t AFTERMATH_TICKS = (int64_t)(AFTERMATH_SECONDS * TICKS_PER_SECOND);
// Seeds of known wars (WarLength): 1 lasts 34.5 s, 2 38.1 s, 9 46.9 s.
const int SHORT_WAR = 1, MIDDLE_WAR = 2, LONG_WAR = 9;
const int64_t GIVE_UP_TICKS = 20 * 60 * TICKS_PER_SECOND;

class WarKeeping : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    // The battle's per-event lines are not what is looked at here.
    Tesk::setLogLevel(Tesk::Warning);
    fresh();
  }
  void TearDown() override {
    end();
    Tesk::setLogLevel(Tesk::Info);
  }

  // A new game whose player's files are in a fresh folder.
  void fresh() {
    end();
    game.reset(new HeadlessGame());
    writes.reset(new WriterThread());
    const std::string data = makeTempDir();
    folders.data = data + "/brastel";
    folders.config = data + "/config";
    folders.cache = data + "/cache";
    demos = folders.data + "/demos";
    records = folders.data + "/wars.tsv";
    fs::create_directories(demos);
  }
  void end() {
    if (!game) return;
    // The writes end first, as in the game; the battle goes before its ground.
    stopWriterThread(*writes);
    writes.reset();
    game.reset();
    endHeadless();
  }

  // The start-up's war of the seed, recorded into the demos folder as the
  // game records every war; with `onThread` the files are written by the
  // writer thread, as in the game.
  void start(int seed, bool onThread) {
    Session& session = game->session;
    recordEveryWar(session, demos, records);
    ASSERT_TRUE(session.demo.writer.open(session.demo.path.c_str(), gameVersion(), seed)) << session.demo.writer.error;
    startHeadless(*game, seed);
    session.warSeed = session.levelSeed = seed;
    applyAction(session, game->view, PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
    if (onThread) {
      startWriterThread(*writes);
      session.demo.writer.thread = writes.get();
    }
  }
  // One frame of one tick, as the game's frame takes them.
  void frame() {
    collectWrites(*writes);
    tick(game->session, game->view, game->input);
    keepWar(game->session, folders, *writes);
  }
  // Plays the war to its end and on until its demo is finished; returns
  // the tick it ended on. Every write it gave is done on return.
  int64_t playWar() {
    Session& session = game->session;
    const int64_t from = session.ticks;
    while (!session.gameOver && session.ticks - from < GIVE_UP_TICKS) frame();
    EXPECT_TRUE(session.gameOver) << "no end in twenty minutes of war";
    const int64_t ended = session.ticks;
    while (session.demo.writer.recording() && session.ticks - ended < 2 * AFTERMATH_TICKS) frame();
    EXPECT_FALSE(session.demo.writer.recording()) << "the demo goes on after its aftermath";
    finishWrites(*writes);
    return ended;
  }
  void nextWar(int seed) { startNextWar(game->session, game->view, seed, *writes); }

  // The demo column of every war in wars.tsv, in the file's order.
  std::vector<std::string> demoColumn() {
    WarRecords read;
    EXPECT_TRUE(readWarRecords(records, &read));
    std::vector<std::string> names;
    for (const WarRecord& war : read.wars) names.push_back(war.demo.empty() ? "-" : war.demo);
    return names;
  }
  int64_t demoTicks(const std::string& name) {
    Demo demo;
    std::string message;
    EXPECT_TRUE(loadDemo((demos + "/" + name).c_str(), demo, message)) << message;
    return (int64_t)demo.ticks.size();
  }

  std::unique_ptr<HeadlessGame> game;
  std::unique_ptr<WriterThread> writes;
  PlayerFolders folders;
  std::string demos, records;
};

}  // namespace

TEST_F(WarKeeping, TheDemosEndAfterTheAftermathAndEachLineNamesItsDemoTruly) {
  start(SHORT_WAR, true);
  // The first war: a record, kept a few seconds past its end.
  const int64_t firstEnd = playWar();
  EXPECT_EQ(game->session.recordLine, "A new record!");
  EXPECT_EQ(demoTicks(LAST_DEMO), firstEnd + AFTERMATH_TICKS);
  EXPECT_TRUE(readText(demos + "/" + LONGEST_DEMO) == readText(demos + "/" + LAST_DEMO));
  EXPECT_EQ(demoColumn(), std::vector<std::string>{LONGEST_DEMO});
  // A minute more on the end screen changes none of it.
  const std::string firstDemo = readText(demos + "/" + LAST_DEMO);
  for (int i = 0; i < 60 * TICKS_PER_SECOND; ++i) frame();
  finishWrites(*writes);
  EXPECT_TRUE(readText(demos + "/" + LAST_DEMO) == firstDemo) << "the demo changed";

  // A longer war takes both names; the first war's demo is gone.
  int64_t warStart = game->session.ticks;
  nextWar(LONG_WAR);
  const int64_t secondEnd = playWar();
  EXPECT_EQ(game->session.recordLine, "A new record!");
  EXPECT_EQ(demoTicks(LAST_DEMO), secondEnd - warStart + AFTERMATH_TICKS);
  const std::string secondDemo = readText(demos + "/" + LAST_DEMO);
  EXPECT_TRUE(readText(demos + "/" + LONGEST_DEMO) == secondDemo) << "longest.demo is not the second war's";
  EXPECT_EQ(demoColumn(), (std::vector<std::string>{REPLACED_DEMO, LONGEST_DEMO}));

  // A shorter one is last.demo alone.
  nextWar(MIDDLE_WAR);
  playWar();
  EXPECT_EQ(game->session.recordLine.rfind("Your longest war: 46 seconds", 0), 0u) << game->session.recordLine;
  EXPECT_TRUE(readText(demos + "/" + LONGEST_DEMO) == secondDemo) << "longest.demo is not the second war's";
  EXPECT_EQ(demoColumn(), (std::vector<std::string>{REPLACED_DEMO, LONGEST_DEMO, LAST_DEMO}));

  // A war quit before its end takes last.demo: the war before says so.
  warStart = game->session.ticks;
  nextWar(SHORT_WAR);
  for (int i = 0; i < 10 * TICKS_PER_SECOND; ++i) frame();
  finishWarDemo(game->session, *writes);
  finishWrites(*writes);
  EXPECT_EQ(demoTicks(LAST_DEMO), 10 * TICKS_PER_SECOND);
  EXPECT_EQ(demoColumn(), (std::vector<std::string>{REPLACED_DEMO, LONGEST_DEMO, REPLACED_DEMO}));
  std::set<std::string> expected{LAST_DEMO, LONGEST_DEMO};
  EXPECT_EQ(namesIn(demos), expected) << "nothing left beside the demos";

  // The longest war's demo, the war and its aftermath, plays back in step.
  const std::string longest = demos + "/" + LONGEST_DEMO;
  fresh();
  Demo& demo = game->session.demo.demo;
  std::string message;
  ASSERT_TRUE(loadDemo(longest.c_str(), demo, message)) << message;
  game->session.demo.mode = DemoSession::Play;
  startHeadless(*game, demo.seed);
  const std::string line = playToTheEnd(*game);
  EXPECT_EQ(game->session.demo.exitStatus, 0) << line;
  EXPECT_NE(line.find(" ticks in step"), std::string::npos) << line;
  EXPECT_TRUE(game->session.gameOver);
}

// The records cannot be read when the war ends: nothing is known of the
// player's longest war, so this war is no record and longest.demo stays
// the longest war's; the end screen says why, and the war's demo is still
// last.demo.
TEST_F(WarKeeping, AWarIsARecordOnlyAgainstTheRecordsRead) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> block;
    bool onThread;
  };
  const Case cases[] = {
      {"a folder in the place of wars.tsv", [](const std::string& path) { fs::create_directory(path); }, true},
      {"a wars.tsv larger than any",
       [](const std::string& path) {
         std::ofstream(path) << WAR_RECORDS_HEADER << "\n";
         fs::resize_file(path, WAR_RECORDS_MAX_BYTES + 1);
       },
       false},
  };
  const std::string earlierLongest = "the two-minute war's demo, kept as it was\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.block(records);
    std::ofstream(demos + "/" + LONGEST_DEMO) << earlierLongest;
    testing::internal::CaptureStderr();
    start(SHORT_WAR, c.onThread);
    const int64_t ended = playWar();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game->session.recordLine, "Your record of wars could not be read.");
    EXPECT_EQ(readText(demos + "/" + LONGEST_DEMO), earlierLongest);
    EXPECT_EQ(demoTicks(LAST_DEMO), ended + AFTERMATH_TICKS);
    EXPECT_NE(warnings.find("Could not read the record of wars " + records + ": "), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("This war is not added to it, and longest.demo stays as it is."), std::string::npos)
        << warnings;
    EXPECT_EQ(namesIn(demos), (std::set<std::string>{LAST_DEMO, LONGEST_DEMO}));
    fresh();
  }
}

// The disk that holds the demos fills during the war: its line names no
// demo, the end screen says that it could not be kept, and the earlier
// longest war's demo stays as it was.
TEST_F(WarKeeping, AWarWhoseDemoCouldNotBeKeptSaysSo) {
  if (!SmallDisk::canMount()) GTEST_SKIP() << "mounting a small disk needs root";
  SmallDisk disk;
  ASSERT_TRUE(disk.mount(256 * 1024)) << disk.problem;
  demos = disk.folder;
  const std::string earlierLongest = "the earlier longest war's demo\n";
  std::ofstream(demos + "/" + LONGEST_DEMO) << earlierLongest;
  testing::internal::CaptureStderr();
  start(SHORT_WAR, true);
  ASSERT_TRUE(disk.fill());
  playWar();
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(game->session.recordLine, "A new record! Its demo could not be kept.");
  EXPECT_EQ(demoColumn(), std::vector<std::string>{"-"});
  EXPECT_EQ(readText(demos + "/" + LONGEST_DEMO), earlierLongest);
  EXPECT_EQ(namesIn(demos), (std::set<std::string>{LONGEST_DEMO, "filler"}));
  EXPECT_NE(warnings.find("The war's demo could not be kept: " + demos + "/last.demo: No space left on device."),
            std::string::npos)
      << warnings;
}
