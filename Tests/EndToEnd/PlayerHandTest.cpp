// The player's hand in the real game, with real pointer and button events:
// the tank under the pointer is marked, a left click selects it, a right
// click on open ground sends it there and one on an enemy sets it on it.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <Tesk/Graphics/Image.h>

#include "Support/Harness.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {


// The tints of the tank drawing: each side's colour, darker under the
// pointer, violet or pink when selected.

void keep(const Capture& c, const char* name) {
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (dir && *dir) savePpm(c, std::string(dir) + "/" + name + ".ppm");
}

}  // namespace

class PlayerHandTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_INPUT_DISPLAY();
    REQUIRE_GAME_SINK();
  }
  void TearDown() override {
    if (game.process) game.quit(10);
  }

  // Starts the seeded game, skips the intro with a click in the middle of
  // the window and, when asked, waits until tanks of both sides are on the
  // field (the battle keeps its own clock: this waits for what it shows).
  void startBattle(bool waitForTanks) {
    std::string problem;
    dataFolder = makeTempDir();
    ASSERT_TRUE(game.start({}, {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=20261215", "XDG_DATA_HOME=" + dataFolder},
                           problem))
        << problem;
    ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") > 0; }, 30));
    // The first frame is on screen once the window shows anything.
    Capture first;
    ASSERT_TRUE(game.captureUntil(
        [](const Capture& c) { return std::any_of(c.pixels.begin(), c.pixels.end(), [](uint32_t p) { return p != 0; }); },
        30, first));
    game.click(1);
    if (!waitForTanks) return;
    Capture field;
    ASSERT_TRUE(game.captureUntil(
        [&](const Capture& c) { return !blobs(c, isBlueTank).empty() && !blobs(c, isRedTank).empty(); }, 60, field))
        << "no tanks of both sides on the field";
  }

  GameWindow game;
  std::string dataFolder;  // the player's data folder (XDG_DATA_HOME) of this run
};

namespace {
// The mean colour of the pixels within a radius of a point that are not sand
// or stone: the tank's own pixels.
struct Tint {
  double r = 0, g = 0, b = 0;
  int pixels = 0;
};
Tint tintAround(const Capture& c, double cx, double cy, double radius) {
  Tint t;
  for (int y = (int)(cy - radius); y <= (int)(cy + radius); ++y)
    for (int x = (int)(cx - radius); x <= (int)(cx + radius); ++x) {
      if (x < 0 || y < 0 || x >= c.width || y >= c.height) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      const uint32_t p = c.at(x, y);
      // Sand is yellow-brown and stones grey: both have red >= green >= blue
      // roughly; a tank's tint breaks that order.
      const bool tank = blue(p) > green(p) + 25 || (red(p) > green(p) + 60 && green(p) < 70);
      if (!tank) continue;
      t.r += red(p);
      t.g += green(p);
      t.b += blue(p);
      ++t.pixels;
    }
  if (t.pixels) {
    t.r /= t.pixels;
    t.g /= t.pixels;
    t.b /= t.pixels;
  }
  return t;
}

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The blob nearest to a point, or none.
const Blob* nearest(const std::vector<Blob>& found, double x, double y, double within) {
  const Blob* best = nullptr;
  for (const Blob& b : found)
    if (distance(b.x, b.y, x, y) < within && (!best || distance(b.x, b.y, x, y) < distance(best->x, best->y, x, y)))
      best = &b;
  return best;
}
}  // namespace

