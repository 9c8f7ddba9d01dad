// The player's group orders through the input handlers: a left drag selects
// the tanks in its box, a double click the clicked tank's side in view,
// Ctrl and a number keep a group that the number selects again; F1 pauses
// while the help shows. What the overlay shows of them: the box, the
// "Replay" mark, the end screen's line about why the war ended.
#include <Tesk/Input.h>

#include <algorithm>

#include "Draw/Overlay.h"
#include "Game/GameState.h"
#include "Game/Hud.h"
#include "Game/PlayerInput.h"
#include "PlayerFixture.h"
#include "Session/Camera.h"

using namespace Tesk;

namespace {

class GroupOrders : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (HasFatalFailure()) return;
    // Looking straight down from 150 over the origin, after the intro.
    game.view.zoom = game.view.previousZoom = 1;
    game.session.introTicks = INTRO_TICKS;
    poseCamera(game.view);
  }
  vec2 pixelOf(const Tank* t) { return projectToPixel(game.view, t->position); }
  void drag(vec2 from, vec2 to) {
    mousePress(game, 0, (int)from.x, (int)from.y);
    mouseMove(game, (int)((from.x + to.x) / 2), (int)((from.y + to.y) / 2));
    mouseMove(game, (int)to.x, (int)to.y);
    mouseRelease(game, 0, (int)to.x, (int)to.y);
  }
};

TEST_F(GroupOrders, ALeftDragSelectsTheTanksInItsBox) {
  Tank* a = addTank(0, vec3(-20, 2, 0));
  Tank* b = addTank(1, vec3(10, 2, 15));
  Tank* outside = addTank(0, vec3(80, 2, 0));
  // Dragged from the top left of both to the bottom right, over open ground.
  const vec2 from = projectToPixel(game.view, vec3(-40, 2, 30)), to = projectToPixel(game.view, vec3(30, 2, -20));
  // While the button is held, the overlay outlines the box.
  mousePress(game, 0, (int)from.x, (int)from.y);
  mouseMove(game, (int)to.x, (int)to.y);
  const OverlayModel model = overlayModel(game.session, game.input, 20);
  EXPECT_TRUE(model.dragging);
  EXPECT_EQ(model.boxX0, (int)from.x);
  EXPECT_EQ(model.boxY1, (int)to.y);
  mouseRelease(game, 0, (int)to.x, (int)to.y);
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{a, b}));
  EXPECT_FALSE(outside->selected);
  EXPECT_FALSE(overlayModel(game.session, game.input, 20).dragging);

  // A drag from the bottom right to the top left selects the same.
  drag(to, from);
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{a, b}));

  // With A held the box's tanks are added.
  drag(pixelOf(outside) - vec2(20, 20), pixelOf(outside) + vec2(20, 20));
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{outside});
  keyDown(game, KeyA, 'a');
  drag(from, to);
  keyUp(game, KeyA, 'a');
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{outside, a, b}));

  // A press and release a few pixels apart is a click: what it picks.
  const vec2 at = pixelOf(b);
  mousePress(game, 0, (int)at.x, (int)at.y);
  mouseMove(game, (int)at.x + 2, (int)at.y + 2);
  mouseRelease(game, 0, (int)at.x + 2, (int)at.y + 2);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{b});
}

TEST_F(GroupOrders, ADoubleClickSelectsTheSideInView) {
  Tank* clicked = addTank(0, vec3(0, 2, 0));
  Tank* friendInView = addTank(0, vec3(-100, 2, 80));
  addTank(0, vec3(300, 2, 0));  // beyond the window's edge
  addTank(1, vec3(20, 2, 20));
  const vec2 at = pixelOf(clicked);
  mousePress(game, 0, (int)at.x, (int)at.y);
  mouseRelease(game, 0, (int)at.x, (int)at.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{clicked});
  mousePress(game, 0, (int)at.x + 2, (int)at.y);
  mouseRelease(game, 0, (int)at.x + 2, (int)at.y);
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{clicked, friendInView}));
  // A third click is a single click again.
  mousePress(game, 0, (int)at.x, (int)at.y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{clicked});
}

TEST_F(GroupOrders, CtrlAndANumberKeepTheGroupThatTheNumberSelectsAgain) {
  Tank* a = addTank(0, vec3(-20, 2, 0));
  Tank* b = addTank(0, vec3(-10, 2, 5));
  Tank* c = addTank(1, vec3(60, 2, 0));
  drag(projectToPixel(game.view, vec3(-30, 2, 10)), projectToPixel(game.view, vec3(0, 2, -10)));
  keyDown(game, KeyControl, ' ');
  keyDown(game, Key4, '4');
  keyUp(game, Key4, '4');
  keyUp(game, KeyControl, ' ');
  EXPECT_EQ(game.notices.text, "Group 4 kept: 2 tanks");
  mousePress(game, 0, (int)pixelOf(c).x, (int)pixelOf(c).y);
  mouseRelease(game, 0, (int)pixelOf(c).x, (int)pixelOf(c).y);
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{c});
  keyDown(game, Key4, '4');
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{a, b}));
  EXPECT_EQ(game.notices.text, "Group 4: 2 tanks");
  keyDown(game, Key2, '2');
  EXPECT_EQ(tanks->selection, (std::vector<Tank*>{a, b}));
  EXPECT_EQ(game.notices.text, "Group 2 is empty (Ctrl+2 keeps one)");
}

