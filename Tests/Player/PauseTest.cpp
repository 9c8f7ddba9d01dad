// P pauses the battle: frames go on, the camera moves, the battle and the
// war's clock stand still, and resuming leaves the pause out of the time.
#include <Tesk/Input.h>
#include <Tesk/System.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "Game.h"
#include "Overlay.h"
#include "PlayerFixture.h"
#include "Projectiles.h"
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

BattleSnapshot snapshot() {
  BattleSnapshot s;
  for (Tank* t : game.tankSystem->tanks) {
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
  for (size_t i = 0; i < game.projectiles->bodies.size(); ++i)
    if (!game.projectiles->inactiveProjectiles.count((int)i)) s.shells.push_back(game.projectiles->bodies[i]->position);
  s.spawnTimer = game.tankSystem->spawnTimer;
  s.destroyed = game.tankSystem->destroyed;
  s.deserted = game.tankSystem->deserted;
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

TEST(Pause, APausedBattleStandsStillWhileTheCameraMoves) {
  ASSERT_TRUE(TestSupport::haveDisplay()) << "no X server: run the tests through scripts/test.sh";
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  setenv("BRASTEL_SEED", "4242", 1);
  startUp();
  ASSERT_NE(game.tankSystem, nullptr);
  ASSERT_NE(game.projectiles, nullptr);

  // Twenty seconds of seeded battle after the intro, with a fixed step.
  for (int i = 0; i < 600; ++i) stepBattle(1.0f / 30);
  ASSERT_GT(game.tankSystem->tanks.size(), 4u);
  game.startTime = System::time() - 28.5;
  game.lastTime = 28.5;
  std::vector<DrawnText> drawn;
  overlayRecord = &drawn;
  frame();
  EXPECT_EQ(hudTime(drawn), "Time: 20");

  keyDown(KeyP, 'p');
  ASSERT_TRUE(game.paused);
  const double pauseBegan = System::time();
  const BattleSnapshot before = snapshot();
  const double pausedElapsed = elapsedAt(System::time());
  const std::string pausedTime = "Time: " + std::to_string((int)pausedElapsed - 8);
  const vec3 cameraBefore = game.cameraPosition;
  game.upKey = true;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    drawn.clear();
    frame();
    EXPECT_EQ(hudTime(drawn), pausedTime);
    EXPECT_TRUE(drewPaused(drawn));
  }
  game.upKey = false;
  EXPECT_TRUE(snapshot() == before) << "the battle moved during the pause";
  EXPECT_EQ(elapsedAt(System::time()), pausedElapsed);
  EXPECT_FLOAT_EQ(game.cameraPosition.z, cameraBefore.z + 20 * 1.5f);

  // Resumed, the clock goes on from where it stood, and so does the battle:
  // the war's time grows by no more than the time since the resume.
  const double resumed = System::time();
  keyDown(KeyP, 'p');
  ASSERT_FALSE(game.paused);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  drawn.clear();
  frame();
  const double sinceResume = System::time() - resumed;
  ASSERT_GT(resumed - pauseBegan, 1.0);
  EXPECT_GE(game.lastTime, pausedElapsed);
  EXPECT_LE(game.lastTime - pausedElapsed, sinceResume + 1e-3) << "the pause was counted";
  EXPECT_EQ(hudTime(drawn), "Time: " + std::to_string((int)game.lastTime - 8));
  EXPECT_FALSE(drewPaused(drawn));
  EXPECT_FALSE(snapshot() == before) << "the battle did not go on after the pause";
  overlayRecord = nullptr;
}

TEST(Pause, AClickDuringAPausedIntroEndsTheIntroAtItsFrozenTime) {
  ASSERT_TRUE(TestSupport::haveDisplay()) << "no X server: run the tests through scripts/test.sh";
  resetGame();
  const double start = 1000;
  game.startTime = start;
  togglePause(start + 3);  // paused three seconds into the intro
  mousePress(0, 0, 512, 384);
  EXPECT_EQ(game.zoom, 1.0f);
  // The frozen time is now the intro's end, and stays so until resumed.
  EXPECT_NEAR(elapsedAt(start + 10), 8.0, 1e-6);
  togglePause(start + 20);
  EXPECT_NEAR(elapsedAt(start + 20), 8.0, 1e-6);
  EXPECT_NEAR(elapsedAt(start + 21), 9.0, 1e-6);
}
