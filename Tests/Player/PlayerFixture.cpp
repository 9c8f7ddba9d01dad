/*
 * Gives each test a fresh battle whose tanks are put into the tank system and the physics world by
 * hand, and taken out of both together. Two free helpers turn printed output into lines and world
 * points into pixels.
 */
#include "PlayerFixture.h"

#include <unistd.h>

#include <sstream>

#include "Draw/SceneProgram.h"
#include "Game/GameState.h"
#include "Support/BattleWorld.h"
#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace Tesk;

void PlayerTest::SetUp() {
  REQUIRE_DISPLAY();
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  addSceneLayouts(meshStructure, instanceStructure);
  window = TestSupport::openTestWindow("player", 320, 240);
  tanks = &newBattle(game.session, flatGround())->tankSystem;
  // Nothing spawns during a test: the tanks are the test's own.
  tanks->spawnTimer = 1e9f;
}

void PlayerTest::TearDown() {
  // The game goes with the fixture, its battle first.
  tanks = nullptr;
}

Tank* PlayerTest::addTank(int side, vec3 p) {
  Tank* tank = new Tank(side);
  tank->position = p;
  tank->collider.center = p;
  tank->tanks = &tanks->tanks;
  tanks->tanks.push_back(tank);
  // Keeps explosions the same length as tanks, with an empty slot at the new tank's index.
  tanks->explosions.push_back(nullptr);
  game.session.battle->world.AddDynamicObject(tank);
  return tank;
}

void PlayerTest::removeAllTanks() {
  for (Tank* t : tanks->tanks) {
    // Unregistering comes before the delete, so the world never holds a pointer to a freed tank.
    game.session.battle->world.RemoveDynamicObject(t);
    delete t;
  }
  tanks->tanks.clear();
  tanks->explosions.clear();
  // Selection and hover point at the tanks just deleted, so they must be emptied too.
  tanks->selection.clear();
  tanks->hovered = nullptr;
}

std::vector<int> PlayerTest::selectionIndices() {
  std::vector<int> out;
  for (Tank* s : tanks->selection) {
    int index = -1;
    for (size_t i = 0; i < tanks->tanks.size(); ++i)
      if (tanks->tanks[i] == s) index = (int)i;
    out.push_back(index);
  }
  return out;
}

std::vector<std::string> loggedLines(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  std::istringstream text(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

vec2 projectToPixel(const View& view, vec3 p) {
  // After the divide by w, x and y from -1 to 1 span the window, with y flipped: (0, 0) gives
  // pixel (512, 384), and y = 1 gives row 0.
  const vec4 clip = view.projection * (view.view * vec4(p, 1));
  return vec2((clip.x / clip.w + 1) * 0.5f * 1024, (1 - clip.y / clip.w) * 0.5f * 768);
}
