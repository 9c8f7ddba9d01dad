// The longest frame around a war's end, with the player's files on a slow
// disk: the game plays a seeded war to its end screen, where it keeps the
// war (its line in wars.tsv, its demo as last.demo and longest.demo), then
// Enter starts a new war (which finishes the war's demo in a build that
// keeps it then) and Escape ends the game. The disk is made slow by running
// the game under strace with every fsync and fdatasync delayed (what a
// whole-file write waits on: a USB stick, a network folder); nothing else of
// the game is stopped. Every buffer swap's time is reported by the
// preloaded swap shim, and the frames from 20 s after the intro until
// Escape are measured: their median, the longest, and where the longest
// ones fell. With --other=RUN_DIR another build of the game (the run folder
// of a build of an earlier commit) is measured the same way, the two
// interleaved round by round, and the longest frames compared.
//
// Needs an X display without a window manager (the game's window at its
// place, the pointer's events to it), a sound server and strace:
//   source scripts/services.sh && start_services
//   build/Benchmarks/WarEndBench [--other=RUN_DIR] [--fsync-ms=N] [--rounds=N] [--seed=N]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const STRACE = "/usr/bin/strace";
// The game's window is placed at (100, 0) of the screen; its middle.
const int WINDOW_MIDDLE_X = 100 + 512, WINDOW_MIDDLE_Y = 384;
// The frames measured: from this long after the intro was skipped.
const double MEASURED_FROM_SECONDS = 20;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// One game of one build, as it runs.
struct Game {
  pid_t pid = -1;
  int swapFd = -1;
  std::string pending;         // a line of the shim's not yet whole
  std::vector<double> swaps;   // the monotonic times of its buffer swaps, in seconds
  int status = 0;
  bool ended = false;

  // Takes what the shim has written, waiting up to `seconds` for it.
  void read(double seconds) {
    pollfd p{swapFd, POLLIN, 0};
    if (poll(&p, 1, (int)(seconds * 1000)) <= 0) return;
    char chunk[4096];
    const ssize_t got = ::read(swapFd, chunk, sizeof chunk);
    if (got <= 0) return;
    pending.append(chunk, (size_t)got);
    size_t line;
    while ((line = pending.find('\n')) != std::string::npos) {
      swaps.push_back(std::atoll(pending.substr(0, line).c_str()) / 1e9);
      pending.erase(0, line + 1);
    }
  }
  // Reads the swaps for `seconds`, or until `done` says so.
  template <typename Done>
  bool readUntil(double seconds, Done done) {
    const double until = now() + seconds;
    while (now() < until) {
      if (done()) return true;
      read(0.01);
      reap();
      if (ended) return done();
    }
    return done();
  }
  void reap() {
    if (ended) return;
    if (waitpid(pid, &status, WNOHANG) == pid) ended = true;
  }
};

// Starts the game of `runDir` under strace, its fsyncs delayed, with the
// swap shim preloaded and the player's files in `home`.
Game startGame(const std::string& runDir, const std::string& home, int fsyncMs, int seed) {
  Game game;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return game;
  // The child's streams go elsewhere; what this one printed is not printed twice.
  std::fflush(stdout);
  game.pid = fork();
  if (game.pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], 3);
    if (chdir(runDir.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "a", stdout) || !freopen("/dev/null", "a", stderr)) _exit(127);
    setenv("BRASTEL_SWAP_FD", "3", 1);
    setenv("BRASTEL_SWAP_ALL", "1", 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    const std::string delay = "inject=fsync,fdatasync:delay_enter=" + std::to_string(fsyncMs * 1000);
    const std::string preload = std::string("LD_PRELOAD=") + SWAP_SHIM;
    const std::string seedText = std::to_string(seed);
    const char* argv[] = {STRACE, "-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync",
                          "-e", delay.c_str(), "/usr/bin/env", preload.c_str(), "./brastel", "--seed",
                          seedText.c_str(), "--mute", "--quiet", nullptr};
    execv(STRACE, const_cast<char**>(argv));
    _exit(127);
  }
  close(pipeFds[1]);
  game.swapFd = pipeFds[0];
  fcntl(game.swapFd, F_SETFL, O_NONBLOCK);
  return game;
}

