// The ground kept while the camera stands still: every frame drawn over the
// kept picture is the frame drawn whole, the battle's tanks, shells and
// smoke over it and hidden behind its hills included, and a frame whose
// camera or ground changed draws the ground anew.
#include <Tesk/Graphics.h>
#include <Tesk/System.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Battle/Battle.h"
#include "Draw/Screenshot.h"
#include "Draw/TerrainRenderer.h"
#include "Game/Game.h"
#include "Game/StartUp.h"
#include "Session/Session.h"
#include "Support/Harness.h"
#include "Support/TestSupport.h"

namespace {

// The scene of the game's frame as it stands, read from the window.
FramePixels scene(Game& game, bool keep) {
  game.assets.keepStillGround = keep;
  drawScene(game, 1.0f);
  FramePixels pixels = readFramePixels(Tesk::System::windowWidth(0), Tesk::System::windowHeight(0));
  Tesk::Graphics::end(0);
  return pixels;
}

// How many pixels of two pictures of one size differ.
int differences(const FramePixels& a, const FramePixels& b) {
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2] ? 1 : 0;
  return n;
}

// Over the kept ground a fragment of the battle is compared with the
// ground's depth as the shader reads it, where the depth test compares it
// in the depth buffer's own steps: one whose depth ties the ground's may
// fall the other way. A pixel or two a frame (found where a tank's foot
// meets a slope); allowed: one in 20 000.
int depthTies(const FramePixels& a) { return a.width * a.height / 20000; }

// How the frame was drawn, as a word for the failure's message.
std::string how(const Assets& assets) {
  return assets.groundRestored ? "over the kept ground" : assets.keepingGround ? "kept" : "whole";
}

// A frame over the kept ground with its test against the kept depth
// switched off once the scene has begun: drawScene's, but for that switch.
FramePixels sceneSeeingThroughTheGround(Game& game) {
  Assets& assets = game.assets;
  showWarStones(assets.level, game.session.stones, game.session.stonesPlaced);
  beginSceneFrame(assets, game.view, 1.0f);
  EXPECT_TRUE(assets.groundRestored);
  Tesk::Graphics::setFloat(assets.scene.overKeptGroundLocation, 0.0f);
  drawSceneContents(game, 1.0f);
  FramePixels pixels = readFramePixels(Tesk::System::windowWidth(0), Tesk::System::windowHeight(0));
  Tesk::Graphics::end(0);
  return pixels;
}

}  // namespace

TEST(StillGround, FramesOverTheKeptGroundAreTheFramesDrawnWhole) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  setenv("BRASTEL_SEED", "4711", 1);
  Game game;
  startUp(game);
  ASSERT_NE(game.session.battle, nullptr);
  ASSERT_FALSE(game.assets.multisampled);
  // Past the intro, into a battle with tanks and shells about.
  for (int i = 0; i < 4 * 30; ++i) advanceClock(game.session, game.view, game.input, 0.25);
  ASSERT_GT(game.session.battle->tankSystem.tanks.size(), 4u);

  struct Step {
    const char* what;
    float zoom;      // the camera's before the frames (-1: as it stands)
    float x, z;      // and where it looks from, with a zoom
    int ticks;       // the battle stepped before the frames
    bool newStones;  // the ground changed under a still camera
    bool hides;      // the ground hides much of the battle in this view
  };
  const Step steps[] = {
      {"from above", 1.0f, 0, 0, 0, false, false},
      {"the battle goes on under the still camera", -1, 0, 0, 90, false, false},
      {"lowered, the far side and its hills in view", 0.5f, 0, 0, 0, false, false},
      {"tanks moving behind the hills", -1, 0, 0, 120, false, false},
      {"new stones under the still camera", -1, 0, 0, 0, true, false},
      {"low over the ground, tanks behind its hills", 0.0f, 0, -60, 0, false, true},
      {"the battle goes on behind the hills", -1, 0, 0, 60, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.zoom >= 0) {
      game.view.zoom = game.view.previousZoom = step.zoom;
      game.view.cameraPosition = game.view.previousCameraPosition = Tesk::vec3(step.x, 0, step.z);
    }
    for (int k = 0; k < step.ticks; ++k) stepBattle(game.session, TICK_SECONDS);
    game.session.battle->events.clear();
    if (step.newStones) {
      // The level's revision tells that the ground is not the one kept.
      const int before = game.assets.level.revision;
      showWarStones(game.assets.level, game.session.stones, game.session.stonesPlaced + 1000);
      ASSERT_NE(game.assets.level.revision, before);
    }
    // The first frame after a change of camera or ground draws the ground
    // whole, the next keeps it, the third is drawn over it: the same picture
    // as both. Without a change, every frame is drawn over it.
    const bool changed = step.zoom >= 0 || step.newStones;
    const FramePixels first = scene(game, true);
    EXPECT_EQ(how(game.assets), changed ? "whole" : "over the kept ground");
    const FramePixels second = scene(game, true);
    EXPECT_EQ(how(game.assets), changed ? "kept" : "over the kept ground");
    const FramePixels third = scene(game, true);
    EXPECT_EQ(how(game.assets), "over the kept ground");
    EXPECT_LE(differences(third, second), depthTies(second));
    EXPECT_LE(differences(first, third), depthTies(first));
    // The battle goes on over the ground kept before: the same picture as
    // the frame drawn whole, and as the frame that draws its ground anew to
    // keep it.
    for (int k = 0; k < 30; ++k) stepBattle(game.session, TICK_SECONDS);
    game.session.battle->events.clear();
    const FramePixels later = scene(game, true);
    EXPECT_EQ(how(game.assets), "over the kept ground");
    const FramePixels whole = scene(game, false);
    EXPECT_EQ(how(game.assets), "whole");
    const FramePixels anew = scene(game, true);
    EXPECT_EQ(how(game.assets), "kept");
    EXPECT_LE(differences(later, whole), depthTies(whole));
    EXPECT_LE(differences(later, anew), depthTies(anew));
    // Something moved in the 30 ticks: the comparisons see the battle.
    EXPECT_GT(differences(third, later), 0);
    if (step.hides) {
      // Without the test against the kept depth the tanks behind
      // the hills would show: this view does test what the ground hides.
      EXPECT_GT(differences(sceneSeeingThroughTheGround(game), anew), 1000);
    }
  }

  // A camera that moves between frames draws its ground every frame.
  scene(game, true);
  scene(game, true);
  scene(game, true);
  ASSERT_TRUE(game.assets.groundRestored);
  game.view.cameraPosition = game.view.previousCameraPosition = game.view.cameraPosition + Tesk::vec3(3, 0, 0);
  FramePixels moved = scene(game, true);
  EXPECT_EQ(how(game.assets), "whole");
  EXPECT_EQ(differences(moved, scene(game, false)), 0);
}
