// The game on a desktop of its own (an X server and a window manager for
// each test): resized and full screen the battlefield keeps its proportions,
// the counters stay and a click still selects the tank under it; Home finds
// the battlefield again; Enter on the end screen starts a new war; M
// silences the game and brings its music back; minimised, the war waits
// with next to no CPU, and a time demo leaves the time away out of its
// rate; the pointer that left the window scrolls nothing.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/OwnXServer.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

// The lit sand: yellow-brown, red over green over blue.

// White pixels of the counters' corner (the top left, 210 x 100 at the
// default size, scaled with the window's height).
int counterPixels(const Capture& c) {
  const double scale = std::min(c.width / 1024.0, c.height / 768.0);
  int n = 0;
  for (int y = 0; y < (int)(100 * scale) && y < c.height; ++y)
    for (int x = 0; x < (int)(210 * scale) && x < c.width; ++x) n += isWhite(c.at(x, y));
  return n;
}

// White pixels where the "Paused" label is drawn: a band across the window
// above the middle, 44 high from 90 at the default size, scaled and centred
// as the overlay is.
int pausedLabelPixels(const Capture& c) {
  const double scale = std::min(c.width / 1024.0, c.height / 768.0);
  const int top = (int)((c.height - 768 * scale) / 2 + 90 * scale) - 8;
  const int bottom = top + (int)(44 * scale) + 16;
  const int left = c.width / 2 - (int)(160 * scale), right = c.width / 2 + (int)(160 * scale);
  int n = 0;
  for (int y = std::max(0, top); y < bottom && y < c.height; ++y)
    for (int x = std::max(0, left); x < right && x < c.width; ++x) n += isWhite(c.at(x, y));
  return n;
}

// The share of the window's pixels that are sand.
double sandShare(const Capture& c) {
  if (c.pixels.empty()) return 0;
  return (double)std::count_if(c.pixels.begin(), c.pixels.end(), isSand) / c.pixels.size();
}

// How wide the sand is across the middle rows, against the window's height.
// The camera looks straight down from 150 with a vertical field of view of a
// quarter turn: 300 units (the map's width) fill the window's height, so a
// picture in proportion shows the sand as wide as the window is high
// (unless the window is narrower than that).
double sandWidthByHeight(const Capture& c) {
  int best = 0;
  for (int y = c.height / 2 - 20; y <= c.height / 2 + 20; y += 5) {
    int first = -1, last = -1;
    for (int x = 0; x < c.width; ++x)
      if (isSand(c.at(x, y))) {
        if (first < 0) first = x;
        last = x;
      }
    if (first >= 0) best = std::max(best, last - first + 1);
  }
  return (double)best / c.height;
}

// The white pixels of the counters' corner, to see them change.
std::vector<bool> counters(const Capture& c) {
  std::vector<bool> white;
  for (int y = 0; y < 100 && y < c.height; ++y)
    for (int x = 0; x < 210 && x < c.width; ++x) white.push_back(isWhite(c.at(x, y)));
  return white;
}

// The rightmost sand pixel across the middle rows, -1 when there is none.
int sandRightEdge(const Capture& c) {
  int right = -1;
  for (int y = c.height / 2 - 20; y <= c.height / 2 + 20; y += 5)
    for (int x = c.width - 1; x > right; --x)
      if (isSand(c.at(x, y))) {
        right = x;
        break;
      }
  return right;
}

// The CPU time each thread of a process has used so far, in seconds, with
// the thread's name, by thread id. A thread that ends meanwhile is left out.
struct ThreadTime {
  std::string name;
  double seconds = 0;
};
std::map<int, ThreadTime> threadTimes(int pid) {
  std::map<int, ThreadTime> threads;
  std::error_code failure;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", failure)) {
    std::ifstream file(task.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the thread's name (in parentheses, which may hold spaces).
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size()) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    threads[std::atoi(task.path().filename().c_str())] =
        ThreadTime{stat.substr(open + 1, close - open - 1), (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK)};
  }
  return threads;
}

// What the game's frames cost: its main thread, where the war is stepped and
// drawn, and the software renderer's threads. The sound output's thread goes
// on playing the music meanwhile, at what the sound server asks of it.
double frameCpu(int pid, const std::map<int, ThreadTime>& threads) {
  double seconds = 0;
  for (const auto& [tid, thread] : threads)
    if (tid == pid || thread.name.rfind("llvmpipe", 0) == 0) seconds += thread.seconds;
  return seconds;
}

