// The pointer's ray through the last frame's matrices, and the input
// handlers that hand it to the tank system.
#include <Tesk/Input.h>

#include "Camera.h"
#include "Game.h"
#include "PlayerFixture.h"

using namespace Tesk;

namespace {
// Where the last frame showed a world point, in window pixels (top left origin).
vec2 projectToPixel(vec3 p) {
  const vec4 clip = game.projection * (game.view * vec4(p, 1));
  return vec2((clip.x / clip.w + 1) * 0.5f * 1024, (1 - clip.y / clip.w) * 0.5f * 768);
}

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
    resetGame();
    game.zoom = c.zoom;
    game.cameraPosition = c.camera;
    poseCamera();
    for (vec3 p : c.points) {
      const vec2 pixel = projectToPixel(p);
      ASSERT_TRUE(pixel.x >= 0 && pixel.x <= 1024 && pixel.y >= 0 && pixel.y <= 768) << c.what;
      const vec3 direction = normalize(unproject(pixel.x, pixel.y) - game.cameraPosition);
      EXPECT_LT(distanceToRay(p, game.cameraPosition, direction), 0.01f)
          << c.what << ": (" << p.x << ", " << p.y << ", " << p.z << ") at pixel " << pixel.x << ", " << pixel.y;
      EXPECT_GT(dot(p - game.cameraPosition, direction), 0) << c.what << ": the ray points away";
    }
  }
}

TEST_F(PlayerTest, TheHandlersAimFromTheEyeThroughThePointer) {
  // Looking straight down from 150 over the origin.
  game.zoom = game.previousZoom = 1;
  game.introTicks = INTRO_TICKS;  // after the intro
  poseCamera();
  Tank* friendly = addTank(0, vec3(0, 2, 0));
  Tank* enemy = addTank(1, vec3(40, 2, 20));
  const vec2 friendlyPixel = projectToPixel(friendly->position);
  const vec2 enemyPixel = projectToPixel(enemy->position);

  // Moving the pointer marks the tank under it.
  mouseMove(0, (int)enemyPixel.x, (int)enemyPixel.y, 0, 0);
  EXPECT_EQ(tanks->hovered, enemy);
  mouseMove(0, 900, 700, 0, 0);
  EXPECT_EQ(tanks->hovered, nullptr);

  // A left press selects what lies under the press itself, also when the
  // last motion event left the pointer elsewhere (or none came at all).
  mousePress(0, 0, (int)friendlyPixel.x, (int)friendlyPixel.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{friendly});
  EXPECT_TRUE(friendly->selected);
  EXPECT_EQ(game.mouseX, (int)friendlyPixel.x);
  EXPECT_EQ(game.mouseY, (int)friendlyPixel.y);

  // A right press orders the selection at the tank under the press.
  mouseMove(0, 900, 700, 0, 0);
  std::vector<std::string> lines = loggedLines([&] { mousePress(0, 1, (int)enemyPixel.x, (int)enemyPixel.y); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Attack at 40.0", 0), 0u) << lines[0];
  EXPECT_EQ(friendly->target, enemy);

  // Open ground under the press: a move order at the tank's height.
  mouseMove(0, (int)enemyPixel.x, (int)enemyPixel.y, 0, 0);
  lines = loggedLines([&] { mousePress(0, 1, 700, 200); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Moving to ", 0), 0u) << lines[0];
  EXPECT_EQ(friendly->state, MoveTo);
  EXPECT_NEAR(friendly->waypoint.y, 2, 1e-3);
  const vec2 waypointPixel = projectToPixel(friendly->waypoint);
  EXPECT_NEAR(waypointPixel.x, 700, 0.01);
  EXPECT_NEAR(waypointPixel.y, 200, 0.01);
}

TEST_F(PlayerTest, HoldingAAddsToTheSelection) {
  game.zoom = game.previousZoom = 1;
  game.introTicks = INTRO_TICKS;
  poseCamera();
  Tank* first = addTank(0, vec3(0, 2, 0));
  Tank* second = addTank(0, vec3(-50, 2, -30));
  const vec2 firstPixel = projectToPixel(first->position);
  const vec2 secondPixel = projectToPixel(second->position);

  mousePress(0, 0, (int)firstPixel.x, (int)firstPixel.y);
  EXPECT_EQ(loggedLines([] { keyDown(KeyA, 'a'); }), std::vector<std::string>{"CONTROLL"});
  EXPECT_TRUE(tanks->controlMode);
  mousePress(0, 0, (int)secondPixel.x, (int)secondPixel.y);
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{first, second}));
  keyUp(KeyA, 'a');
  EXPECT_FALSE(tanks->controlMode);
  mousePress(0, 0, (int)secondPixel.x, (int)secondPixel.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{second});
  EXPECT_FALSE(first->selected);
}
