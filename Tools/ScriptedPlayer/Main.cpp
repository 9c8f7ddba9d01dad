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
// With --tour FOLDER it plays one war with the group orders instead, takes
// the pictures of docs/ into FOLDER with F12 and plays the war's demo back
// (--keep-demo PATH keeps a copy of that demo).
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
#include <functional>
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

// The rings in a picture: yellow patches with the tank, not yellow, in
// their middle (an explosion's sparks are yellow through and through).
std::vector<Blob> rings(const Capture& c) {
  std::vector<Blob> all = found(c, isRing, 40);
  all.erase(std::remove_if(all.begin(), all.end(),
                           [&](const Blob& b) { return isRing(c.at((int)b.x, (int)b.y)); }),
            all.end());
  return all;
}

void playPull(Player& p, const Capture& c) {
  const std::vector<Blob> rings = ::rings(c);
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

// The path the game's log gave for the last F12, once it has.
std::string screenshot(Player& p) {
  const std::string prefix = "Screenshot saved to ";
  const size_t before = p.game.lines(prefix);
  p.game.press(XK_F12);
  p.game.waitFor([&] { return p.game.lines(prefix) > before; }, 10);
  const std::string& out = p.game.process->result.out;
  const size_t at = out.rfind(prefix);
  if (at == std::string::npos) return "";
  return out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
}

// A picture with F12, copied into the folder. Unless the picture is of a
// notice (which stands in place of the last one), the last picture's
// "Screenshot saved" is let go first.
void keep(Player& p, const std::string& folder, const char* name, bool ofANotice = false) {
  if (!ofANotice) p.settle(2.1);
  const std::string from = screenshot(p);
  const std::string to = folder + "/" + name + ".png";
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  std::printf("%s: %s\n", name, in ? to.c_str() : "not saved");
  std::fflush(stdout);
}

// Waits until the capture passes, reading the game's output meanwhile.
bool waitForPicture(Player& p, const std::function<bool(const Capture&)>& done, double seconds, Capture& c) {
  return p.game.captureUntil(done, seconds, c);
}

// The pictures of docs/: one war of the seed played with the new orders and
// recorded as a demo, a picture taken with F12 at each moment worth
// showing, then the demo played back, marked "Replay".
int tour(Player& p, const std::string& folder, const std::string& demo, int seed,
         const std::vector<std::string>& environment) {
  Capture c;
  // Four blue tanks or more.
  if (!waitForPicture(p, [](const Capture& c) { return found(c, isBlueTank, 40).size() >= 4; }, 60, c)) return 1;
  p.game.press(XK_p);
  p.settle(0.3);
  c = captureWindow(p.game.window);
  std::vector<Blob> blue = found(c, isBlueTank, 40);
  const Box box = boxAround(blue, 40, Box{60, 80, 964, 708});
  // A box being dragged around them, then the tanks it selected.
  p.game.pointAt(box.left, box.top);
  p.settle(0.1);
  fakeButton(1, true);
  p.game.pointAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  p.settle(0.1);
  p.game.pointAt(box.right - 20, box.bottom - 10);
  p.settle(0.3);
  keep(p, folder, "box-dragged");
  p.game.pointAt(box.right, box.bottom);
  p.settle(0.1);
  fakeButton(1, false);
  p.settle(0.3);
  keep(p, folder, "box-selected");
  // Kept as group 1; the selection dropped; 1 selects the group again.
  fakeKey(XK_Control_L, true);
  p.game.press(XK_1);
  fakeKey(XK_Control_L, false);
  p.leftClick(512, 700);
  p.settle(0.3);
  p.game.press(XK_1);
  p.settle(0.3);
  keep(p, folder, "group-recalled", true);
  // The group sent at a red tank; a double click on a red tank, and its
  // side sent at a blue one.
  c = captureWindow(p.game.window);
  const std::vector<Blob> red = found(c, isRedTank, 40);
  blue = found(c, isBlueTank, 40);
  if (!red.empty()) p.rightClick(red[0].x, red[0].y);
  if (!red.empty() && !blue.empty()) sendSide(p, red[0], blue.back().x, blue.back().y);
  // The help, over the paused war; F1 again, and P, and the war goes on.
  p.rest();
  p.game.press(XK_F1);
  p.settle(0.3);
  keep(p, folder, "help-paused");
  p.game.press(XK_F1);
  p.game.press(XK_p);
  // The ring of a tank near desertion: one that is still there half a
  // second later (an explosion's sparks are gone by then).
  const double until = now() + 120;
  while (now() < until) {
    if (!waitForPicture(p, [](const Capture& c) { return !rings(c).empty(); }, until - now(), c)) break;
    const Blob first = rings(c)[0];
    p.settle(0.5);
    bool stays = false;
    for (const Blob& b : rings(captureWindow(p.game.window))) stays = stays || std::hypot(b.x - first.x, b.y - first.y) < 30;
    if (stays) {
      keep(p, folder, "near-desertion", true);
      break;
    }
  }
  // A desertion's notice, at the top of the window.
  const size_t before = p.game.lines("tank deserted: ");
  if (p.game.waitFor([&] { return p.game.lines("tank deserted: ") > before; }, 120)) {
    p.settle(0.2);
    keep(p, folder, "desertion-notice", true);
  }
  // The end screen.
  if (p.game.waitFor([&] { return p.game.lines("tank deserted: 5 of 5") > 0; }, 300)) {
    p.settle(1.0);
    keep(p, folder, "endscreen-reason");
  }
  const ProcessResult& end = p.game.quit(60);
  std::printf("%s", lastLine(end.out).c_str());
  std::printf("\n");

  // The demo played back.
  Player replay;
  std::string problem;
  if (!replay.game.start({"--play", demo}, environment, problem)) {
    std::fprintf(stderr, "ScriptedPlayer: %s\n", problem.c_str());
    return 1;
  }
  replay.settle(12);
  keep(replay, folder, "replay");
  replay.game.waitFor([&] { return !replay.game.process->running(); }, 600);
  const ProcessResult& played = replay.game.process->wait(30);
  std::printf("%s\n", lastLine(played.out).c_str());
  return played.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  int seed = 1;
  std::string way = "alone";
  double limit = 240;
  std::string pictures;  // a folder for a picture of the window every 5 s
  std::string tourFolder;  // the pictures of docs/ go here (--tour)
  std::string keptDemo;    // where the tour's demo is copied (--keep-demo)
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seed") seed = std::atoi(argv[i + 1]);
    else if (option == "--way") way = argv[i + 1];
    else if (option == "--limit") limit = std::atof(argv[i + 1]);
    else if (option == "--pictures") pictures = argv[i + 1];
    else if (option == "--tour") tourFolder = argv[i + 1];
    else if (option == "--keep-demo") keptDemo = argv[i + 1];
  }
  void (*play)(Player&, const Capture&) = nullptr;
  double period = 0;
  if (way == "apart") play = playApart, period = 4;
  else if (way == "deserters") play = playDeserters, period = 3;
  else if (way == "pull") play = playPull, period = 2;
  else if (way != "alone" && tourFolder.empty()) {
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
  std::vector<std::string> environment = {"DISPLAY=" + x.display, "XDG_DATA_HOME=" + home, "XDG_CONFIG_HOME=" + home};
  // Heard on the sound server's sink the tests play into, when there is one.
  const std::string sink = gameSink();
  if (!sink.empty()) environment.push_back("PULSE_SINK=" + sink);
  std::vector<std::string> arguments = {"--seed", std::to_string(seed), "--record", demo};
  if (sink.empty() || tourFolder.empty()) arguments.push_back("--mute");
  if (!p.game.start(arguments, environment, problem)) {
    std::fprintf(stderr, "ScriptedPlayer: %s\n", problem.c_str());
    return 1;
  }
  p.settle(1.0);
  p.game.press(XK_space);  // the intro skipped
  if (!tourFolder.empty()) {
    const int status = tour(p, tourFolder, demo, seed, environment);
    if (!keptDemo.empty()) {
      std::ifstream in(demo, std::ios::binary);
      std::ofstream out(keptDemo, std::ios::binary);
      out << in.rdbuf();
    }
    return status;
  }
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