// Each thread's CPU time between two readings, for a failure's message.
std::string threadReport(const std::map<int, ThreadTime>& before, const std::map<int, ThreadTime>& after) {
  std::ostringstream out;
  for (const auto& [tid, thread] : after) {
    const auto was = before.find(tid);
    out << "  " << tid << " " << thread.name << ": " << thread.seconds - (was == before.end() ? 0 : was->second.seconds)
        << " s\n";
  }
  return out.str();
}


// Whether the X server shows the game's window.
bool viewable(Display* display, const GameWindow& game) {
  XWindowAttributes a;
  return XGetWindowAttributes(display, game.window, &a) && a.map_state == IsViewable;
}
// Minimises the game's window as the window manager's button does; true
// once the X server no longer shows it.
bool minimise(Display* display, GameWindow& game) {
  XIconifyWindow(display, game.window, DefaultScreen(display));
  XFlush(display);
  return game.waitFor([&] { return !viewable(display, game); }, 20);
}
// Brings the minimised window back; true once it is shown again, or once the
// game has ended (a time demo can end as soon as it plays on).
bool restore(Display* display, GameWindow& game) {
  XMapRaised(display, game.window);
  XFlush(display);
  return game.waitFor([&] { return viewable(display, game) || !game.process->running(); }, 20);
}

class Desktop : public testing::Test {
 protected:
  // A seeded war on a desktop of the test's own, the intro skipped, from above.
  void startWar(const std::vector<std::string>& environment, int seed) {
    ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
    std::string problem;
    ASSERT_TRUE(game.start({"--seed", std::to_string(seed)}, environment, problem)) << problem;
    ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") > 0; }, 30));
    Capture first;
    ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.05; }, 60, first));
    game.click(1);
  }
  void TearDown() override {
    if (game.process) game.quit(20);
  }

  OwnXServer x;
  GameWindow game;
};

}  // namespace

TEST_F(Desktop, ResizedAndFullscreenTheBattlefieldKeepsItsProportions) {
  startWar({"PULSE_SINK=" + gameSink()}, 7);
  Capture c;
  ASSERT_TRUE(game.captureUntil(
      [](const Capture& c) { return !blobs(c, isBlueTank).empty() && !blobs(c, isRedTank).empty(); }, 90, c))
      << "no tanks of both sides";

  struct Size {
    const char* what;
    int width, height;  // 0: full screen (F11)
  };
  const Size sizes[] = {{"1180 x 600", 1180, 600}, {"800 x 800", 800, 800}, {"700 x 525", 700, 525},
                        {"full screen", 0, 0}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.what);
    const int width = s.width ? s.width : 1280, height = s.height ? s.height : 1024;
    if (s.width)
      resizeWindow(game.window, s.width, s.height);
    else
      game.press(XK_F11);
    // The window has its new size once the picture is of it, with the counters.
    ASSERT_TRUE(game.captureUntil(
        [&](const Capture& c) { return c.width == width && c.height == height && counterPixels(c) > 100; }, 30, c))
        << "the window is " << c.width << " x " << c.height << " with " << counterPixels(c) << " counter pixels";
    // Over the middle of the battlefield, the pointer away from the edges.
    game.pointAt(width / 2, height / 2);
    game.press(XK_Home);
    ASSERT_TRUE(game.captureUntil(
        [&](const Capture& c) {
          const double r = sandWidthByHeight(c);
          return r > 0.9 * std::min(1.0, (double)width / height) && r < 1.1;
        },
        20, c))
        << "sand " << sandWidthByHeight(c) << " times as wide as the window is high";
    // A click on a tank selects it, wherever it is drawn at this size. The
    // war is paused meanwhile, so that the tank is still where the picture
    // showed it when the click comes (a slow frame at this size would let it
    // drive away); orders are taken during a pause. The pause is seen by its
    // label, since on a busy machine two pictures alike may only mean that
    // no frame came between them; after it the picture stands still.
    const int labelBefore = pausedLabelPixels(c);
    game.press(XK_p);
    ASSERT_TRUE(game.captureUntil([&](const Capture& p) { return pausedLabelPixels(p) > labelBefore + 150; }, 30, c))
        << "no \"Paused\" label: " << pausedLabelPixels(c) << " white pixels where it goes, " << labelBefore
        << " before";
    Capture still;
    ASSERT_TRUE(game.captureUntil(
        [&](const Capture& p) {
          const bool same = !c.pixels.empty() && p.pixels == c.pixels;
          c = p;
          return same;
        },
        20, still))
        << "the paused picture never came to rest";
    std::vector<Blob> tanks = blobs(c, isBlueTank, 12);
    ASSERT_FALSE(tanks.empty()) << "no blue tank in the window";
    const Blob tank = tanks[0];
    game.pointAt(tank.x, tank.y);
    game.click(1);
    Capture selected;
    EXPECT_TRUE(game.captureUntil(
        [&](const Capture& c) {
          for (const Blob& b : blobs(c, isSelectedBlue, 12))
            if (std::hypot(b.x - tank.x, b.y - tank.y) < 40) return true;
          return false;
        },
        20, selected))
        << "the click at " << tank.x << ", " << tank.y << " selected nothing";

    // Dropped again on open ground, and the war goes on, for the next size.
    game.pointAt(4, height - 4);
    game.click(1);
    game.press(XK_p);
  }
  // F11 again: back to the window it was.
  game.press(XK_F11);
  EXPECT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 700 && c.height == 525; }, 30, c))
      << c.width << " x " << c.height;
}

