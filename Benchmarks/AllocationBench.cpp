// How many heap allocations a frame of the game makes, the game's own apart
// from the driver's: the game is started with libAllocShim.so preloaded,
// which counts every malloc, calloc, realloc and aligned allocation between
// buffer swaps and tells them apart by their first caller outside the C and
// C++ libraries (the game's program, or libGL, Mesa, X11, ALSA...).
// Two runs: a seeded war played live (seed 7), counted from the given second
// on for the given number of frames, and the shipped demo's time demo,
// counted from its 20th second to its end. With --other=RUN_DIR another
// build of the game (a copy of its run folder) is measured the same way,
// one after the other in the same run. The game's own allocations are listed
// by the functions that made them.
//
// Needs an X display with GLX and a sound server, and addr2line (binutils):
//   source scripts/services.sh && start_services
//   build/Benchmarks/AllocationBench [--other=RUN_DIR] [--after=SECONDS] [--frames=N] [--timedemo-frames=N]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Report {
  bool read = false;
  long frames = 0, allocations = 0, mainThread = 0, ours = 0, framesWithOurs = 0, mostOurs = 0;
  std::map<std::string, long> libraries;
  std::vector<std::pair<long, std::string>> stacks;  // count, the offsets in the program
};

// Runs the game of `runDir` with the shim and the given arguments; the
// shim writes its report to `reportPath`.
void runGame(const std::string& runDir, const std::vector<std::string>& arguments, double after, long frames,
             const std::string& reportPath) {
  const std::string home = reportPath + ".home";
  const std::string make = "mkdir -p '" + home + "/config' '" + home + "/data'";
  if (std::system(make.c_str()) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(runDir.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "a", stdout) || !freopen("/dev/null", "a", stderr)) _exit(127);
    setenv("LD_PRELOAD", ALLOC_SHIM, 1);
    setenv("BRASTEL_ALLOC_REPORT", reportPath.c_str(), 1);
    setenv("BRASTEL_ALLOC_AFTER", std::to_string(after).c_str(), 1);
    if (frames > 0) setenv("BRASTEL_ALLOC_FRAMES", std::to_string(frames).c_str(), 1);
    // The player's settings and files of the run stay apart from the user's.
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    std::vector<char*> argv;
    static std::string program = "./brastel";
    argv.push_back(&program[0]);
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

Report readReport(const std::string& path) {
  Report r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    r.read = true;
    if (key == "frames") words >> r.frames;
    else if (key == "allocations") words >> r.allocations >> r.mainThread;
    else if (key == "ours") words >> r.ours;
    else if (key == "frames-with-ours") words >> r.framesWithOurs;
    else if (key == "most-ours-in-a-frame") words >> r.mostOurs;
    else if (key == "library") {
      long n = 0;
      std::string name;
      words >> n >> name;
      r.libraries[name.substr(name.rfind('/') + 1)] += n;
    } else if (key == "stack") {
      long n = 0;
      std::string thread, frame, offsets;
      words >> n >> thread;
      while (words >> frame) {
        if (frame.compare(0, 15, "/proc/self/exe+") == 0) offsets += " " + frame.substr(15);
      }
      r.stacks.push_back({n, offsets});
    }
  }
  return r;
}

// The first three functions of the game on a stack, leaving out the
// standard library's, as "function (file:line) < caller < caller".
std::string where(const std::string& program, const std::string& offsets) {
  const std::string command = "addr2line -f -C -s -e '" + program + "'" + offsets;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return offsets;
  std::string text, function;
  char buffer[4096];
  int kept = 0;
  bool isFunction = true;
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (isFunction) {
      function = line.substr(0, line.find('('));
    } else if (kept < 3 && function.compare(0, 5, "std::") != 0 && function.compare(0, 10, "void std::") != 0 &&
               function.find("operator new") == std::string::npos && function.compare(0, 5, "__gnu") != 0) {
      text += (kept ? " < " : "") + function + " (" + line + ")";
      ++kept;
    }
    isFunction = !isFunction;
  }
  pclose(pipe);
  return text.empty() ? offsets : text;
}

void print(const char* what, const std::string& runDir, const Report& r) {
  std::printf("\n%s, %s\n", what, runDir.c_str());
  if (!r.read || r.frames == 0) {
    std::printf("  no report: did the game start (a display, a sound server)?\n");
    return;
  }
  const double f = (double)r.frames;
  std::printf("  %ld frames counted\n", r.frames);
  std::printf("  allocations a frame: %.1f in all (%.1f on the main thread)\n", r.allocations / f,
              r.mainThread / f);
  std::printf("  the game's own: %.2f a frame (%ld in all), in %ld of the frames, at most %ld in one\n", r.ours / f,
              r.ours, r.framesWithOurs, r.mostOurs);
  for (const auto& library : r.libraries)
    std::printf("  %-28s %.1f a frame\n", library.first.c_str(), library.second / f);
  std::vector<std::pair<long, std::string>> stacks = r.stacks;
  std::sort(stacks.begin(), stacks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& stack : stacks)
    std::printf("    %6ld  %s\n", stack.first, where(runDir + "/brastel", stack.second).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string other;
  double after = 40;
  long frames = 600, timedemoFrames = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--other=", 8) == 0) other = argv[i] + 8;
    else if (std::strncmp(argv[i], "--after=", 8) == 0) after = std::atof(argv[i] + 8);
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::atol(argv[i] + 9);
    else if (std::strncmp(argv[i], "--timedemo-frames=", 18) == 0) timedemoFrames = std::atol(argv[i] + 18);
    else {
      std::fprintf(stderr, "usage: %s [--other=RUN_DIR] [--after=SECONDS] [--frames=N] [--timedemo-frames=N]\n",
                   argv[0]);
      return 2;
    }
  }
  char folder[] = "/tmp/allocation-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::vector<std::string> runDirs = {BRASTEL_RUN_DIR};
  if (!other.empty()) runDirs.push_back(other);
  for (size_t i = 0; i < runDirs.size(); ++i) {
    const std::string war = std::string(folder) + "/war" + std::to_string(i);
    runGame(runDirs[i], {"--seed", "7", "--quiet"}, after, frames, war);
    print("A seeded war (7)", runDirs[i], readReport(war));
    const std::string demo = std::string(folder) + "/timedemo" + std::to_string(i);
    runGame(runDirs[i], {"--timedemo", "Data/Demos/war.demo", "--quiet"}, 20, timedemoFrames, demo);
    print("The time demo of Data/Demos/war.demo", runDirs[i], readReport(demo));
  }
  const std::string clean = std::string("rm -rf '") + folder + "'";
  return std::system(clean.c_str()) == 0 ? 0 : 1;
}
