// The player's wars kept by the real game on a desktop of its own: a war
// played to its end adds its line to wars.tsv and shows the player's record
// under the end screen, --records prints it, and the war's demos
// (longest.demo, and last.demo from the new war on) play back in step; a
// signal at a random moment ends the game as Escape does, leaving a whole
// demo and no temporary, and a time demo stopped early says how far it got;
// two games ending wars at the same time both keep their line.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/OwnXServer.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// The lit sand: yellow-brown, red over green over blue.
double sandShare(const Capture& c) {
  if (c.pixels.empty()) return 0;
  size_t n = 0;
  for (uint32_t p : c.pixels) n += isSand(p);
  return (double)n / c.pixels.size();
}

// White pixels in a band of the 1024 x 768 window, centred.
int whiteInBand(const Capture& c, int top, int bottom, int halfWidth) {
  int n = 0;
  for (int y = top; y < bottom && y < c.height; ++y)
    for (int x = 512 - halfWidth; x < 512 + halfWidth && x < c.width; ++x) n += isWhite(c.at(x, y));
  return n;
}


std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code failure;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, failure)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class WarRecord : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_GAME_SINK();
    ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
    data = makeTempDir();
  }
  void TearDown() override {
    if (game.process) game.quit(20);
  }
  std::vector<std::string> environment() const {
    return {"PULSE_SINK=" + gameSink(), "XDG_DATA_HOME=" + data, "BRASTEL_SEED="};
  }
  // The game on the test's desktop, its window showing the intro's sand.
  void startGame(const std::vector<std::string>& arguments) {
    std::string problem;
    ASSERT_TRUE(game.start(arguments, environment(), problem)) << problem;
    ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") > 0; }, 60));
    Capture first;
    ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.05; }, 60, first));
  }
  // A demo of the player's, played as a time demo by bare name.
  ProcessResult timeDemo(const std::string& name) {
    std::vector<std::string> env = environment();
    env.push_back("DISPLAY=" + x.display);
    // A small window: the same ticks, drawn sooner.
    return runProcess({runDir() + "/brastel", "--timedemo", name, "--mute", "--quiet", "--window", "320x240"},
                      runDir(), env, 900);
  }
  std::string demos() const { return data + "/brastel/demos"; }

  OwnXServer x;
  GameWindow game;
  std::string data;  // XDG_DATA_HOME of the game
};

const std::regex IN_STEP("(^|\n)[0-9]+ frames, [0-9.]+ seconds, [0-9.]+ frames per second\n");

}  // namespace

