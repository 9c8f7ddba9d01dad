// P pauses the battle: frames go on, the camera moves, the battle and the
// war's clock stand still, and resuming leaves the pause out of the time.
#include <Tesk/Input.h>
#include <Tesk/System.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "Battle/Projectiles.h"
#include "Draw/Overlay.h"
#include "Game/Game.h"
#include "Game/PlayerInput.h"
#include "Game/StartUp.h"
#include "PlayerFixture.h"
#include "Support/BattleWorld.h"
#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace Tesk;

namespace {
// What of the battle can change from one frame to the next.
struct TankSnapshot {
  vec3 position, velocity, waypoint;
  int health, hits, state;
  float heading, turretAngle, reloadTimer;
  bool operator==(const TankSnapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
struct BattleSnapshot {
  std::vector<TankSnapshot> tanks;
  std::vector<vec3> shells;
  float spawnTimer;
  int destroyed, deserted;
  bool operator==(const BattleSnapshot& o) const {
    if (shells.size() != o.shells.size()) return false;
    for (size_t i = 0; i < shells.size(); ++i)
      if (std::memcmp(&shells[i], &o.shells[i], sizeof(vec3)) != 0) return false;
    return tanks == o.tanks && spawnTimer == o.spawnTimer && destroyed == o.destroyed && deserted == o.deserted;
  }
};

BattleSnapshot snapshot(const Game& game) {
  BattleSnapshot s;
  for (Tank* t : game.session.battle->tankSystem.tanks) {
    TankSnapshot ts{};
    ts.position = t->position;
    ts.velocity = t->velocity;
    ts.waypoint = t->waypoint;
    ts.health = t->health;
    ts.hits = t->hits;
    ts.state = t->state;
    ts.heading = t->heading;
    ts.turretAngle = t->turretAngle;
    ts.reloadTimer = t->reloadTimer;
    s.tanks.push_back(ts);
  }
  const Projectiles& pool = game.session.battle->projectiles;
  for (size_t i = 0; i < pool.bodies.size(); ++i)
    if (!pool.inactiveProjectiles.count((int)i)) s.shells.push_back(pool.bodies[i]->position);
  s.spawnTimer = game.session.battle->tankSystem.spawnTimer;
  s.destroyed = game.session.battle->tankSystem.destroyed;
  s.deserted = game.session.battle->tankSystem.deserted;
  return s;
}

std::string hudTime(const std::vector<DrawnText>& drawn) {
  for (const DrawnText& t : drawn)
    if (t.text.rfind("Time: ", 0) == 0) return t.text;
  return "";
}

bool drewPaused(const std::vector<DrawnText>& drawn) {
  for (const DrawnText& t : drawn)
    if (t.text == "Paused") return true;
  return false;
}
}  // namespace

// The frame as the game draws it at the clock's time, its overlay recorded.
void drawNow(Game& game, std::vector<DrawnText>& drawn) {
  drawn.clear();
  drawFrame(game, gameSeconds(game.session), tickBlend(game.session));
}

TEST(Pause, APausedBattleStandsStillWhileTheCameraMoves) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  setenv("BRASTEL_SEED", "4242", 1);
  Game game;
  startUp(game);
  ASSERT_NE(game.session.battle, nullptr);

  // The intro, then twenty seconds of seeded battle, fed to the clock a
  // quarter of a second at a time.
  for (int i = 0; i < 4 * 28; ++i) advanceClock(game.session, game.view, game.input, 0.25);
  ASSERT_EQ(game.session.battle->ticks, 20 * 60);
  ASSERT_GT(game.session.battle->tankSystem.tanks.size(), 4u);
  std::vector<DrawnText> drawn;
  overlayRecord = &drawn;
  drawNow(game, drawn);
  EXPECT_EQ(hudTime(drawn), "Time: 20");

  keyDown(game, KeyP, 'p');
  ASSERT_TRUE(game.session.paused);
  const BattleSnapshot before = snapshot(game);
  const int64_t battleTicks = game.session.battle->ticks;
  const vec3 cameraBefore = game.view.cameraPosition;
  game.input.upKey = true;
  for (int i = 0; i < 20; ++i) {
    advanceClock(game.session, game.view, game.input, 1.0 / 60);
    drawNow(game, drawn);
    EXPECT_EQ(hudTime(drawn), "Time: 20");
    EXPECT_TRUE(drewPaused(drawn));
  }
  game.input.upKey = false;
  EXPECT_TRUE(snapshot(game) == before) << "the battle moved during the pause";
  EXPECT_EQ(game.session.battle->ticks, battleTicks);
  EXPECT_FLOAT_EQ(game.view.cameraPosition.z, cameraBefore.z + 20 * 1.5f);

  // Resumed, the war's time goes on from where it stood, and so does the battle.
  keyDown(game, KeyP, 'p');
  ASSERT_FALSE(game.session.paused);
  for (int i = 0; i < 4; ++i) advanceClock(game.session, game.view, game.input, 0.25);
  drawNow(game, drawn);
  EXPECT_EQ(game.session.battle->ticks, battleTicks + 60);
  EXPECT_EQ(hudTime(drawn), "Time: 21");
  EXPECT_FALSE(drewPaused(drawn));
  EXPECT_FALSE(snapshot(game) == before) << "the battle did not go on after the pause";
  overlayRecord = nullptr;
}

TEST(Pause, AClickDuringAPausedIntroEndsTheIntroAndTheWarWaitsForTheResume) {
  Game game;
  newBattle(game.session, flatGround());
  for (int i = 0; i < 12; ++i) advanceClock(game.session, game.view, game.input, 0.25);  // three seconds into the intro
  EXPECT_EQ(game.session.introTicks, 180);
  togglePause(game.session);
  mousePress(game, 0, 512, 384);
  EXPECT_EQ(game.view.zoom, 1.0f);
  // The intro is over, and the war's time stands still until the resume.
  EXPECT_DOUBLE_EQ(gameSeconds(game.session), 8.0);
  for (int i = 0; i < 40; ++i) advanceClock(game.session, game.view, game.input, 0.25);
  EXPECT_DOUBLE_EQ(gameSeconds(game.session), 8.0);
  togglePause(game.session);
  for (int i = 0; i < 4; ++i) advanceClock(game.session, game.view, game.input, 0.25);
  EXPECT_DOUBLE_EQ(gameSeconds(game.session), 9.0);
}
