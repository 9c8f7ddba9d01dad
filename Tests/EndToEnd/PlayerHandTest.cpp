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

#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {
const char* Title = "Brastel!Brastel!";


// The tints of the tank drawing: each side's colour, darker under the
// pointer, violet or pink when selected.
bool isBlueTank(uint32_t p) { return blue(p) > red(p) + 40 && blue(p) > green(p) + 40; }
bool isRedTank(uint32_t p) { return red(p) > green(p) + 60 && red(p) > blue(p) + 60 && green(p) < 60; }
bool isSelectedBlue(uint32_t p) { return blue(p) > 120 && red(p) > 80 && red(p) > green(p) + 50 && blue(p) > green(p) + 80; }

struct Blob {
  int pixels = 0;
  double x = 0, y = 0;  // centroid
};

// The connected patches of pixels that pass the test (4-neighbours), larger
// than minPixels, largest first. The counters' corner is left out.
std::vector<Blob> blobs(const Capture& c, bool (*test)(uint32_t), int minPixels = 30) {
  std::vector<int> seen((size_t)c.width * c.height, 0);
  std::vector<Blob> out;
  std::vector<int> stack;
  for (int y0 = 0; y0 < c.height; ++y0)
    for (int x0 = 0; x0 < c.width; ++x0) {
      const size_t start = (size_t)y0 * c.width + x0;
      if (seen[start] || !test(c.pixels[start]) || (x0 < 260 && y0 < 110)) continue;
      Blob b;
      stack.assign(1, (int)start);
      seen[start] = 1;
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % c.width, y = i / c.width;
        ++b.pixels;
        b.x += x;
        b.y += y;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= c.width || n[1] >= c.height) continue;
          const size_t j = (size_t)n[1] * c.width + n[0];
          if (!seen[j] && test(c.pixels[j])) {
            seen[j] = 1;
            stack.push_back((int)j);
          }
        }
      }
      if (b.pixels < minPixels) continue;
      b.x /= b.pixels;
      b.y /= b.pixels;
      out.push_back(b);
    }
  std::sort(out.begin(), out.end(), [](const Blob& a, const Blob& b) { return a.pixels > b.pixels; });
  return out;
}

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
  // the window and waits until the first pairs of tanks are on the field.
  void startBattle(double battleSeconds) {
    dataFolder = makeTempDir();
    game.reset(new ChildProcess({runDir() + "/brastel"}, runDir(),
                                {"PULSE_SINK=" + gameSink(), "BRASTEL_SEED=20261215", "XDG_DATA_HOME=" + dataFolder}));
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
    const double skipped = now();
    waitFor([] { return false; }, battleSeconds - (now() - skipped));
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
  std::string dataFolder;  // the player's data folder (XDG_DATA_HOME) of this run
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
  startBattle(5.0);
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
  waitFor([] { return false; }, 0.4);
  Capture hovered = captureWindow(window);
  keep(hovered, "hand-hovered");
  const Tint marked = tintAround(hovered, tank.x, tank.y, 30);
  ASSERT_GT(marked.pixels, 50) << "the tank left the pointer";
  EXPECT_LT(marked.b, plain.b * 0.6) << "plain blue " << plain.b << ", under the pointer " << marked.b;
  EXPECT_GT(marked.b, marked.r + 15);

  // A left click selects it: violet.
  click(1);
  waitFor([] { return false; }, 0.4);
  Capture selected = captureWindow(window);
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
  waitFor([] { return false; }, 0.1);
  click(3);
  ASSERT_TRUE(waitFor([&] { return lines("Moving to ") == 1; }, 5)) << game->result.out.substr(0, 2000);
  waitFor([] { return false; }, 4.0);
  Capture driven = captureWindow(window);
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
  waitFor([] { return false; }, 0.1);
  click(3);
  EXPECT_TRUE(waitFor([&] { return lines("Attack at ") == 1; }, 5)) << game->result.out.substr(0, 2000);
  EXPECT_EQ(lines("Moving to "), 1u);
}

// F12 in the running game: the frame goes to the player's screenshots folder
// as a PNG of the window's size, the log gives its full path, and the game
// plays on.
TEST_F(PlayerHandTest, F12SavesTheWindowAsAPng) {
  startBattle(1.0);
  fakeKey(XK_F12, true);
  fakeKey(XK_F12, false);
  const std::string prefix = "Screenshot saved to ";
  ASSERT_TRUE(waitFor([&] { return game->result.out.find(prefix) != std::string::npos; }, 10))
      << game->result.err;
  const size_t at = game->result.out.find(prefix) + prefix.size();
  const std::string name = game->result.out.substr(at, game->result.out.find('\n', at) - at);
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
  EXPECT_TRUE(game->running()) << "the game ended after the screenshot";
}
