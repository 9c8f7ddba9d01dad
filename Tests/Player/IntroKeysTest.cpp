// Space and Enter skip the intro as a left click does, through the same
// action, so that a demo records them and plays them back; after the intro
// they leave the war alone (Enter starts a new one only on the end screen).
#include <Tesk/Input.h>

#include <string>

#include "Game/GameState.h"
#include "Game/Options.h"
#include "Game/PlayerInput.h"
#include "PlayerFixture.h"
#include "Session/Camera.h"
#include "Session/DemoFile.h"
#include "Support/TempDirs.h"

using namespace Tesk;

TEST_F(PlayerTest, SpaceAndEnterSkipTheIntroUnlessADemoPlays) {
  struct Case {
    const char* what;
    int key, character;
    bool demoPlays;
    bool skipped;
  };
  const Case cases[] = {
      {"Space", KeySpace, ' ', false, true},
      {"Enter", KeyReturn, ' ', false, true},
      {"Space while a demo plays", KeySpace, ' ', true, false},
      {"Enter while a demo plays", KeyReturn, ' ', true, false},
      {"another key", KeyB, 'b', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.session.introTicks = 100;
    game.view.zoom = game.view.previousZoom = introZoom(100);
    game.session.demo.mode = c.demoPlays ? DemoSession::Play : DemoSession::None;
    keyDown(game, c.key, c.character);
    keyUp(game, c.key, c.character);
    EXPECT_EQ(game.session.introTicks, c.skipped ? INTRO_TICKS : 100);
    EXPECT_FLOAT_EQ(game.view.zoom, c.skipped ? 1.0f : introZoom(100));
  }
  game.session.demo.mode = DemoSession::None;

  // After the intro, in the war: neither key changes anything of it.
  game.session.introTicks = INTRO_TICKS;
  const Battle* battle = game.session.battle;
  for (int key : {KeySpace, KeyReturn}) {
    game.view.zoom = 0.4f;
    keyDown(game, key, ' ');
    EXPECT_EQ(game.session.battle, battle) << key;
    EXPECT_FALSE(game.session.paused) << key;
    EXPECT_FLOAT_EQ(game.view.zoom, 0.4f) << key;
  }
}

TEST_F(PlayerTest, ADemoRecordsTheIntroSkippedWithSpace) {
  const std::string path = makeTempDir() + "/space.demo";
  DemoSession& demo = game.session.demo;
  demo.mode = DemoSession::Record;
  ASSERT_TRUE(demo.writer.open(path.c_str(), gameVersion(), 5));
  for (int i = 0; i < 30; ++i) tick(game.session, game.view, game.input);
  keyDown(game, KeySpace, ' ');
  tick(game.session, game.view, game.input);
  ASSERT_TRUE(demo.writer.finish(game.session.ticks, gameDigest(game.session)));

  Demo played;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), played, message)) << message;
  ASSERT_EQ(played.actions.size(), 1u);
  EXPECT_EQ(played.actions[0].kind, PlayerAction::SkipIntro);
  // Taken before the 31st tick, as it was given.
  ASSERT_EQ(played.ticks.size(), 31u);
  EXPECT_EQ(played.ticks[30].actionCount, 1u);
}
