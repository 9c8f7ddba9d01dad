// Demos played back by the game's own ticks, without a window: the demo that
// ships with the game plays in step to its end, a war recorded here plays
// back to the same state, and a demo whose war differs goes out of step at
// the first digest that shows it.
#include <gtest/gtest.h>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Session/Camera.h"
#include "Session/Version.h"
#include "PlayerFiles/WriterThread.h"
#include "Session/WarRecording.h"
#include "Support/HeadlessGame.h"
#include "Support/Processes.h"
#include "Support/TempDirs.h"
#include "World/Terrain.h"

using Tesk::vec3;

namespace {

class DemoPlayback : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0); }
  void TearDown() override {
    // The battle goes before its ground.
    game.reset();
    endHeadless();
  }
  // Each test's own, fresh.
  std::unique_ptr<HeadlessGame> game{new HeadlessGame()};
};

TEST_F(DemoPlayback, TheShippedWarPlaysInStepToItsEnd) {
  std::string message;
  ASSERT_TRUE(loadDemo("Data/Demos/war.demo", game->session.demo.demo, message)) << message;
  // Eight seconds of intro and two minutes of battle, with orders given.
  EXPECT_GE(game->session.demo.demo.ticks.size(), (size_t)(8 + 120) * 60);
  EXPECT_GT(game->session.demo.demo.actions.size(), 5u);
  game->session.demo.mode = DemoSession::Play;
  startHeadless(*game, game->session.demo.demo.seed);
  Tesk::setLogLevel(Tesk::Warning);
  const std::string line = playToTheEnd(*game);
  Tesk::setLogLevel(Tesk::Info);
  EXPECT_EQ(game->session.demo.exitStatus, 0) << line;
  char expected[128];
  std::snprintf(expected, sizeof expected, "played %zu ticks in step, final digest %016llx\n",
                game->session.demo.demo.ticks.size(), (unsigned long long)game->session.demo.demo.finalDigest);
  EXPECT_EQ(line, expected);
  EXPECT_GT(game->session.battle->tankSystem.destroyed, 0);
}