TEST_F(PlayerHandTest, HoverSelectMoveAndAttackWithThePointer) {
  startBattle(true);
  Capture field = captureWindow(game.window);
  keep(field, "hand-field");
  std::vector<Blob> blues = blobs(field, isBlueTank);
  std::vector<Blob> reds = blobs(field, isRedTank);
  ASSERT_FALSE(blues.empty()) << "no tank of side 0 on screen";
  ASSERT_FALSE(reds.empty()) << "no tank of side 1 on screen";
  const Blob tank = blues[0];
  const Tint plain = tintAround(field, tank.x, tank.y, 22);

  // The pointer over the tank marks it: the same blue, much darker.
  game.pointAt(tank.x, tank.y);
  Capture hovered;
  game.captureUntil(
      [&](const Capture& c) {
        const Tint t = tintAround(c, tank.x, tank.y, 30);
        return t.pixels > 50 && t.b < plain.b * 0.6;
      },
      10, hovered);
  keep(hovered, "hand-hovered");
  const Tint marked = tintAround(hovered, tank.x, tank.y, 30);
  ASSERT_GT(marked.pixels, 50) << "the tank left the pointer";
  EXPECT_LT(marked.b, plain.b * 0.6) << "plain blue " << plain.b << ", under the pointer " << marked.b;
  EXPECT_GT(marked.b, marked.r + 15);

  // A left click selects it: violet.
  game.click(1);
  Capture selected;
  game.captureUntil([&](const Capture& c) { return nearest(blobs(c, isSelectedBlue), tank.x, tank.y, 40) != nullptr; }, 10,
               selected);
  keep(selected, "hand-selected");
  std::vector<Blob> violets = blobs(selected, isSelectedBlue);
  const Blob* chosen = nearest(violets, tank.x, tank.y, 40);
  ASSERT_NE(chosen, nullptr) << "no selected tank where the click was";
  const double startX = chosen->x, startY = chosen->y;

  // A right click on open ground, away from every tank: a move order there,
  // and the tank drives towards it.
  double goalX = 512, goalY = 384;
  if (std::abs(startX - goalX) < 150) goalX = startX < 512 ? 700 : 324;
  for (const Blob& b : blobs(selected, isRedTank)) ASSERT_GT(distance(b.x, b.y, goalX, goalY), 60);
  game.pointAt(goalX, goalY);
  game.click(3);
  ASSERT_TRUE(game.waitFor([&] { return game.lines("Moving to ") == 1; }, 5)) << game.process->result.out.substr(0, 2000);
  const double before = distance(startX, startY, goalX, goalY);
  Capture driven;
  game.captureUntil(
      [&](const Capture& c) {
        const std::vector<Blob> v = blobs(c, isSelectedBlue);
        return !v.empty() && distance(v[0].x, v[0].y, goalX, goalY) + 40 < before;
      },
      30, driven);
  keep(driven, "hand-driven");
  violets = blobs(driven, isSelectedBlue);
  ASSERT_FALSE(violets.empty()) << "the selected tank is gone";
  const Blob* moved = &violets[0];
  EXPECT_LT(distance(moved->x, moved->y, goalX, goalY) + 40, distance(startX, startY, goalX, goalY))
      << "from (" << startX << ", " << startY << ") to (" << moved->x << ", " << moved->y << "), ordered to ("
      << goalX << ", " << goalY << ")";

  // A right click on an enemy: the selected tank attacks it.
  reds = blobs(driven, isRedTank);
  ASSERT_FALSE(reds.empty()) << "no enemy on screen";
  game.pointAt(reds[0].x, reds[0].y);
  game.click(3);
  EXPECT_TRUE(game.waitFor([&] { return game.lines("Attack at ") == 1; }, 5)) << game.process->result.out.substr(0, 2000);
  EXPECT_EQ(game.lines("Moving to "), 1u);
}

// F12 in the running game: the frame goes to the player's screenshots folder
// as a PNG of the window's size, the log gives its full path, and the game
// plays on.
TEST_F(PlayerHandTest, F12SavesTheWindowAsAPng) {
  startBattle(false);
  fakeKey(XK_F12, true);
  fakeKey(XK_F12, false);
  const std::string prefix = "Screenshot saved to ";
  ASSERT_TRUE(game.waitFor([&] { return game.process->result.out.find(prefix) != std::string::npos; }, 10))
      << game.process->result.err;
  const size_t at = game.process->result.out.find(prefix) + prefix.size();
  const std::string name = game.process->result.out.substr(at, game.process->result.out.find('\n', at) - at);
  EXPECT_EQ(name.rfind(dataFolder + "/brastel/screenshots/brastel-", 0), 0u) << name;
  const std::string path = name;
  {
    Tesk::Image image(path.c_str(), true);
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 768);
    // The counters at the top left, in white over their shadow; opaque.
    int white = 0;
    for (int y = 15; y < 105; ++y)
      for (int x = 15; x < 215; ++x) white += (image.at(x, y) & 0xFFFFFFu) == 0xFFFFFFu;
    EXPECT_GT(white, 200) << "the counters are not in the picture";
    EXPECT_EQ(image.at(512, 384) >> 24, 0xFFu);
  }
  std::remove(path.c_str());
  EXPECT_TRUE(game.process->running()) << "the game ended after the screenshot";
}
