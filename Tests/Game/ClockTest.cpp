// The game's clock: the battle advances in ticks of 1/60 s whatever the
// drawing rate, and a stall is caught up only a quarter of a second.
#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <unistd.h>

#include <cmath>
#include <memory>

#include "Battle/Battle.h"
#include "Session/Camera.h"
#include "Support/HeadlessGame.h"
#include "Support/Processes.h"
#include "World/Terrain.h"

namespace {

const int64_t NANOSECONDS_PER_TICK_TIMES_60 = 1000000000LL;

// A seeded battle after the intro, fed frames of the given rate until
// exactly `ticks` ticks have been taken; returns the game's digest then.
uint64_t battleAfter(std::unique_ptr<HeadlessGame>& game, int64_t ticks, double framesPerSecond) {
  static HeightField* ground = loadGround(TERRAIN_SIZE, STONE_COUNT);
  game.reset(new HeadlessGame());
  Tesk::Random::restart(20261215);
  newBattle(game->session, ground);
  skipIntro(game->session, game->view);
  const double frame = 1.0 / framesPerSecond;
  // Whole frames while a frame cannot overshoot, then the rest of the time
  // to the tick (a frame of its own length).
  while ((game->session.clockNanoseconds + (int64_t)std::llround(frame * 1e9)) * TICKS_PER_SECOND /
             NANOSECONDS_PER_TICK_TIMES_60 <
         ticks) {
    advanceClock(game->session, game->view, game->input, frame);
  }
  const int64_t needed = (ticks * NANOSECONDS_PER_TICK_TIMES_60 + TICKS_PER_SECOND - 1) / TICKS_PER_SECOND;
  advanceClock(game->session, game->view, game->input, (needed - game->session.clockNanoseconds) / 1e9);
  EXPECT_EQ(game->session.ticks, ticks) << framesPerSecond << " frames per second";
  return gameDigest(game->session);
}

class Clock : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0); }
  std::unique_ptr<HeadlessGame> game;
};

TEST_F(Clock, TheSameBattleAtThirtySixtyAndOneHundredFortyFourFramesASecond) {
  const int64_t ticks = 45 * TICKS_PER_SECOND;  // shots fly, tanks die
  const uint64_t at60 = battleAfter(game, ticks, 60);
  const Battle& battle = *game->session.battle;
  EXPECT_GT(battle.tankSystem.destroyed + (int)battle.projectiles.inactiveProjectiles.size(), 0);
  EXPECT_EQ(battleAfter(game, ticks, 30), at60);
  EXPECT_EQ(battleAfter(game, ticks, 144), at60);
  EXPECT_EQ(battleAfter(game, ticks, 59.94), at60);
}

TEST_F(Clock, AStallIsCaughtUpAQuarterOfASecondAtMost) {
  battleAfter(game, 60, 60);
  const int64_t before = game->session.battle->ticks;
  advanceClock(game->session, game->view, game->input, 10.0);  // a suspended process, a slow disk
  EXPECT_EQ(game->session.battle->ticks - before, 15);
  // A clock that went backwards counts as no time.
  advanceClock(game->session, game->view, game->input, -3.0);
  EXPECT_EQ(game->session.battle->ticks - before, 15);
}

TEST_F(Clock, FramesBetweenTicksDrawTheBlendOfTheLastTwo) {
  battleAfter(game, 600, 60);
  advanceClock(game->session, game->view, game->input, 0.25 / 60);
  EXPECT_NEAR(tickBlend(game->session), 0.25, 1e-6);
  advanceClock(game->session, game->view, game->input, 0.5 / 60);
  EXPECT_NEAR(tickBlend(game->session), 0.75, 1e-6);
  advanceClock(game->session, game->view, game->input, 0.25 / 60);
  EXPECT_NEAR(tickBlend(game->session), 0.0, 1e-6);
}

// The camera scrolls by the second: the same distance in a second of 30, 60
// or 144 frames.
TEST_F(Clock, TheCameraScrollsNinetyUnitsASecondAtAnyFrameRate) {
  for (double rate : {30.0, 60.0, 144.0}) {
    battleAfter(game, 60, 60);
    const float z = game->view.cameraPosition.z;
    game->input.upKey = true;
    battleAfter(game, 0, rate);  // only to reset; the key is set again below
    const float start = game->view.cameraPosition.z;
    game->input.upKey = true;
    for (int i = 0; i < (int)rate; ++i) advanceClock(game->session, game->view, game->input, 1.0 / rate);
    game->input.upKey = false;
    EXPECT_NEAR(game->view.cameraPosition.z - start, 90.0f, 1.5f + 1e-3f) << rate << " frames per second";
    (void)z;
  }
}

}  // namespace