TEST_F(Desktop, HomeFindsTheBattlefieldAgain) {
  startWar({"PULSE_SINK=" + gameSink()}, 7);
  Capture c;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.5; }, 30, c));
  // Off the map to the left: black but for the counters.
  fakeKey(XK_Left, true);
  const bool lost = game.captureUntil([](const Capture& c) { return sandShare(c) < 0.01; }, 30, c);
  fakeKey(XK_Left, false);
  ASSERT_TRUE(lost) << "still " << sandShare(c) << " sand";
  game.press(XK_Home);
  EXPECT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.5; }, 20, c))
      << "only " << sandShare(c) << " sand after Home";
}

// Seed 1's war ends 34.5 seconds into the battle.
TEST_F(Desktop, EnterOnTheEndScreenStartsANewWar) {
  startWar({"PULSE_SINK=" + gameSink()}, 1);
  // The counters of a war that has just begun: no tank destroyed or deserted.
  Capture start;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return counterPixels(c) > 100; }, 20, start));
  // The pixels of the counters below the time that one capture shows
  // white and the other not. A letter's edge, nearly white, passes for white
  // over the sand and not over the black beyond the battlefield's edge,
  // which crosses the corner: a pixel nearly white in both is the same
  // letter's edge, not another letter.
  auto countersDiffer = [](const Capture& a, const Capture& b) {
    auto nearlyWhite = [](uint32_t p) { return red(p) > 200 && green(p) > 200 && blue(p) > 200; };
    int n = 0;
    for (int y = 40; y < 100; ++y)
      for (int x = 0; x < 210; ++x) {
        const uint32_t p = a.at(x, y), q = b.at(x, y);
        n += isWhite(p) != isWhite(q) && !(nearlyWhite(p) && nearlyWhite(q));
      }
    return n;
  };
  // "Game over!" in big letters over the middle of the window.
  auto gameOver = [](const Capture& c) {
    int n = 0;
    for (int y = 160; y < 215; ++y)
      for (int x = 380; x < 644; ++x) n += isWhite(c.at(x, y));
    return n > 400;
  };
  Capture over;
  ASSERT_TRUE(game.captureUntil(gameOver, 300, over)) << "no end screen";
  EXPECT_GT(countersDiffer(over, start), 0);
  game.press(XK_Return);
  ASSERT_TRUE(game.waitFor([&] { return game.lines("Random seed") == 2; }, 20)) << "no new seed logged";
  Capture fresh;
  ASSERT_TRUE(game.captureUntil([&](const Capture& c) { return !gameOver(c) && counterPixels(c) > 100; }, 20, fresh));
  const int differing = countersDiffer(fresh, start);
  EXPECT_EQ(differing, 0) << "the counters are not back at zero";
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (differing != 0 && dir != nullptr && *dir != 0) {
    savePpm(start, std::string(dir) + "/new-war-start.ppm");
    savePpm(fresh, std::string(dir) + "/new-war-fresh.ppm");
  }
  // The new war's first pair comes three seconds in.
  EXPECT_TRUE(game.captureUntil(
      [](const Capture& c) { return !blobs(c, isBlueTank).empty() && !blobs(c, isRedTank).empty(); }, 60, fresh))
      << "no tanks in the new war";
}