TEST_F(WarRecord, AWarPlayedToItsEndIsRecordedAndPlaysBackAsTheLongest) {
  startGame({"--seed", "1"});
  game.click(1);  // the intro skipped
  const std::string records = data + "/brastel/wars.tsv";
  ASSERT_TRUE(game.waitFor([&] { return fs::exists(records); }, 400)) << "no war ended";
  // The war's line goes in as it ends; it names its demo once that is
  // written, a few seconds into the end screen.
  ASSERT_TRUE(game.waitFor([&] { return readFile(records).find("\tlongest.demo\n") != std::string::npos; }, 30))
      << readFile(records);
  EXPECT_TRUE(fs::exists(demos() + "/longest.demo"));

  const std::vector<std::string> written = lines(readFile(records));
  ASSERT_EQ(written.size(), 2u) << readFile(records);
  EXPECT_EQ(written[0], "seconds\tdestroyed\tseed\torders\tdate\tdemo");
  const std::vector<std::string> war = split(written[1], '\t');
  ASSERT_EQ(war.size(), 6u) << written[1];
  EXPECT_TRUE(std::regex_match(war[0], std::regex("[0-9]+\\.[0-9]"))) << war[0];
  EXPECT_GT(std::stod(war[0]), 10.0);
  EXPECT_EQ(war[2], "1");
  EXPECT_EQ(war[3], "no");  // a click selects; no order was given
  EXPECT_TRUE(std::regex_match(war[4], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2}")))
      << war[4];
  EXPECT_EQ(war[5], "longest.demo");

  // Under the credits: "A new record!" and "Press Enter for a new war",
  // with the end screen's own lines where they were ("Game over!" at 164).
  Capture over;
  EXPECT_TRUE(game.captureUntil(
      [](const Capture& c) {
        return whiteInBand(c, 160, 215, 132) > 400 && whiteInBand(c, 694, 722, 200) > 150 &&
               whiteInBand(c, 730, 758, 200) > 150;
      },
      30, over))
      << "no record lines under the end screen";

  // Enter: a new war, whose start finishes the first war's demo.
  game.press(XK_Return);
  ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") == 2; }, 30)) << "no new war";
  ASSERT_TRUE(game.waitFor([&] { return fs::exists(demos() + "/longest.demo"); }, 30));
  game.waitFor([] { return false; }, 2.0);  // a little of the new war
  const ProcessResult quit = game.quit(60);
  game.process.reset();
  ASSERT_EQ(quit.exitStatus, 0) << quit.err;
  EXPECT_EQ(namesIn(demos()), (std::vector<std::string>{"last.demo", "longest.demo"}));

  // --records needs no display.
  std::vector<std::string> env = environment();
  env.push_back("DISPLAY=");
  const ProcessResult table = runProcess({runDir() + "/brastel", "--records"}, runDir(), env, 30);
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  const std::vector<std::string> rows = lines(table.out);
  ASSERT_EQ(rows.size(), 2u) << table.out;
  EXPECT_TRUE(std::regex_search(rows[1], std::regex("^ +1 +" + war[0] + " +" + war[1] + " +no +")));
  EXPECT_NE(rows[1].find(" " + war[4] + " "), std::string::npos);
  EXPECT_TRUE(std::regex_search(rows[1], std::regex(" 1 +longest\\.demo$")))
      << rows[1];

  // The war to its end and its aftermath, and the new war begun after it,
  // both in step.
  const ProcessResult longest = timeDemo("longest.demo");
  EXPECT_EQ(longest.exitStatus, 0) << longest.err;
  EXPECT_TRUE(std::regex_search(longest.out, IN_STEP)) << longest.out.substr(longest.out.size() > 400 ? longest.out.size() - 400 : 0);
  const ProcessResult last = timeDemo("last.demo");
  EXPECT_EQ(last.exitStatus, 0) << last.err;
  EXPECT_TRUE(std::regex_search(last.out, IN_STEP)) << last.out.substr(last.out.size() > 400 ? last.out.size() - 400 : 0);

  // A time demo stopped early by a signal says how far it got, then ends by it.
  std::string problem;
  ASSERT_TRUE(game.start({"--timedemo", "longest.demo", "--mute"}, environment(), problem)) << problem;
  ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") > 0; }, 60));
  kill(game.process->pid, SIGINT);
  const ProcessResult stopped = game.process->wait(60);
  game.process.reset();
  EXPECT_EQ(stopped.signal, SIGINT) << stopped.err;
  EXPECT_TRUE(std::regex_search(stopped.out, std::regex("\n[0-9]+ frames, [0-9.]+ seconds, [0-9.]+ frames per second "
                                                        "\\(partial: stopped at tick [0-9]+ of [0-9]+\\)\n")))
      << stopped.out.substr(stopped.out.size() > 400 ? stopped.out.size() - 400 : 0);
}

TEST_F(WarRecord, ASignalAtARandomMomentLeavesAWholeDemoOrTheEarlierOne) {
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  struct Case {
    int signal;
    bool skipIntro;  // the signal comes in the battle rather than in the intro
    bool demoKept;   // the war so far becomes last.demo; else the earlier one stays
  };
  const Case cases[] = {
      {SIGINT, true, true},  {SIGTERM, true, true},  {SIGHUP, true, true},
      {SIGTERM, false, true}, {SIGKILL, true, false},
  };
  const std::string earlier = "an earlier last.demo, kept as it was\n";
  for (const Case& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.signal) + (c.skipIntro ? " in the battle" : " in the intro"));
    fs::remove_all(data + "/brastel");
    fs::create_directories(demos());
    std::ofstream(demos() + "/last.demo") << earlier;

    startGame({"--seed", std::to_string(random() % 1000)});
    if (c.skipIntro) game.click(1);
    const double delay = std::uniform_real_distribution<double>(0.0, 4.0)(random);
    game.waitFor([] { return false; }, delay);
    kill(game.process->pid, c.signal);
    const ProcessResult ended = game.process->wait(60);
    game.process.reset();
    EXPECT_EQ(ended.signal, c.signal) << ended.err;
    EXPECT_EQ(ended.exitStatus, -1);

    EXPECT_EQ(namesIn(demos()), std::vector<std::string>{"last.demo"}) << "a temporary was left";
    if (c.demoKept) {
      const ProcessResult played = timeDemo("last.demo");
      EXPECT_EQ(played.exitStatus, 0) << played.err;
      EXPECT_TRUE(std::regex_search(played.out, IN_STEP))
          << played.out.substr(played.out.size() > 400 ? played.out.size() - 400 : 0);
    } else {
      EXPECT_EQ(readFile(demos() + "/last.demo"), earlier);
    }
  }
}

TEST_F(WarRecord, TwoGamesEndingWarsAtOnceKeepBothLines) {
  // The same seed in both, started together: their wars end within moments
  // of each other, each adding its line under the lock.
  std::vector<std::unique_ptr<ChildProcess>> games;
  for (int i = 0; i < 2; ++i)
    games.emplace_back(new ChildProcess({runDir() + "/brastel", "--seed", "1", "--quiet"}, runDir(), environment()));
  const std::string records = data + "/brastel/wars.tsv";
  const double deadline = now() + 400;
  while (lines(readFile(records)).size() < 3 && now() < deadline)
    for (auto& g : games) g->drain(0.05);
  for (auto& g : games) kill(g->pid, SIGTERM);
  for (auto& g : games) {
    const ProcessResult& r = g->wait(60);
    EXPECT_EQ(r.signal, SIGTERM) << r.err;
  }
  const std::vector<std::string> written = lines(readFile(records));
  ASSERT_EQ(written.size(), 3u) << readFile(records);
  EXPECT_EQ(split(written[1], '\t')[0], split(written[2], '\t')[0]) << "the same war, as long";
  EXPECT_EQ(split(written[1], '\t')[2], "1");
  EXPECT_EQ(split(written[2], '\t')[2], "1");
  // One of them was the first record and keeps longest.demo; each leaves whole demos only.
  EXPECT_EQ(namesIn(demos()), (std::vector<std::string>{"last.demo", "longest.demo"}));
}