void click(Display* d) {
  XTestFakeMotionEvent(d, -1, WINDOW_MIDDLE_X, WINDOW_MIDDLE_Y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
}

void press(Display* d, KeySym key) {
  XTestFakeMotionEvent(d, -1, WINDOW_MIDDLE_X, WINDOW_MIDDLE_Y, CurrentTime);
  const KeyCode code = XKeysymToKeycode(d, key);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

// What one run measured: the frames (the intervals between swaps) from
// MEASURED_FROM_SECONDS after the skip to Escape, with when each ended.
struct Measured {
  std::string problem;  // why it could not be measured; empty when it was
  std::vector<double> frames, at;
};

Measured measure(Display* d, const std::string& runDir, int fsyncMs, int seed) {
  Measured m;
  char pattern[] = "/tmp/brastel-warend-XXXXXX";
  const std::string home = mkdtemp(pattern) ? pattern : "";
  for (const char* sub : {"/data", "/config", "/cache"}) mkdir((home + sub).c_str(), 0700);
  Game game = startGame(runDir, home, fsyncMs, seed);
  if (game.pid <= 0) {
    m.problem = "the game could not be started";
    return m;
  }
  // The intro shows; a click skips it.
  if (!game.readUntil(60, [&] { return game.swaps.size() >= 30; })) {
    m.problem = "the game drew no frames";
  } else {
    click(d);
    const double skipped = now();
    // The war's line in the records: at its end, or a few seconds later.
    const std::string records = home + "/data/brastel/wars.tsv";
    if (!game.readUntil(180, [&] { return exists(records); })) {
      m.problem = "no war ended";
    } else {
      game.readUntil(1.5, [] { return false; });
      press(d, XK_Return);  // a new war
      game.readUntil(2.5, [] { return false; });
      press(d, XK_Escape);
      const double escaped = now();
      if (!game.readUntil(120, [&] { return game.ended; })) m.problem = "the game did not end";
      for (size_t i = 1; i < game.swaps.size(); ++i) {
        if (game.swaps[i - 1] < skipped + MEASURED_FROM_SECONDS || game.swaps[i] > escaped) continue;
        m.frames.push_back(game.swaps[i] - game.swaps[i - 1]);
        m.at.push_back(game.swaps[i] - skipped);
      }
      if (m.frames.empty() && m.problem.empty()) m.problem = "no frames around the war's end";
    }
  }
  if (!game.ended) {
    kill(game.pid, SIGKILL);
    waitpid(game.pid, &game.status, 0);
  }
  close(game.swapFd);
  const std::string remove = "rm -rf '" + home + "'";
  if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", home.c_str());
  return m;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, (size_t)(p * v.size()))];
}

// The longest frame's length, and the three longest with when they ended.
double report(const char* name, int round, const Measured& m) {
  if (!m.problem.empty()) {
    std::printf("%-12s %5d  %s\n", name, round, m.problem.c_str());
    return 0;
  }
  std::vector<size_t> order(m.frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m.frames[a] > m.frames[b]; });
  const double longest = m.frames[order[0]], middle = median(m.frames);
  std::string where;
  for (size_t k = 0; k < 3 && k < order.size(); ++k) {
    char one[64];
    std::snprintf(one, sizeof one, "%s%.0f ms at %.1f s", k ? ", " : "", m.frames[order[k]] * 1000, m.at[order[k]]);
    where += one;
  }
  std::printf("%-12s %5d %7zu %9.1f %7.1f %10.1f %9.1f   %s\n", name, round, m.frames.size(), middle * 1000,
              percentile(m.frames, 0.99) * 1000, longest * 1000, longest / middle, where.c_str());
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  std::string other;
  int fsyncMs = 200, rounds = 2, seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--other=", 0) == 0) other = a.substr(8);
    else if (a.rfind("--fsync-ms=", 0) == 0) fsyncMs = std::atoi(a.c_str() + 11);
    else if (a.rfind("--rounds=", 0) == 0) rounds = std::atoi(a.c_str() + 9);
    else if (a.rfind("--seed=", 0) == 0) seed = std::atoi(a.c_str() + 7);
    else {
      std::fprintf(stderr, "usage: WarEndBench [--other=RUN_DIR] [--fsync-ms=N] [--rounds=N] [--seed=N]\n");
      return 2;
    }
  }
  if (access(STRACE, X_OK) != 0) {
    std::fprintf(stderr, "WarEndBench needs strace (apt-get install strace)\n");
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "WarEndBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  std::printf("The war of seed %d to its end and a new war, every fsync delayed by %d ms; the frames from %.0f s\n"
              "after the intro to Escape, in milliseconds.\n\n",
              seed, fsyncMs, MEASURED_FROM_SECONDS);
  std::printf("%-12s %5s %7s %9s %7s %10s %9s   %s\n", "build", "round", "frames", "median", "p99", "longest",
              "/median", "the three longest, and when (s after the intro)");
  std::vector<double> ours, theirs;
  for (int round = 1; round <= rounds; ++round) {
    // Taken in turns, the first of a round alternating.
    for (int k = 0; k < 2; ++k) {
      const bool mine = (round + k) % 2 == 1;
      if (!mine && other.empty()) continue;
      const Measured m = measure(d, mine ? BRASTEL_RUN_DIR : other, fsyncMs, seed);
      const double longest = report(mine ? "this" : "other", round, m);
      (mine ? ours : theirs).push_back(longest);
    }
  }
  if (!other.empty()) {
    std::printf("\nother: %s\nlongest frame, this build / the other, round by round:", other.c_str());
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
      std::printf(" %.3f", theirs[i] > 0 ? ours[i] / theirs[i] : 0.0);
    std::printf("\n");
  }
  XCloseDisplay(d);
  return 0;
}