TEST_F(Desktop, MSilencesTheGameAndBringsTheMusicBack) {
  REQUIRE_GAME_SINK();
  startWar({"PULSE_SINK=" + gameSink()}, 7);
  const std::string monitor = gameSink() + ".monitor";
  auto heard = [&] { return rms(recordSource(monitor, 0.5)) > 0.01; };
  auto silent = [&] { return rms(recordSource(monitor, 0.5)) < 0.001; };
  ASSERT_TRUE(game.waitFor(heard, 20)) << "the music is not heard";
  game.press(XK_m);
  EXPECT_TRUE(game.waitFor(silent, 20)) << "M did not silence the game";
  game.press(XK_m);
  EXPECT_TRUE(game.waitFor(heard, 20)) << "M again did not bring the music back";
}

// Minimised for ten seconds, the war stands still and the game sleeps;
// restored, the war goes on, and a war paused before stays paused. The war's
// clock is read from the demo it records: its ticks leave the time away out.
TEST_F(Desktop, MinimisedTheWarWaitsWithNextToNoCpu) {
  ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
  const std::string folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  const std::string demo = std::string(folder) + "/away.demo";
  const double started = now();
  std::string problem;
  ASSERT_TRUE(game.start({"--seed", "7", "--record", demo}, {"PULSE_SINK=" + gameSink()}, problem)) << problem;
  Capture c;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.05; }, 60, c));
  game.click(1);
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return counterPixels(c) > 100; }, 30, c));

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(minimise(display, game)) << "the window was never minimised";
  // The game hears of it after the X server: on a busy machine the frames it
  // was drawing meanwhile take their CPU first. Measured once a second of it
  // has passed quietly.
  const int pid = game.process->pid;
  const auto quietSecond = [&] {
    const double from = now(), cpuFrom = frameCpu(pid, threadTimes(pid));
    game.waitFor([&] { return now() >= from + 1; }, 2);
    return frameCpu(pid, threadTimes(pid)) - cpuFrom < 0.05 * (now() - from);
  };
  ASSERT_TRUE(game.waitFor(quietSecond, 30)) << "the minimised game never quietened";
  const double away = now();
  const std::map<int, ThreadTime> threadsBefore = threadTimes(pid);
  game.waitFor([&] { return now() >= away + 10; }, 20);
  const std::map<int, ThreadTime> threadsAfter = threadTimes(pid);
  const double cpu = frameCpu(pid, threadsAfter) - frameCpu(pid, threadsBefore), seconds = now() - away;
  ASSERT_TRUE(restore(display, game)) << "the window was never restored";
  std::printf("minimised for %.1f s: %.3f s of CPU (%.1f %% of a core)\n", seconds, cpu, 100 * cpu / seconds);
  EXPECT_LT(cpu, 0.05 * seconds) << cpu << " s of CPU in " << seconds << " s minimised; by thread:\n"
                                 << threadReport(threadsBefore, threadsAfter) << "the game said:\n"
                                 << game.process->result.out << game.process->result.err;

  // The war goes on: its clock counts again.
  Capture before;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return counterPixels(c) > 100; }, 30, before));
  EXPECT_TRUE(game.captureUntil([&](const Capture& c) { return counters(c) != counters(before); }, 30, c))
      << "the war's clock stands still after the window came back";

  // Paused before, paused after.
  game.pointAt(512, 384);
  game.click(1);  // the window manager gives the restored window the keyboard
  const int labelBefore = pausedLabelPixels(c);
  game.press(XK_p);
  ASSERT_TRUE(game.captureUntil([&](const Capture& p) { return pausedLabelPixels(p) > labelBefore + 150; }, 30, c))
      << "no \"Paused\" label";
  ASSERT_TRUE(minimise(display, game));
  ASSERT_TRUE(restore(display, game));
  EXPECT_TRUE(game.captureUntil([&](const Capture& p) { return pausedLabelPixels(p) > labelBefore + 150; }, 30, c))
      << "the war is no longer paused";
  XCloseDisplay(display);

  // No tick was taken while the window was away: the war is shorter than
  // the time the game ran, less the ten seconds (and a second's leeway).
  const ProcessResult& r = game.quit(60);
  const double ran = now() - started;
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const size_t at = r.out.find("recorded ");
  ASSERT_NE(at, std::string::npos) << r.out.substr(0, 2000);
  const long long ticks = std::atoll(r.out.c_str() + at + 9);
  EXPECT_GT(ticks, 0);
  EXPECT_LT(ticks, (long long)((ran - 10 + 1) * 60)) << ticks << " ticks in " << ran << " s";
  unlink(demo.c_str());
  rmdir(folder.c_str());
}

