// The X server goes away under the running game (the session ends, a remote
// display drops): the game ends with status 1 and one line naming the
// display, never by a signal and never hanging while its other threads (the
// sound output, the loaders) run on. The test starts an Xvfb of its own for
// every run, so that it can kill it.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Harness.h"
#include "Support/Pixels.h"
#include "Session/DemoFile.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace TestSupport;

namespace {

const char* Title = "Brastel!Brastel!";

// An Xvfb with GLX of the test's own; its display name once it is ready.
class PrivateXServer {
 public:
  PrivateXServer() : dir(makeTempDir()) {}
  ~PrivateXServer() {
    stop(SIGKILL);
    if (!dir.empty()) {
      unlink((dir + "/display").c_str());
      rmdir(dir.c_str());
    }
  }

  // Starts the server and waits until it takes connections.
  bool start(double limitSeconds) {
    // -displayfd picks a free display number and writes it once the server
    // is ready; the shell only opens the file for it.
    std::string file = dir + "/display";
    server.reset(new ChildProcess(
        {"/bin/sh", "-c",
         "exec Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX +xinerama -nolisten tcp -noreset 3>" + file},
        ""));
    double deadline = now() + limitSeconds;
    while (now() < deadline && server->running()) {
      std::ifstream in(file);
      int number = -1;
      if (in >> number) {
        name = ":" + std::to_string(number);
        return true;
      }
      usleep(10000);
    }
    return false;
  }

  // Ends the server with the signal and waits until it is gone; a server
  // killed outright leaves its lock file and socket behind, which go too.
  void stop(int signal) {
    if (!server) return;
    if (server->running()) kill(server->pid, signal);
    server->wait(10);
    server.reset();
    if (!name.empty()) {
      unlink(("/tmp/.X" + name.substr(1) + "-lock").c_str());
      unlink(("/tmp/.X11-unix/X" + name.substr(1)).c_str());
    }
  }

  std::string dir;
  std::string name;
  std::unique_ptr<ChildProcess> server;
};

// A connection of the test to the private server, closed before the server
// is killed: the loss must end the game, not the test.
class Connection {
 public:
  explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
  ::Display* display;
};

// The game's top-level window on the display, 0 while there is none.
Window gameWindow(::Display* d) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::string(name) == Title) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

bool viewable(::Display* d, Window w) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
}

// Whether the window shows anything but black: a frame was presented.
bool drawn(::Display* d, Window w) {
  XImage* image = XGetImage(d, w, 0, 0, 1024, 768, AllPlanes, ZPixmap);
  if (!image) return false;
  bool any = false;
  for (int y = 0; y < 768 && !any; y += 16)
    for (int x = 0; x < 1024 && !any; x += 16) any = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return any;
}

bool waitFor(const std::function<bool()>& condition, double limitSeconds) {
  double deadline = now() + limitSeconds;
  while (!condition()) {
    if (now() > deadline) return false;
    usleep(10000);
  }
  return true;
}

// The game's window once it is viewable; 0 when none was within a minute.
Window shownGameWindow(::Display* d) {
  Window w = 0;
  return waitFor([&] { return (w = gameWindow(d)) != 0 && viewable(d, w); }, 60) ? w : 0;
}

// A left click skips the intro; the battle's start-up follows. True once
// the game draws the battle from straight above: the intro's title is gone
// and sand runs along the window's top (where the intro shows its haze of
// sky, as sandy as the ground near the horizon).
bool skipIntro(::Display* d, Window w) {
  int x0, y0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 512, 384, &x0, &y0, &child);
  XTestFakeMotionEvent(d, -1, x0, y0, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  return waitFor(
      [&] {
        XImage* image = XGetImage(d, w, 0, 0, 1024, 340, AllPlanes, ZPixmap);
        if (!image) return false;
        int sand = 0, title = 0;
        for (int x = 312; x < 712; x += 4) sand += isSand(XGetPixel(image, x, 4));
        for (int y = 284; y < 340; y += 2)
          for (int x = 412; x < 612; x += 2) title += isWhite(XGetPixel(image, x, y));
        XDestroyImage(image);
        return sand > 90 && title == 0;
      },
      60);
}

// When the server is killed: as soon as the window is there (the start-up
// still loading), once the first frame shows (the sound thread playing),
// or in the battle after a click skipped the intro.
enum class Moment { WindowShown, FirstFrame, Battle };

struct Case {
  const char* name;
  Moment moment;
  int signal;  // SIGTERM: the server shuts down; SIGKILL: it vanishes
};


// The lines of a text that contain a piece.
int linesWith(const std::string& text, const std::string& piece) {
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) count += line.find(piece) != std::string::npos;
  return count;
}

