// Group orders in the real game with real pointer, button and key events: a
// box dragged around the blue tanks selects them, Ctrl+1 keeps them as a
// group, a click on open ground drops the selection, and 1 selects them
// again.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

size_t count(const Capture& c, bool (*test)(uint32_t)) { return blobs(c, test).size(); }
// A blue tank's pixel that is not of the selection's violet.
bool isPlainBlue(uint32_t p) { return isBlueTank(p) && !isSelectedBlue(p); }
// Every blue tank selected: violet shows, and no plain blue.
bool allBlueSelected(const Capture& c) { return count(c, isSelectedBlue) > 0 && count(c, isPlainBlue) == 0; }
// A pixel of any tank, of either side, selected or not.
bool isAnyTank(uint32_t p) { return isBlueTank(p) || isRedTank(p) || isSelectedBlue(p) || isWhite(p); }

// The centres of the blue tanks' patches, in order: the same in two
// captures once nothing moves.
std::vector<std::pair<int, int>> bluePlaces(const Capture& c) {
  std::vector<std::pair<int, int>> places;
  for (const Blob& b : blobs(c, isBlueTank)) places.emplace_back((int)b.x, (int)b.y);
  std::sort(places.begin(), places.end());
  return places;
}

// A point of open ground, clear of every tank by `clear` pixels and of the
// window's edges (where the pointer scrolls the camera) and its corner of
// counters; false when there is none.
bool openGround(const Capture& c, int clear, double* x, double* y) {
  for (int cy = 120; cy < c.height - 80; cy += 20)
    for (int cx = 260; cx < c.width - 80; cx += 20) {
      bool free = true;
      for (int py = cy - clear; free && py <= cy + clear; py += 2)
        for (int px = cx - clear; free && px <= cx + clear; px += 2)
          free = px < 0 || py < 0 || px >= c.width || py >= c.height || !isAnyTank(c.at(px, py));
      if (free) {
        *x = cx;
        *y = cy;
        return true;
      }
    }
  return false;
}

}  // namespace

TEST(GroupOrdersEndToEnd, ABoxKeptAsGroupOneIsSelectedAgainWithOne) {
  REQUIRE_INPUT_DISPLAY();
  REQUIRE_GAME_SINK();
  GameWindow game;
  std::string problem;
  ASSERT_TRUE(game.start({"--seed", "3"}, {"PULSE_SINK=" + gameSink(), "XDG_DATA_HOME=" + makeTempDir()}, problem))
      << problem;
  ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") > 0; }, 30));
  game.press(XK_space);  // the intro skipped
  // Two blue tanks on the field, then the war paused, so that nothing moves
  // while the hand works (orders and selections still go). The picture is
  // taken once two captures in a row show the blue tanks in the same places.
  Capture field;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return count(c, isBlueTank) >= 2; }, 60, field))
      << "no blue tanks on the field";
  game.press(XK_p);
  std::vector<std::pair<int, int>> before;
  ASSERT_TRUE(game.captureUntil(
      [&](const Capture& c) {
        const std::vector<std::pair<int, int>> now = bluePlaces(c);
        const bool still = !now.empty() && now == before;
        before = now;
        return still;
      },
      20, field))
      << "the blue tanks did not stand still once paused";
  const std::vector<Blob> blue = blobs(field, isBlueTank);
  ASSERT_FALSE(blue.empty());
  // The box around them, kept clear of the window's edges (where the
  // pointer scrolls the camera). The X server hands the game the press, the
  // moves and the release in their order.
  const Box box = boxAround(blue, 40, Box{60, 60, 964, 708});
  game.pointAt(box.left, box.top);
  fakeButton(1, true);
  game.pointAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  game.pointAt(box.right, box.bottom);
  fakeButton(1, false);
  Capture boxed;
  ASSERT_TRUE(game.captureUntil(allBlueSelected, 10, boxed))
      << count(boxed, isPlainBlue) << " blue tanks left out of the box";

  fakeKey(XK_Control_L, true);
  game.press(XK_1);
  fakeKey(XK_Control_L, false);
  // A click on open ground, far from every tank: nothing selected.
  double groundX = 0, groundY = 0;
  ASSERT_TRUE(openGround(boxed, 40, &groundX, &groundY)) << "no open ground to click on";
  game.pointAt(groundX, groundY);
  game.click(1);
  Capture dropped;
  EXPECT_TRUE(game.captureUntil([](const Capture& c) { return count(c, isSelectedBlue) == 0; }, 10, dropped))
      << "the click on open ground at " << groundX << ", " << groundY << " left tanks selected";

  game.press(XK_1);
  Capture recalled;
  EXPECT_TRUE(game.captureUntil(allBlueSelected, 10, recalled))
      << count(recalled, isPlainBlue) << " blue tanks not selected again by 1";
  EXPECT_EQ(game.quit(20).exitStatus, 0);
}