// A time demo minimised for ten seconds waits and then plays on; the rate
// it reports is of the frames it drew in the time it drew them, the time
// away left out.
TEST_F(Desktop, AMinimisedTimeDemoLeavesTheTimeAwayOutOfItsRate) {
  ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
  const std::string folder = makeTempDir();
  ASSERT_FALSE(folder.empty());
  const std::string demo = std::string(folder) + "/war.demo";
  const std::vector<std::string> environment = {"PULSE_SINK=" + gameSink()};
  std::string problem;
  // A war of twenty seconds or more, to time.
  ASSERT_TRUE(game.start({"--seed", "7", "--record", demo}, environment, problem)) << problem;
  const double recording = now();
  game.waitFor([&] { return now() >= recording + 20; }, 40);
  const ProcessResult& recorded = game.quit(60);
  ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;

  const double started = now();
  ASSERT_TRUE(game.start({"--timedemo", demo}, environment, problem)) << problem;
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(minimise(display, game)) << "the window was never minimised";
  const double away = now();
  game.waitFor([&] { return now() >= away + 10; }, 20);
  const double awaySeconds = now() - away;
  ASSERT_TRUE(restore(display, game)) << "the window was never restored";
  XCloseDisplay(display);
  game.waitFor([&] { return !game.process->running(); }, 300);
  const ProcessResult& timed = game.quit(10);
  const double ran = now() - started;
  ASSERT_EQ(timed.exitStatus, 0) << timed.err;
  const size_t rate = timed.out.rfind(" frames per second");
  ASSERT_NE(rate, std::string::npos) << timed.out.substr(timed.out.size() > 2000 ? timed.out.size() - 2000 : 0);
  const size_t line = timed.out.rfind('\n', rate);
  long long frames = 0;
  double seconds = 0;
  ASSERT_EQ(std::sscanf(timed.out.c_str() + (line == std::string::npos ? 0 : line + 1), "%lld frames, %lf seconds",
                        &frames, &seconds),
            2);
  EXPECT_GT(frames, 0);
  // The game ran `ran` seconds, start-up and all; its rate counts at most
  // that less the time away (a second of which may pass before it hears).
  EXPECT_LT(seconds, ran - (awaySeconds - 1)) << seconds << " s reported of " << ran << " s run, " << awaySeconds
                                              << " s of them minimised";
  unlink(demo.c_str());
  rmdir(folder.c_str());
}

// The pointer moved slowly out through the right edge: once it is out, the
// camera stays where it was, while the war's clock goes on.
TEST_F(Desktop, ThePointerLeavingTheWindowScrollsNothing) {
  startWar({"PULSE_SINK=" + gameSink()}, 7);
  Capture c;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.5; }, 30, c));
  int wx, wy, width, height;
  windowRootPosition(game.window, wx, wy, width, height);
  // A pixel at a time, as a slow hand would, out past the edge.
  for (int x = width - 6; x <= width + 6; ++x) {
    game.pointAt(x, height / 2);
    const double next = now() + 0.03;
    game.waitFor([&] { return now() >= next; }, 1);
  }
  // Two seconds of the war's clock, the first once the game has seen the
  // pointer go (a frame drawn after it), then the camera is looked at twice
  // a second of the war's time apart.
  auto clockCounts = [&](Capture& last) {
    Capture first;
    if (!game.captureUntil([](const Capture& c) { return counterPixels(c) > 100; }, 30, first)) return false;
    return game.captureUntil([&](const Capture& c) { return counters(c) != counters(first); }, 30, last);
  };
  Capture a, b;
  ASSERT_TRUE(clockCounts(a));
  ASSERT_TRUE(clockCounts(a));
  const int right = sandRightEdge(a);
  EXPECT_GT(right, width / 2) << "the camera scrolled far while the pointer was still inside";
  ASSERT_TRUE(clockCounts(b));
  ASSERT_TRUE(clockCounts(b));
  EXPECT_NEAR(sandRightEdge(b), right, 3) << "the camera moved with the pointer outside";
}
