// Demos with the real game: a war played with real pointer, buttons and keys
// is recorded, and played back it ends in the same state, also when the
// software renderer is slowed to one thread and draws without waiting for
// the screen; the time demo gives its frame rate; a damaged demo is refused.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {



// The "N ticks ... final digest X" of a closing line, or empty.
std::string ticksAndDigest(const std::string& out, const std::string& verb) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(verb + " ([0-9]+) ticks.*final digest ([0-9a-f]{16})"))) return "";
  return m[1].str() + " " + m[2].str();
}
}  // namespace

class DemoEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
    REQUIRE_GAME_SINK();
    demo = makeTempDir() + "/played.demo";
  }

  // A war with the player's hand in it, recorded; returns the game's result.
  ProcessResult recordWar() {
    std::string problem;
    EXPECT_TRUE(game.start({"--record", demo}, {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=31337"}, problem))
        << problem;
    game.waitFor([&] { return game.lines("Random seed 31337") > 0; }, 30);
    // A click ends the intro; then the pointer marks, the button selects and
    // orders, A adds, P pauses and resumes, the arrows and the wheel move the camera.
    game.click(1);
    Capture field;
    game.captureUntil([](const Capture& c) { return !blobs(c, isBlueTank).empty(); }, 60, field);
    const std::vector<Blob> tanks = blobs(field, isBlueTank);
    EXPECT_FALSE(tanks.empty()) << "no tank came";
    if (!tanks.empty()) {
      game.pointAt(tanks[0].x, tanks[0].y);
      game.click(1);
    }
    game.pointAt(700, 500);
    game.click(3);
    game.waitFor([&] { return game.lines("Moving to ") > 0; }, 10);
    fakeKey(XK_a, true);
    game.waitFor([&] { return game.lines("CONTROLL") > 0; }, 10);
    game.pointAt(300, 300);
    game.click(1);
    fakeKey(XK_a, false);
    game.press(XK_p);
    fakeKey(XK_Left, true);
    game.waitFor([] { return false; }, 0.5);
    fakeKey(XK_Left, false);
    game.press(XK_p);
    game.click(4);  // the wheel
    game.click(5);
    game.pointAt(512, 384);
    game.waitFor([] { return false; }, 2.0);
    return game.quit();
  }

  ProcessResult play(const std::string& option, const std::vector<std::string>& environment) {
    std::vector<std::string> env = environment;
    env.push_back("PULSE_SINK=" + gameSink());
    return runProcess({runDir() + "/brastel", option, demo}, runDir(), env, 600);
  }

  std::string demo;
  GameWindow game;
};

TEST_F(DemoEndToEnd, ARecordedWarPlaysBackInStepAtAnySpeed) {
  const ProcessResult recorded = recordWar();
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
  const std::string war = ticksAndDigest(recorded.out, "recorded");
  ASSERT_FALSE(war.empty()) << recorded.out.substr(recorded.out.size() > 2000 ? recorded.out.size() - 2000 : 0);
  EXPECT_NE(recorded.out.find("Moving to "), std::string::npos) << "no order was given";

  // Played back: the same war, to the same end, with the player's orders.
  const ProcessResult played = play("--play", {});
  EXPECT_EQ(played.exitStatus, 0) << played.err;
  EXPECT_EQ(ticksAndDigest(played.out, "played"), war);
  EXPECT_NE(played.out.find("Moving to "), std::string::npos);

  // The software renderer on one thread, drawing as fast as it can: fewer
  // frames, the same ticks.
  const ProcessResult slowed = play("--play", {"LP_NUM_THREADS=1", "BRASTEL_VSYNC=0"});
  EXPECT_EQ(slowed.exitStatus, 0) << slowed.err;
  EXPECT_EQ(ticksAndDigest(slowed.out, "played"), war);

  // The time demo: one frame a tick, as fast as the machine draws.
  const ProcessResult timed = play("--timedemo", {});
  EXPECT_EQ(timed.exitStatus, 0) << timed.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(timed.out, m,
                                std::regex("\n([0-9]+) frames, ([0-9.]+) seconds, ([0-9.]+) frames per second\n")))
      << timed.out.substr(timed.out.size() > 500 ? timed.out.size() - 500 : 0);
  EXPECT_EQ(m[1].str(), war.substr(0, war.find(' ')));
  EXPECT_GT(std::stod(m[3].str()), 0.0);
}

TEST_F(DemoEndToEnd, ADamagedDemoIsRefusedWithOneMessage) {
  // A demo made here: a short war, ended by Escape.
  std::string problem;
  ASSERT_TRUE(game.start({"--record", demo}, {"PULSE_SINK=" + gameSink()}, problem)) << problem;
  game.waitFor([&] { return game.lines("Random seed") > 0; }, 30);
  ASSERT_EQ(game.quit().exitStatus, 0);

  std::vector<char> bytes;
  {
    FILE* f = std::fopen(demo.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back((char)c);
    std::fclose(f);
  }
  ASSERT_GT(bytes.size(), 40u);
  struct Case {
    const char* what;
    std::vector<char> content;
    const char* problem;
  };
  std::vector<char> flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x10;
  const Case cases[] = {
      {"a changed byte", flipped, "it is damaged"},
      {"cut short", std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2), "it is truncated"},
      {"not a demo", std::vector<char>{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, "it is not a Brastel! demo"},
  };
  for (const Case& c : cases) {
    FILE* f = std::fopen(demo.c_str(), "wb");
    std::fwrite(c.content.data(), 1, c.content.size(), f);
    std::fclose(f);
    for (const char* option : {"--play", "--timedemo"}) {
      const ProcessResult r = runProcess({runDir() + "/brastel", option, demo}, runDir(), {}, 30);
      EXPECT_EQ(r.exitStatus, 1) << c.what;
      EXPECT_EQ(r.signal, 0) << c.what;
      EXPECT_EQ(r.err, "The demo \"" + demo + "\" cannot be played: " + std::string(c.problem) +
                           r.err.substr(r.err.find(c.problem) + std::strlen(c.problem)))
          << c.what;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.what;
    }
  }
}