TEST(XServerLoss, EndsTheGameWithStatusOneAndOneLineNamingTheDisplay) {
  REQUIRE_GAME_SINK();
  const Case cases[] = {
      {"killed when the window shows", Moment::WindowShown, SIGKILL},
      {"shut down when the window shows", Moment::WindowShown, SIGTERM},
      {"killed after the first frame", Moment::FirstFrame, SIGKILL},
      {"shut down after the first frame", Moment::FirstFrame, SIGTERM},
      {"killed in the battle", Moment::Battle, SIGKILL},
      {"shut down in the battle", Moment::Battle, SIGTERM},
  };
  double slowest = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateXServer x;
    ASSERT_TRUE(x.start(30)) << "the private X server did not start";
    ChildProcess game({runDir() + "/brastel"}, runDir(), {"DISPLAY=" + x.name, "PULSE_SINK=" + gameSink()});
    {
      Connection connection(x.name);
      ASSERT_NE(connection.display, nullptr);
      ::Display* d = connection.display;
      const Window w = shownGameWindow(d);
      ASSERT_NE(w, 0ul) << "no game window: " << game.wait(1).err;
      if (c.moment != Moment::WindowShown) {
        ASSERT_TRUE(waitFor([&] { return drawn(d, w); }, 60));
      }
      if (c.moment == Moment::Battle) {
        ASSERT_TRUE(skipIntro(d, w));
      }
      ASSERT_TRUE(game.running()) << game.wait(1).err;
    }
    double killed = now();
    x.stop(c.signal);
    const ProcessResult& r = game.wait(30);
    double took = now() - killed;
    if (took > slowest) slowest = took;
    EXPECT_FALSE(r.timedOut) << "the game hung";
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(linesWith(r.err, "X connection to " + x.name + " broken"), 1) << r.err;
    EXPECT_EQ(linesWith(r.err + r.out, x.name), 1) << r.err;
  }
  // How long the game took to end, for a person to read; a busy machine
  // stretches it, so it is reported rather than held to a limit.
  RecordProperty("slowest_end_seconds", std::to_string(slowest));
  printf("slowest end after the server went away: %.3f s\n", slowest);
}

// The X server goes away while the game records: the demo is finished up
// to the last tick, as a signal to end leaves it, then the one line and
// status 1. So for a demo asked for (--record) and for the war the game
// keeps of itself (last.demo); each plays back in step.
TEST(XServerLoss, KeepsTheDemoBeingRecordedUpToTheLastTick) {
  REQUIRE_GAME_SINK();
  REQUIRE_DISPLAY();
  const std::string folder = makeTempDir();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string demo;
  };
  const Case cases[] = {
      {"--record", {"--record", folder + "/x.demo"}, folder + "/x.demo"},
      {"every war's own demo", {}, folder + "/data/brastel/demos/last.demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateXServer x;
    ASSERT_TRUE(x.start(30)) << "the private X server did not start";
    std::vector<std::string> argv = {runDir() + "/brastel", "--seed", "3"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ChildProcess game(argv, runDir(),
                      {"DISPLAY=" + x.name, "PULSE_SINK=" + gameSink(), "XDG_DATA_HOME=" + folder + "/data"});
    {
      Connection connection(x.name);
      ASSERT_NE(connection.display, nullptr);
      ::Display* d = connection.display;
      const Window w = shownGameWindow(d);
      ASSERT_NE(w, 0ul) << "no game window: " << game.wait(1).err;
      ASSERT_TRUE(waitFor([&] { return drawn(d, w); }, 60));
      ASSERT_TRUE(skipIntro(d, w));
      ASSERT_TRUE(game.running()) << game.wait(1).err;
    }
    x.stop(SIGKILL);
    const ProcessResult& r = game.wait(30);
    EXPECT_FALSE(r.timedOut) << "the game hung";
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(linesWith(r.err, "X connection to " + x.name + " broken"), 1) << r.err;
    EXPECT_EQ(linesWith(r.err + r.out, x.name), 1) << r.err;

    Demo demo;
    std::string message;
    ASSERT_TRUE(loadDemo(c.demo.c_str(), demo, message)) << message << "\n" << r.out << r.err;
    EXPECT_FALSE(demo.ticks.empty());
    const ProcessResult played =
        runProcess({runDir() + "/brastel", "--timedemo", c.demo, "--mute", "--quiet", "--window", "320x240"},
                   runDir(), {"XDG_DATA_HOME=" + folder + "/data"}, 120);
    EXPECT_EQ(played.exitStatus, 0) << played.out << played.err;
    EXPECT_NE(played.out.find(" frames per second\n"), std::string::npos) << played.out;
  }
}

}  // namespace