class RecordedWar : public DemoPlayback {
 protected:
  // Records a seeded war of 40 seconds with orders into a file and reads it back.
  void record() {
    path = makeTempDir() + "/war.demo";
    std::unique_ptr<HeadlessGame> recording(new HeadlessGame());
    HeadlessGame& game = *recording;
    game.session.demo.mode = DemoSession::Record;
    game.session.demo.path = path;
    ASSERT_TRUE(game.session.demo.writer.open(path.c_str(), gameVersion(), 99));
    startHeadless(game, 99);
    Session& session = game.session;
    View& view = game.view;
    while (session.ticks < 40 * 60) {
      if (session.ticks == 200) applyAction(session, view, PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
      if (session.ticks == 600 && !session.battle->tankSystem.tanks.empty()) {
        poseCamera(view);
        const vec3 at = session.battle->tankSystem.tanks[0]->position;
        applyAction(session, view, PlayerAction{PlayerAction::Select, view.eye, Tesk::normalize(at - view.eye)});
        applyAction(session, view,
                    PlayerAction{PlayerAction::Command, view.eye, Tesk::normalize(vec3(0, 4, 0) - view.eye)});
      }
      if (session.ticks == 900 || session.ticks == 960)
        applyAction(session, view, PlayerAction{PlayerAction::Pause, vec3(), vec3()});
      tick(session, view, game.input);
    }
    recordedDigest = gameDigest(game.session);
    ASSERT_TRUE(game.session.demo.writer.finish(game.session.ticks, recordedDigest));
    recording.reset();
    std::string message;
    ASSERT_TRUE(loadDemo(path.c_str(), this->game->session.demo.demo, message)) << message;
  }

  std::string path;
  uint64_t recordedDigest = 0;
};

TEST_F(RecordedWar, PlaysBackToTheSameState) {
  record();
  ASSERT_EQ(game->session.demo.demo.actions.size(), 5u);
  game->session.demo.mode = DemoSession::Play;
  startHeadless(*game, game->session.demo.demo.seed);
  const std::string line = playToTheEnd(*game);
  EXPECT_EQ(game->session.demo.exitStatus, 0) << line;
  EXPECT_EQ(gameDigest(game->session), recordedDigest);
  EXPECT_EQ(game->session.ticks, 40 * 60);
}

// An order moved by one tick changes the war: the digest of the second in
// which the change shows no longer matches.
TEST_F(RecordedWar, AWarThatDiffersGoesOutOfStep) {
  record();
  DemoTick* withOrders = nullptr;
  for (DemoTick& t : game->session.demo.demo.ticks)
    if (t.actionCount == 2) withOrders = &t;
  ASSERT_NE(withOrders, nullptr);
  // The command's ray turned a little: the tank drives elsewhere.
  game->session.demo.demo.actions[withOrders->firstAction + 1].direction.x += 0.05f;
  game->session.demo.mode = DemoSession::Play;
  startHeadless(*game, game->session.demo.demo.seed);
  const std::string line = playToTheEnd(*game);
  EXPECT_EQ(game->session.demo.exitStatus, 1);
  const std::string message = "the demo went out of step at tick ";
  const size_t at = line.find(message);
  ASSERT_NE(at, std::string::npos) << line;
  const long tick = std::atol(line.c_str() + at + message.size());
  EXPECT_GT(tick, 601);
  EXPECT_EQ(tick % DIGEST_INTERVAL_TICKS, 0) << line;
}

// A war recorded across Enter on the end screen plays back in step, with the
// new war's stones: in one demo of the whole run (--record), and as the new
// war's own demo, which starts at the new war and is headed by the
// start-up's seed (what the game keeps as last.demo).
TEST_F(DemoPlayback, AWarRecordedAcrossANewWarPlaysBackInStepWithItsStones) {
  struct Case {
    const char* name;
    bool warDemos;
  };
  for (const Case& c : {Case{"the whole run", false}, Case{"the new war's own demo", true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = makeTempDir();
    const std::string path = folder + "/" + LAST_DEMO;
    std::vector<float> recordedStones;
    uint64_t recordedDigest = 0;
    {
      std::unique_ptr<HeadlessGame> recording(new HeadlessGame());
      WriterThread writes;  // not started: the demo is written where it is given
      Session& session = recording->session;
      View& view = recording->view;
      session.demo.mode = DemoSession::Record;
      session.demo.path = path;
      session.demo.warDemos = c.warDemos;
      ASSERT_TRUE(session.demo.writer.open(path.c_str(), gameVersion(), 99));
      startHeadless(*recording, 99);
      session.warSeed = session.levelSeed = 99;
      applyAction(session, view, PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
      testing::internal::CaptureStdout();
      while (session.ticks < 30 * 60) {
        if (session.ticks == 600) startNextWar(session, view, 5, writes);
        if (session.ticks == 1200 && !session.battle->tankSystem.tanks.empty()) {
          poseCamera(view);
          const vec3 at = session.battle->tankSystem.tanks[0]->position;
          applyAction(session, view, PlayerAction{PlayerAction::Select, view.eye, Tesk::normalize(at - view.eye)});
          applyAction(session, view,
                      PlayerAction{PlayerAction::Command, view.eye, Tesk::normalize(vec3(20, 4, -30) - view.eye)});
        }
        tick(session, view, recording->input);
      }
      testing::internal::GetCapturedStdout();
      ASSERT_EQ(session.stonesPlaced, 1);
      recordedStones = session.stones;
      recordedDigest = gameDigest(session);
      if (c.warDemos) {
        finishWarDemo(session, writes);
      } else {
        ASSERT_TRUE(session.demo.writer.finish(session.ticks, recordedDigest));
      }
    }
    std::unique_ptr<HeadlessGame> playing(new HeadlessGame());
    std::string message;
    ASSERT_TRUE(loadDemo(path.c_str(), playing->session.demo.demo, message)) << message;
    EXPECT_EQ(playing->session.demo.demo.seed, 99);
    ASSERT_FALSE(playing->session.demo.demo.actions.empty());
    EXPECT_EQ(playing->session.demo.demo.actions[0].kind, c.warDemos ? PlayerAction::NewWar : PlayerAction::SkipIntro);
    playing->session.demo.mode = DemoSession::Play;
    startHeadless(*playing, playing->session.demo.demo.seed);
    const std::string line = playToTheEnd(*playing);
    EXPECT_EQ(playing->session.demo.exitStatus, 0) << line;
    EXPECT_NE(line.find(" ticks in step"), std::string::npos) << line;
    EXPECT_EQ(gameDigest(playing->session), recordedDigest);
    EXPECT_EQ(playing->session.stonesPlaced, 1);
    EXPECT_EQ(playing->session.stones, recordedStones);
    // The battle goes before its ground.
    playing.reset();
    endHeadless();
  }
}

}  // namespace
