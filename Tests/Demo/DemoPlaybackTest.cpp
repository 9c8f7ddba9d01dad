// Demos played back by the game's own ticks, without a window: the demo that
// ships with the game plays in step to its end, a war recorded here plays
// back to the same state, and a demo whose war differs goes out of step at
// the first digest that shows it.
#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Camera.h"
#include "EventLog.h"
#include "Game.h"
#include "GameState.h"
#include "Ground.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using Tesk::vec3;

namespace {

// The ground of the battle that runs, kept until the next one.
std::unique_ptr<HeightField> ground;

// A fresh game on the terrain of the seed, as the start-up makes it (the
// stones' random draws come first), without a window.
void startHeadless(int seed) {
  delete game.battle;
  resetGame();
  Tesk::Random::restart(seed);
  ground.reset(loadGround(TERRAIN_SIZE, STONE_COUNT));
  newBattle(ground.get());
  game.zoom = game.previousZoom = introZoom(0);
}

// Plays the session's demo to its end with the game's ticks; returns the
// closing line the game prints.
std::string playToTheEnd() {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int64_t guard = 0; !demoSession.finished && guard < 10000000; ++guard) {
    tick();
    game.battle->sounds.clear();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  return out + err;
}

class DemoPlayback : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0); }
  void TearDown() override {
    delete game.battle;
    resetGame();
    ground.reset();
    demoSession = DemoSession();
  }
};

TEST_F(DemoPlayback, TheShippedWarPlaysInStepToItsEnd) {
  std::string message;
  ASSERT_TRUE(loadDemo("Data/Demos/war.demo", demoSession.demo, message)) << message;
  // Eight seconds of intro and two minutes of battle, with orders given.
  EXPECT_GE(demoSession.demo.ticks.size(), (size_t)(8 + 120) * 60);
  EXPECT_GT(demoSession.demo.actions.size(), 5u);
  demoSession.mode = DemoSession::Play;
  startHeadless(demoSession.demo.seed);
  quietEvents = true;
  const std::string line = playToTheEnd();
  quietEvents = false;
  EXPECT_EQ(demoSession.exitStatus, 0) << line;
  char expected[128];
  std::snprintf(expected, sizeof expected, "played %zu ticks in step, final digest %016llx\n",
                demoSession.demo.ticks.size(), (unsigned long long)demoSession.demo.finalDigest);
  EXPECT_EQ(line, expected);
  EXPECT_GT(game.battle->tankSystem.destroyed, 0);
}

class RecordedWar : public DemoPlayback {
 protected:
  // Records a seeded war of 40 seconds with orders into a file and reads it back.
  void record() {
    path = makeTempDir() + "/war.demo";
    demoSession.mode = DemoSession::Record;
    demoSession.path = path;
    ASSERT_TRUE(demoSession.writer.open(path.c_str(), gameVersion(), 99));
    startHeadless(99);
    while (game.ticks < 40 * 60) {
      if (game.ticks == 200) applyAction(PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
      if (game.ticks == 600 && !game.battle->tankSystem.tanks.empty()) {
        poseCamera();
        const vec3 at = game.battle->tankSystem.tanks[0]->position;
        applyAction(PlayerAction{PlayerAction::Select, game.eye, Tesk::normalize(at - game.eye)});
        applyAction(PlayerAction{PlayerAction::Command, game.eye, Tesk::normalize(vec3(0, 4, 0) - game.eye)});
      }
      if (game.ticks == 900 || game.ticks == 960) applyAction(PlayerAction{PlayerAction::Pause, vec3(), vec3()});
      tick();
      game.battle->sounds.clear();
    }
    recordedDigest = gameDigest();
    ASSERT_TRUE(demoSession.writer.finish(game.ticks, recordedDigest));
    delete game.battle;
    game.battle = nullptr;
    demoSession = DemoSession();
    std::string message;
    ASSERT_TRUE(loadDemo(path.c_str(), demoSession.demo, message)) << message;
  }

  std::string path;
  uint64_t recordedDigest = 0;
};

TEST_F(RecordedWar, PlaysBackToTheSameState) {
  record();
  ASSERT_EQ(demoSession.demo.actions.size(), 5u);
  demoSession.mode = DemoSession::Play;
  startHeadless(demoSession.demo.seed);
  const std::string line = playToTheEnd();
  EXPECT_EQ(demoSession.exitStatus, 0) << line;
  EXPECT_EQ(gameDigest(), recordedDigest);
  EXPECT_EQ(game.ticks, 40 * 60);
}

// An order moved by one tick changes the war: the digest of the second in
// which the change shows no longer matches.
TEST_F(RecordedWar, AWarThatDiffersGoesOutOfStep) {
  record();
  DemoTick* withOrders = nullptr;
  for (DemoTick& t : demoSession.demo.ticks)
    if (t.actionCount == 2) withOrders = &t;
  ASSERT_NE(withOrders, nullptr);
  // The command's ray turned a little: the tank drives elsewhere.
  demoSession.demo.actions[withOrders->firstAction + 1].direction.x += 0.05f;
  demoSession.mode = DemoSession::Play;
  startHeadless(demoSession.demo.seed);
  const std::string line = playToTheEnd();
  EXPECT_EQ(demoSession.exitStatus, 1);
  const std::string message = "the demo went out of step at tick ";
  const size_t at = line.find(message);
  ASSERT_NE(at, std::string::npos) << line;
  const long tick = std::atol(line.c_str() + at + message.size());
  EXPECT_GT(tick, 601);
  EXPECT_EQ(tick % DIGEST_INTERVAL_TICKS, 0) << line;
}

}  // namespace
