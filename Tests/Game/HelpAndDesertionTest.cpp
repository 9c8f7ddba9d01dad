// F1's help holds the war paused and gives it back as it was, and each
// desertion is announced at the tick that made it.
#include <gtest/gtest.h>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Session/Session.h"
#include "Support/HeadlessGame.h"
#include "Support/Processes.h"
#include "World/Terrain.h"

using Tesk::vec3;

namespace {

// Gives every test a new battle past the intro, seeded with 5 so that runs repeat. The ground is
// loaded once and shared, since `static` keeps it between tests.
class HelpPause : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    static HeightField* ground = loadGround(TERRAIN_SIZE, STONE_COUNT);
    Tesk::setLogLevel(Tesk::Warning);
    Tesk::Random::restart(5);
    newBattle(game.session, ground);
    skipIntro(game.session, game.view);
  }
  void TearDown() override { Tesk::setLogLevel(Tesk::Info); }
  void act(PlayerAction::Kind kind) { applyAction(game.session, game.view, PlayerAction{kind, vec3(), vec3()}); }
  // Whether a second of ticks moves the battle on.
  bool battleMoves() {
    // Calls tick() directly, so no frame time is involved, and reads the battle's own count, which
    // must stand still while the session is paused.
    const int64_t before = game.session.battle->ticks;
    for (int k = 0; k < TICKS_PER_SECOND; ++k) tick(game.session, game.view, game.input);
    return game.session.battle->ticks > before;
  }
  HeadlessGame game;
};

// The help has to keep its own pause apart from the player's: P under the help flips what the
// second F1 gives back. Paused before plus one P gives a running war; running before plus one P
// gives a paused one.
TEST_F(HelpPause, TheHelpPausesTheWarAndGivesItBackAsItWas) {
  struct Case {
    const char* what;
    std::vector<PlayerAction::Kind> before;  // then F1
    std::vector<PlayerAction::Kind> during;  // then F1 again
    bool pausedAfter;
  };
  const Case cases[] = {
      {"a running war", {}, {}, false},
      {"a war paused before", {PlayerAction::Pause}, {}, true},
      {"P during the help: paused after it", {}, {PlayerAction::Pause}, true},
      {"paused before, P during the help: running after it", {PlayerAction::Pause}, {PlayerAction::Pause}, false},
  };
  for (const Case& c : cases) {
    // Only `paused` is put back by hand: the second F1 of the previous case has already closed the
    // help, and the battle carries on from where it was.
    game.session.paused = false;
    for (PlayerAction::Kind k : c.before) act(k);
    act(PlayerAction::Help);
    EXPECT_TRUE(game.session.helpShown) << c.what;
    EXPECT_TRUE(game.session.paused) << c.what;
    EXPECT_FALSE(battleMoves()) << c.what << ": the war went on under the help";
    for (PlayerAction::Kind k : c.during) act(k);
    EXPECT_TRUE(game.session.paused) << c.what << ": P took the help's pause away";
    act(PlayerAction::Help);
    EXPECT_FALSE(game.session.helpShown) << c.what;
    EXPECT_EQ(game.session.paused, c.pausedAfter) << c.what;
    EXPECT_EQ(battleMoves(), !c.pausedAfter) << c.what;
  }
}

// A new war starts without the help and unpaused.
TEST_F(HelpPause, ANewWarStartsWithoutIt) {
  act(PlayerAction::Help);
  PlayerAction newWar{PlayerAction::NewWar, vec3(), vec3()};
  newWar.seed = 6;
  applyAction(game.session, game.view, newWar);
  EXPECT_FALSE(game.session.helpShown);
  EXPECT_FALSE(game.session.paused);
  EXPECT_TRUE(battleMoves());
}

// `user` is what the test put in announceUser, here the vector of lines, so the callback and its
// pointer must be set together.
void noteDesertion(const BattleEvent& event, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(desertionLine(event.side, event.deserters));
}

TEST_F(HelpPause, EachDesertionIsAnnouncedAtItsTick) {
  std::vector<std::string> said;
  game.session.announce = noteDesertion;
  game.session.announceUser = &said;
  Battle& battle = *game.session.battle;
  Tank* tank = battle.tankSystem.spawn(1, vec3(50, 6, 0), vec3(50, 6, 0));
  tank->sightRange = 0;
  tank->hits = 10;
  tick(game.session, game.view, game.input);
  EXPECT_EQ(said, std::vector<std::string>{"A red tank deserted: 1 of 5"});
  // A second tick must add no line: the desertion is told once, not again at later ticks.
  tick(game.session, game.view, game.input);
  EXPECT_EQ(said.size(), 1u);
}

}  // namespace
