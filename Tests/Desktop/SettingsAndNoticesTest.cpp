// The real game on a desktop of its own keeps what the player set: the
// window's size, full screen, the sound and its volume are there at the next
// start, and a damaged settings file starts the game with its defaults. What
// the game did is said on screen for a moment: the sound, the volume, a
// screenshot, and a mark where a right click sends the tanks.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/OwnXServer.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {


double sandShare(const Capture& c) {
  if (c.pixels.empty()) return 0;
  return (double)std::count_if(c.pixels.begin(), c.pixels.end(), isSand) / c.pixels.size();
}

// White pixels in a box of the capture.
int whiteIn(const Capture& c, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = std::max(0, top); y < std::min(bottom, c.height); ++y)
    for (int x = std::max(0, left); x < std::min(right, c.width); ++x) n += isWhite(c.at(x, y));
  return n;
}

// White pixels where the notice is said: a band across the top middle, 24
// high from 24 at the default size, between the counters' corner and its
// twin on the right, scaled and centred as the overlay is.
int noticePixels(const Capture& c) {
  const double scale = std::min(c.width / 1024.0, c.height / 768.0);
  const int top = (int)((c.height - 768 * scale) / 2 + 24 * scale) - 4;
  const int bottom = top + (int)(24 * scale) + 12;
  return whiteIn(c, c.width / 2 - (int)(280 * scale), top, c.width / 2 + (int)(280 * scale), bottom);
}


// The value of a setting in the file's text ("" when it has none).
std::string settingIn(const std::string& text, const std::string& name) {
  const std::string key = "\n" + name + " = ";
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return text.substr(start, text.find('\n', start) - start);
}

class Settings : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.start(true)) << "no X server with a window manager";
    config = makeTempDir();
    data = makeTempDir();
    path = config + "/brastel/settings.ini";
    environment = {"XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + data, "PULSE_SINK=" + gameSink()};
  }
  void TearDown() override {
    if (game.process) game.quit(20);
  }
  // Starts the game, waits for its battlefield and skips the intro.
  void startGame(const std::vector<std::string>& arguments = {"--seed", "7"}) {
    std::string problem;
    ASSERT_TRUE(game.start(arguments, environment, problem)) << problem;
    Capture first;
    ASSERT_TRUE(game.captureUntil([](const Capture& c) { return sandShare(c) > 0.05; }, 60, first));
    game.click(1);
  }
  // Waits until the settings file says the value.
  bool waitForSetting(const std::string& name, const std::string& value) {
    return game.waitFor([&] { return settingIn(readFile(path), name) == value; }, 30);
  }
  // A notice appears after the key, then goes after its moment.
  void expectNoticeFor(unsigned long keysym, const char* what) {
    SCOPED_TRACE(what);
    Capture c;
    ASSERT_TRUE(game.captureUntil([](const Capture& c) { return noticePixels(c) < 40; }, 30, c))
        << "the top is not clear before: " << noticePixels(c);
    game.press(keysym);
    ASSERT_TRUE(game.captureUntil([](const Capture& c) { return noticePixels(c) > 150; }, 20, c))
        << "no notice: " << noticePixels(c) << " white pixels at the top";
    pictures.push_back(c);
    EXPECT_TRUE(game.captureUntil([](const Capture& c) { return noticePixels(c) < 40; }, 20, c))
        << "the notice stays: " << noticePixels(c);
  }

  OwnXServer x;
  GameWindow game;
  std::string config, data, path;
  std::vector<std::string> environment;
  std::vector<Capture> pictures;
};

}  // namespace

// Resized, full screen, silenced and turned down in one run: all of it is
// there at the next start. Each change is said on screen.
TEST_F(Settings, WhatThePlayerSetIsThereAtTheNextStart) {
  REQUIRE_GAME_SINK();
  startGame();
  resizeWindow(game.window, 800, 600);
  Capture c;
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 800 && c.height == 600; }, 30, c));
  // Written once the size has stood a moment, not on every step of a drag.
  ASSERT_TRUE(waitForSetting("width", "800")) << readFile(path);
  EXPECT_EQ(settingIn(readFile(path), "height"), "600");

  game.pointAt(400, 300);
  expectNoticeFor(XK_m, "M: Sound off");
  EXPECT_TRUE(waitForSetting("on", "no")) << readFile(path);
  expectNoticeFor(XK_minus, "-: Volume 90 %");
  EXPECT_TRUE(waitForSetting("music_volume", "90")) << readFile(path);
  EXPECT_EQ(settingIn(readFile(path), "effects_volume"), "90");
  expectNoticeFor(XK_F12, "F12: Screenshot saved");

  game.press(XK_F11);
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 1280 && c.height == 1024; }, 30, c));
  EXPECT_TRUE(waitForSetting("fullscreen", "yes")) << readFile(path);
  const ProcessResult& first = game.quit(30);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  const std::string kept = readFile(path);
  EXPECT_EQ(settingIn(kept, "width"), "800") << kept;
  EXPECT_EQ(settingIn(kept, "height"), "600") << kept;

  // The next start: full screen, silent, turned down; F11 gives back the
  // window of 800 x 600, M the music.
  startGame();
  ASSERT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 1280 && c.height == 1024; }, 30, c))
      << c.width << " x " << c.height;
  const std::string monitor = gameSink() + ".monitor";
  EXPECT_LT(rms(recordSource(monitor, 1.0)), 0.001) << "the sound was off";
  game.press(XK_F11);
  EXPECT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 800 && c.height == 600; }, 30, c))
      << c.width << " x " << c.height;
  game.pointAt(400, 300);
  game.press(XK_m);
  EXPECT_TRUE(game.waitFor([&] { return rms(recordSource(monitor, 0.5)) > 0.005; }, 30)) << "no music after M";
  EXPECT_TRUE(waitForSetting("on", "yes")) << readFile(path);
  const ProcessResult& second = game.quit(30);
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  // The run's changes were written; the window's size stays.
  EXPECT_EQ(settingIn(readFile(path), "fullscreen"), "no");
  EXPECT_EQ(settingIn(readFile(path), "width"), "800");
  EXPECT_EQ(settingIn(readFile(path), "music_volume"), "90");

  const char* dir = getenv("BRASTEL_NOTICE_PICTURES");
  for (size_t i = 0; dir && i < pictures.size(); ++i)
    savePpm(pictures[i], std::string(dir) + "/notice-" + std::to_string(i) + ".ppm");
}

