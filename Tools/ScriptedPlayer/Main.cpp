// A scripted player: the real game in a virtual X server of its own with a
// window manager, played only through what a player has, the picture in the
// window and the pointer, buttons and keys (XTEST). It looks for the tanks
// by their colours (blue, red, a deserter's white, the yellow ring of a tank
// near desertion) and plays one war in one way:
//
//   alone      no orders: the war left to itself
//   apart      every 4 s, a double click on a blue tank and a right click
//              near the left edge, then the same for red towards the right
//              edge: the sides kept apart
//   deserters  every 3 s, when a deserter shows, a double click on a blue
//              tank and a right click on the deserter, then the same for red
//   pull       every 2 s, each tank with a ring is clicked and sent to the
//              corner of the field farthest from every tank: the tanks near
//              desertion pulled out of the fight
//
// It prints one line: the seed, the way, and the war's length as the game
// recorded it in wars.tsv, or "more than N" when it had not ended after the
// limit (taken from the ticks of the run's demo). Run from the build folder,
// with Xvfb and openbox installed:
//
//   Tools/ScriptedPlayer/ScriptedPlayer --seed 1 --way pull [--limit 240]
//
// scripts/war-lengths.sh plays seeds 1 to 5 every way and prints the table
// of docs/war-lengths.md.
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Support/OwnXServer.h"
#include "Support/Pixels.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

// The ring the game draws around a tank one or two hits from deserting.
bool isRing(uint32_t p) { return red(p) > 170 && green(p) > 130 && blue(p) < 80 && red(p) >= green(p); }
// A deserter's white hull, lit and shaded: grey, in a patch larger than a
// stone's.
bool isDeserter(uint32_t p) {
  return std::abs(red(p) - green(p)) < 10 && std::abs(green(p) - blue(p)) < 10 && red(p) > 80;
}

// Where the window shows the field after the intro (looking straight down
// from 150 over the middle): a world point (x, z) at window pixel
// (512 + 2.56 x, 384 - 2.56 z), the edges x, z = -100 and 100 at 256 to 768
// and 640 to 128.
const double PIXELS_PER_UNIT = 384.0 / 150.0;
double pixelX(double x) { return 512 + PIXELS_PER_UNIT * x; }
double pixelY(double z) { return 384 - PIXELS_PER_UNIT * z; }

std::vector<Blob> found(const Capture& c, bool (*test)(uint32_t), int minPixels) {
  std::vector<Blob> all = blobs(c, test, minPixels);
  // The notices and the counters stand at the top.
  all.erase(std::remove_if(all.begin(), all.end(), [](const Blob& b) { return b.y < 70; }), all.end());
  return all;
}

struct Player {
  GameWindow game;
  // A little time for the game to take the input before the next.
  void settle(double seconds = 0.05) {
    game.waitFor([] { return false; }, seconds);
  }
  void leftClick(double x, double y) {
    game.pointAt(x, y);
    settle();
    game.click(1);
    settle();
  }
  void doubleClick(double x, double y) {
    game.pointAt(x, y);
    settle();
    game.click(1);
    game.click(1);
    settle();
  }
  void rightClick(double x, double y) {
    game.pointAt(x, y);
    settle();
    game.click(3);
    settle();
  }
  // Rests the pointer in the middle, where it scrolls nothing.
  void rest() { game.pointAt(512, 384); }
};

// Sends the side of the tank at (x, y) to the ground point (px, py).
void sendSide(Player& p, const Blob& tank, double px, double py) {
  p.doubleClick(tank.x, tank.y);
  p.rightClick(px, py);
}

void playApart(Player& p, const Capture& c) {
  const std::vector<Blob> blue = found(c, isBlueTank, 40), red = found(c, isRedTank, 40);
  // The edges, a little inside, at the height of the side's tanks.
  if (!blue.empty()) sendSide(p, blue[0], pixelX(-95), std::min(600.0, std::max(170.0, blue[0].y)));
  if (!red.empty()) sendSide(p, red[0], pixelX(95), std::min(600.0, std::max(170.0, red[0].y)));
  p.rest();
}

void playDeserters(Player& p, const Capture& c) {
  const std::vector<Blob> white = found(c, isDeserter, 150);
  if (white.empty()) return;
  const std::vector<Blob> blue = found(c, isBlueTank, 40), red = found(c, isRedTank, 40);
  if (!blue.empty()) sendSide(p, blue[0], white[0].x, white[0].y);
  if (!red.empty()) sendSide(p, red[0], white[0].x, white[0].y);
  p.rest();
}

