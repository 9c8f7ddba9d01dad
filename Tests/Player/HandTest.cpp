// The pointer's ray through the last frame's matrices, and the input
// handlers that hand it to the tank system.
#include <Tesk/Input.h>

#include "Game/GameState.h"
#include "Game/PlayerInput.h"
#include "PlayerFixture.h"
#include "Session/Camera.h"

using namespace Tesk;

namespace {
float distanceToRay(vec3 p, vec3 origin, vec3 direction) {
  const vec3 l = p - origin;
  const float along = dot(l, direction);
  return (l - direction * along).length();
}
}  // namespace

TEST(Unproject, APixelsRayPassesThroughThePointShownThere) {
  struct Case {
    const char* what;
    float zoom;
    vec3 camera;  // x and z; y follows from zoom
    std::vector<vec3> points;
  };
  const Case cases[] = {
      {"the intro's low camera", 0.0f, vec3(0, 0, 0), {vec3(0, 0, 10), vec3(-12, 3, 25), vec3(20, -2, 60)}},
      {"zoom 0.5", 0.5f, vec3(30, 0, -20), {vec3(30, 0, 20), vec3(0, 2, 0), vec3(80, 5, 40)}},
      {"looking straight down", 1.0f, vec3(-40, 0, 55), {vec3(-40, 0, 55), vec3(60, 2, 120), vec3(-150, 0, -20)}},
  };
  for (const Case& c : cases) {
    View view;  // a fresh camera for each case
    view.zoom = c.zoom;
    view.cameraPosition = c.camera;
    poseCamera(view);
    for (vec3 p : c.points) {
      const vec2 pixel = projectToPixel(view, p);
      ASSERT_TRUE(pixel.x >= 0 && pixel.x <= 1024 && pixel.y >= 0 && pixel.y <= 768) << c.what;
      const vec3 direction = normalize(unproject(view, pixel.x, pixel.y) - view.cameraPosition);
      EXPECT_LT(distanceToRay(p, view.cameraPosition, direction), 0.01f)
          << c.what << ": (" << p.x << ", " << p.y << ", " << p.z << ") at pixel " << pixel.x << ", " << pixel.y;
      EXPECT_GT(dot(p - view.cameraPosition, direction), 0) << c.what << ": the ray points away";
    }
  }
}

TEST_F(PlayerTest, TheHandlersAimFromTheEyeThroughThePointer) {
  // Looking straight down from 150 over the origin.
  game.view.zoom = game.view.previousZoom = 1;
  game.session.introTicks = INTRO_TICKS;  // after the intro
  poseCamera(game.view);
  Tank* friendly = addTank(0, vec3(0, 2, 0));
  Tank* enemy = addTank(1, vec3(40, 2, 20));
  const vec2 friendlyPixel = projectToPixel(game.view, friendly->position);
  const vec2 enemyPixel = projectToPixel(game.view, enemy->position);

  // Moving the pointer marks the tank under it.
  mouseMove(game, (int)enemyPixel.x, (int)enemyPixel.y);
  EXPECT_EQ(tanks->hovered, enemy);
  mouseMove(game, 900, 700);
  EXPECT_EQ(tanks->hovered, nullptr);

  // A left press selects what lies under the press itself, also when the
  // last motion event left the pointer elsewhere (or none came at all).
  mousePress(game, 0, (int)friendlyPixel.x, (int)friendlyPixel.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{friendly});
  EXPECT_TRUE(friendly->selected);
  EXPECT_EQ(game.input.mouseX, (int)friendlyPixel.x);
  EXPECT_EQ(game.input.mouseY, (int)friendlyPixel.y);

  // A right press orders the selection at the tank under the press.
  mouseMove(game, 900, 700);
  std::vector<std::string> lines = loggedLines([&] { mousePress(game, 1, (int)enemyPixel.x, (int)enemyPixel.y); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Attack at 40.0", 0), 0u) << lines[0];
  EXPECT_EQ(friendly->target, enemy);

  // Open ground under the press: a move order at the tank's height.
  mouseMove(game, (int)enemyPixel.x, (int)enemyPixel.y);
  lines = loggedLines([&] { mousePress(game, 1, 700, 200); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Moving to ", 0), 0u) << lines[0];
  EXPECT_EQ(friendly->state, MoveTo);
  EXPECT_NEAR(friendly->waypoint.y, 2, 1e-3);
  const vec2 waypointPixel = projectToPixel(game.view, friendly->waypoint);
  EXPECT_NEAR(waypointPixel.x, 700, 0.01);
  EXPECT_NEAR(waypointPixel.y, 200, 0.01);
}

TEST_F(PlayerTest, HoldingAAddsToTheSelection) {
  game.view.zoom = game.view.previousZoom = 1;
  game.session.introTicks = INTRO_TICKS;
  poseCamera(game.view);
  Tank* first = addTank(0, vec3(0, 2, 0));
  Tank* second = addTank(0, vec3(-50, 2, -30));
  const vec2 firstPixel = projectToPixel(game.view, first->position);
  const vec2 secondPixel = projectToPixel(game.view, second->position);

  mousePress(game, 0, (int)firstPixel.x, (int)firstPixel.y);
  EXPECT_EQ(loggedLines([&] { keyDown(game, KeyA, 'a'); }), std::vector<std::string>{"CONTROLL"});
  EXPECT_TRUE(tanks->controlMode);
  mousePress(game, 0, (int)secondPixel.x, (int)secondPixel.y);
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{first, second}));
  keyUp(game, KeyA, 'a');
  EXPECT_FALSE(tanks->controlMode);
  mousePress(game, 0, (int)secondPixel.x, (int)secondPixel.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{second});
  EXPECT_FALSE(first->selected);
}