// A damaged file: each bad line is warned about with its number, that
// setting takes its default, the others are kept, and the game plays and
// ends on Escape with status 0.
TEST_F(Settings, ADamagedFileStartsWithTheDefaultsAndSaysWhichLines) {
  {
    ASSERT_EQ(system(("mkdir -p '" + config + "/brastel'").c_str()), 0);
    std::ofstream file(path, std::ios::binary);
    file << "[window]\nwidth = 900\nheight = tall\n\x01\x02\xff garbage\n[sound]\nloudness = 11\n";
  }
  startGame();
  Capture c;
  EXPECT_TRUE(game.captureUntil([](const Capture& c) { return c.width == 900 && c.height == 768; }, 30, c))
      << c.width << " x " << c.height;
  const ProcessResult& r = game.quit(30);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  for (const char* line : {" line 3: ", " line 4: ", " line 6: "})
    EXPECT_NE(r.err.find(path + line), std::string::npos) << line << " in " << r.err;
  EXPECT_EQ(r.err.find(" line 2: "), std::string::npos) << r.err;
  // Nothing changed in the game: the file is as it was.
  EXPECT_NE(readFile(path).find("garbage"), std::string::npos);
}

// A right click with a tank selected: a mark where the tanks drive, for a
// moment.
TEST_F(Settings, ARightClickIsMarkedWhereTheTanksGo) {
  startGame();
  Capture c;
  // A tank well inside the window: the pointer near an edge scrolls the
  // camera, paused or not, and the tank would slide from under it before a
  // busy game reads the click.
  Blob tank;
  const auto inside = [&tank](const Capture& c) {
    const int MARGIN = 80;
    for (const Blob& b : blobs(c, isBlueTank, 12))
      if (b.x > MARGIN && b.y > MARGIN && b.x < c.width - MARGIN && b.y < c.height - MARGIN) {
        tank = b;
        return true;
      }
    return false;
  };
  ASSERT_TRUE(game.captureUntil(inside, 90, c)) << "no blue tank away from the edges";
  // Paused, so that the tank stays where the picture shows it: the "Paused"
  // label (white, 44 high from 90, in the middle) says the pause has come,
  // however busy the machine.
  const auto pausedLabel = [](const Capture& c) {
    const double scale = std::min(c.width / 1024.0, c.height / 768.0);
    const int top = (int)((c.height - 768 * scale) / 2 + 90 * scale) - 8;
    return whiteIn(c, c.width / 2 - (int)(160 * scale), top, c.width / 2 + (int)(160 * scale),
                   top + (int)(44 * scale) + 16);
  };
  const int labelBefore = pausedLabel(c);
  game.press(XK_p);
  ASSERT_TRUE(game.captureUntil([&](const Capture& c) { return pausedLabel(c) > labelBefore + 150; }, 30, c))
      << "the pause was not seen";
  ASSERT_TRUE(game.captureUntil(inside, 30, c)) << "no blue tank away from the edges";
  game.pointAt(tank.x, tank.y);
  game.click(1);
  ASSERT_TRUE(game.captureUntil(
      [&](const Capture& c) {
        for (const Blob& b : blobs(c, isSelectedBlue, 12))
          if (std::hypot(b.x - tank.x, b.y - tank.y) < 40) return true;
        return false;
      },
      20, c))
      << "the tank was not selected";
  // Open ground away from the tank and the corners.
  const int gx = tank.x < 512 ? 700 : 300, gy = 400;
  const int before = whiteIn(c, gx - 25, gy - 25, gx + 25, gy + 25);
  game.pointAt(gx, gy);
  game.click(3);
  EXPECT_TRUE(game.captureUntil([&](const Capture& c) { return whiteIn(c, gx - 25, gy - 25, gx + 25, gy + 25) > before + 30; },
                                20, c))
      << "no mark at " << gx << ", " << gy;
  const char* dir = getenv("BRASTEL_NOTICE_PICTURES");
  if (dir) savePpm(c, std::string(dir) + "/mark.ppm");
  EXPECT_TRUE(game.captureUntil([&](const Capture& c) { return whiteIn(c, gx - 25, gy - 25, gx + 25, gy + 25) <= before + 10; },
                                20, c))
      << "the mark stays";
}
