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

#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
const char* Title = "Brastel!Brastel!";


// The tints of the tank drawing: each side's colour, darker under the
// pointer, violet or pink when selected.
bool isBlueTank(uint32_t p) { return blue(p) > red(p) + 40 && blue(p) > green(p) + 40; }
bool isRedTank(uint32_t p) { return red(p) > green(p) + 60 && red(p) > blue(p) + 60 && green(p) < 60; }
bool isSelectedBlue(uint32_t p) { return blue(p) > 120 && red(p) > 80 && red(p) > green(p) + 50 && blue(p) > green(p) + 80; }

void keep(const Capture& c, const char* name) {
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (dir && *dir) savePpm(c, std::string(dir) + "/" + name + ".ppm");
}

std::string gameSink() {
  const char* sink = getenv("BRASTEL_GAME_SINK");
  return sink ? sink : "";
}
}  // namespace

class PlayerHandTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!useInputDisplay()) GTEST_FAIL() << "no X server for input tests: run the tests through scripts/test.sh";
    if (gameSink().empty()) GTEST_FAIL() << "no sound server: run the tests through scripts/test.sh";
  }
  void TearDown() override {
    if (game && game->running()) {
      fakeKey(XK_Escape, true);
      fakeKey(XK_Escape, false);
      game->wait(10);
    }
  }

  // Starts the seeded game, skips the intro with a click in the middle of
  // the window and, when asked, waits until tanks of both sides are on the
  // field (the battle keeps its own clock: this waits for what it shows).
  void startBattle(bool waitForTanks) {
    game.reset(new ChildProcess({runDir() + "/brastel"}, runDir(),
                                {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=20261215"}));
    window = findWindow(Title, 30);
    ASSERT_NE(window, 0ul) << game->wait(1).err;
    ASSERT_TRUE(waitViewable(window, 10));
    int w, h;
    windowRootPosition(window, originX, originY, w, h);
    // The engine takes the first motion in the window as its starting point
    // and reports none for it: two moves, so that the game knows where the
    // pointer is.
    pointAt(500, 380);
    pointAt(512, 384);
    ASSERT_TRUE(waitFor([&] { return game->result.out.find("Random seed") != std::string::npos; }, 30));
    // The first frame is on screen once the window shows anything.
    ASSERT_TRUE(waitFor(
        [&] {
          Capture c = captureWindow(window);
          for (uint32_t p : c.pixels)
            if (p != 0) return true;
          return false;
        },
        30));
    fakeButton(1, true);
    fakeButton(1, false);
    if (!waitForTanks) return;
    ASSERT_TRUE(waitFor(
        [&] {
          const Capture c = captureWindow(window);
          return !blobs(c, isBlueTank).empty() && !blobs(c, isRedTank).empty();
        },
        60))
        << "no tanks of both sides on the field";
  }

  // Captures the window until the capture passes, or the time is up.
  bool captureUntil(const std::function<bool(const Capture&)>& done, double seconds, Capture& last) {
    return waitFor(
        [&] {
          last = captureWindow(window);
          return done(last);
        },
        seconds);
  }

  // Moves the pointer to a window pixel.
  void pointAt(double x, double y) { fakeMotion(originX + (int)std::lround(x), originY + (int)std::lround(y)); }
  void click(unsigned button) {
    fakeButton(button, true);
    fakeButton(button, false);
  }

  // Keeps reading the game's output (it logs every contact, and a full pipe
  // would stall it) until done() holds or the time is up.
  bool waitFor(const std::function<bool()>& done, double seconds) {
    const double deadline = now() + seconds;
    while (true) {
      game->drain(0.02);
      if (done()) return true;
      if (now() >= deadline) return false;
    }
  }
  size_t lines(const std::string& prefix) {
    size_t n = 0;
    for (size_t at = game->result.out.find(prefix); at != std::string::npos;
         at = game->result.out.find(prefix, at + 1))
      ++n;
    return n;
  }

  std::unique_ptr<ChildProcess> game;
  unsigned long window = 0;
  int originX = 0, originY = 0;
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
  Capture field = captureWindow(window);
  keep(field, "hand-field");
  std::vector<Blob> blues = blobs(field, isBlueTank);
  std::vector<Blob> reds = blobs(field, isRedTank);
  ASSERT_FALSE(blues.empty()) << "no tank of side 0 on screen";
  ASSERT_FALSE(reds.empty()) << "no tank of side 1 on screen";
  const Blob tank = blues[0];
  const Tint plain = tintAround(field, tank.x, tank.y, 22);

  // The pointer over the tank marks it: the same blue, much darker.
  pointAt(tank.x, tank.y);
  Capture hovered;
  captureUntil(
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
  click(1);
  Capture selected;
  captureUntil([&](const Capture& c) { return nearest(blobs(c, isSelectedBlue), tank.x, tank.y, 40) != nullptr; }, 10,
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
  pointAt(goalX, goalY);
  click(3);
  ASSERT_TRUE(waitFor([&] { return lines("Moving to ") == 1; }, 5)) << game->result.out.substr(0, 2000);
  const double before = distance(startX, startY, goalX, goalY);
  Capture driven;
  captureUntil(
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
  pointAt(reds[0].x, reds[0].y);
  click(3);
  EXPECT_TRUE(waitFor([&] { return lines("Attack at ") == 1; }, 5)) << game->result.out.substr(0, 2000);
  EXPECT_EQ(lines("Moving to "), 1u);
}

// F12 in the running game: the frame goes to screenshots/ as a PNG of the
// window's size, and the game plays on.
TEST_F(PlayerHandTest, F12SavesTheWindowAsAPng) {
  startBattle(false);
  fakeKey(XK_F12, true);
  fakeKey(XK_F12, false);
  const std::string prefix = "Screenshot saved to ";
  ASSERT_TRUE(waitFor([&] { return game->result.out.find(prefix) != std::string::npos; }, 10))
      << game->result.err;
  const size_t at = game->result.out.find(prefix) + prefix.size();
  const std::string name = game->result.out.substr(at, game->result.out.find('\n', at) - at);
  EXPECT_EQ(name.rfind("screenshots/brastel-", 0), 0u) << name;
  const std::string path = runDir() + "/" + name;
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
  EXPECT_TRUE(game->running()) << "the game ended after the screenshot";
}