void playPull(Player& p, const Capture& c) {
  const std::vector<Blob> rings = found(c, isRing, 40);
  if (rings.empty()) return;
  std::vector<Blob> tanks = found(c, isBlueTank, 40), red = found(c, isRedTank, 40);
  tanks.insert(tanks.end(), red.begin(), red.end());
  for (const Blob& ring : rings) {
    // The corner of the field farthest from every tank; the top edge, where
    // the deserters gather, is left out.
    const double corners[3][2] = {{pixelX(-95), pixelY(-95)}, {pixelX(95), pixelY(-95)}, {pixelX(0), pixelY(-95)}};
    double best = -1, bx = corners[0][0], by = corners[0][1];
    for (const auto& corner : corners) {
      double nearest = 1e9;
      for (const Blob& t : tanks) nearest = std::min(nearest, std::hypot(t.x - corner[0], t.y - corner[1]));
      if (nearest > best) {
        best = nearest;
        bx = corner[0];
        by = corner[1];
      }
    }
    p.leftClick(ring.x, ring.y);
    p.rightClick(bx, by);
  }
  p.rest();
}

std::string lastLine(const std::string& text) {
  std::istringstream in(text);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  int seed = 1;
  std::string way = "alone";
  double limit = 240;
  std::string pictures;  // a folder for a picture of the window every 5 s
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seed") seed = std::atoi(argv[i + 1]);
    else if (option == "--way") way = argv[i + 1];
    else if (option == "--limit") limit = std::atof(argv[i + 1]);
    else if (option == "--pictures") pictures = argv[i + 1];
  }
  void (*play)(Player&, const Capture&) = nullptr;
  double period = 0;
  if (way == "apart") play = playApart, period = 4;
  else if (way == "deserters") play = playDeserters, period = 3;
  else if (way == "pull") play = playPull, period = 2;
  else if (way != "alone") {
    std::fprintf(stderr, "ScriptedPlayer: no way of playing called %s\n", way.c_str());
    return 2;
  }

  OwnXServer x;
  if (!x.start(true)) {
    std::fprintf(stderr, "ScriptedPlayer: no X server with a window manager\n");
    return 1;
  }
  const std::string home = makeTempDir();
  const std::string demo = home + "/war.demo";
  Player p;
  std::string problem;
  if (!p.game.start({"--seed", std::to_string(seed), "--mute", "--record", demo},
                    {"DISPLAY=" + x.display, "XDG_DATA_HOME=" + home, "XDG_CONFIG_HOME=" + home}, problem)) {
    std::fprintf(stderr, "ScriptedPlayer: %s\n", problem.c_str());
    return 1;
  }
  p.settle(1.0);
  p.game.press(XK_space);  // the intro skipped
  const std::string records = home + "/brastel/wars.tsv";
  const double started = now();
  double nextMove = now() + 1, nextPicture = now() + 5;
  int pictureCount = 0;
  std::string result;
  while (result.empty()) {
    p.settle(0.1);
    if (access(records.c_str(), R_OK) == 0) {
      // The length is the line's first field.
      const std::string line = lastLine(readFile(records));
      result = line.substr(0, line.find('\t'));
      break;
    }
    if (now() - started > limit) break;
    if (!pictures.empty() && now() >= nextPicture) {
      char name[64];
      std::snprintf(name, sizeof name, "/%s-%d-%03d.ppm", way.c_str(), seed, pictureCount++);
      savePpm(captureWindow(p.game.window), pictures + name);
      nextPicture = now() + 5;
    }
    if (play != nullptr && now() >= nextMove) {
      play(p, captureWindow(p.game.window));
      nextMove = now() + period;
    }
  }
  const ProcessResult& end = p.game.quit(60);
  if (result.empty()) {
    std::smatch m;
    const std::regex recorded("recorded ([0-9]+) ticks");
    if (std::regex_search(end.out, m, recorded)) {
      const double seconds = std::stod(m[1]) / 60.0;
      char text[64];
      std::snprintf(text, sizeof text, "more than %.0f", std::floor(seconds - 1));
      result = text;
    } else {
      result = "?";
    }
  }
  std::printf("%d\t%s\t%s\n", seed, way.c_str(), result.c_str());
  return 0;
}