TEST_F(GroupOrders, F1PausesWhileTheHelpShows) {
  keyDown(game, KeyF1, ' ');
  EXPECT_TRUE(game.session.helpShown);
  EXPECT_TRUE(game.session.paused);
  EXPECT_TRUE(overlayModel(game.session, game.input, 20).helpShown);
  keyDown(game, KeyF1, ' ');
  EXPECT_FALSE(game.session.helpShown);
  EXPECT_FALSE(game.session.paused);
  // Paused before: still paused after.
  keyDown(game, KeyP, 'p');
  keyDown(game, KeyF1, ' ');
  keyDown(game, KeyF1, ' ');
  EXPECT_TRUE(game.session.paused);
}

// Watching a replay, F1 shows the keys over it and the replay plays on: its
// own help and pauses are the demo's.
TEST_F(GroupOrders, F1OverAReplayShowsTheKeysAndLeavesItPlaying) {
  game.session.demo.mode = DemoSession::Play;
  keyDown(game, KeyF1, ' ');
  EXPECT_FALSE(game.session.helpShown);
  EXPECT_FALSE(game.session.paused);
  EXPECT_TRUE(overlayModel(game.session, game.input, 20).helpShown);
  keyDown(game, KeyF1, ' ');
  EXPECT_FALSE(overlayModel(game.session, game.input, 20).helpShown);
  game.session.demo.mode = DemoSession::None;
}

class OverlayLines : public GroupOrders {
 protected:
  void SetUp() override {
    GroupOrders::SetUp();
    if (HasFatalFailure()) return;
    loadText(game.assets);
    overlayRecord = &drawn;
  }
  void TearDown() override {
    overlayRecord = nullptr;
    GroupOrders::TearDown();
  }
  const DrawnText* shown(const OverlayModel& model, const std::string& text) {
    drawn.clear();
    drawOverlay(game.assets, game.view, model);
    for (const DrawnText& t : drawn)
      if (t.text == text && t.color == 0xFFFFFFFF) return &t;
    return nullptr;
  }
  std::vector<DrawnText> drawn;
};

// Under the end screen's credits: why the war ended, then the record lines.
TEST_F(OverlayLines, TheEndScreenSaysWhatEndedTheWar) {
  for (int i = 0; i < 5; ++i) {
    Tank* t = addTank(i % 2, vec3(-80 + 40 * i, 2, 0));
    t->hits = 10;
    t->sightRange = 0;
  }
  tanks->update(1 / 60.0f);
  checkWarOver(game.session);
  game.session.recordLine = "A new record!";
  const OverlayModel model = overlayModel(game.session, game.input, 30);
  const DrawnText* line = shown(model, "Five deserters at once: 3 blue, 2 red");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->y, END_LINE_TOP);
  const DrawnText* record = shown(model, "A new record!");
  ASSERT_NE(record, nullptr);
  EXPECT_GT(record->y, line->y + 24);
  const DrawnText* newWar = shown(model, NEW_WAR_LINE);
  ASSERT_NE(newWar, nullptr);
  EXPECT_GT(newWar->y, record->y + 24);
  EXPECT_LT(newWar->y + 28, 768);
  // The end screen's own lines keep their places.
  EXPECT_NE(shown(model, "Game over!"), nullptr);
  EXPECT_EQ(shown(model, "Game over!")->y, 164);
}

TEST_F(OverlayLines, ADemoPlayedBackIsMarkedReplay) {
  OverlayModel model = overlayModel(game.session, game.input, 20);
  EXPECT_EQ(shown(model, REPLAY_MARK), nullptr);
  game.session.demo.mode = DemoSession::Play;
  model = overlayModel(game.session, game.input, 20);
  const DrawnText* mark = shown(model, REPLAY_MARK);
  ASSERT_NE(mark, nullptr);
  // In the top right corner, clear of the notices in the middle.
  EXPECT_GT(mark->x, 850);
  EXPECT_LT(mark->y, 30);
  // Over the help and the end screen too.
  model.helpShown = true;
  EXPECT_NE(shown(model, REPLAY_MARK), nullptr);
}

TEST_F(OverlayLines, TheHelpSaysTheWarWaits) {
  OverlayModel model;
  model.intro = false;
  model.helpShown = true;
  EXPECT_NE(shown(model, HELP_PAUSE_LINE), nullptr);
  for (const char* line : {"Drag: select the tanks in the box    Double click: its side",
                           "Ctrl+1 to 9: keep the selection    1 to 9: select it again"})
    EXPECT_NE(shown(model, line), nullptr) << line;
}

}  // namespace
