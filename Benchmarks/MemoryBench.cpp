// How much anonymous memory the game holds in a battle, against a bare GL
// program (glxgears, as it starts and in a window of the game's size) started
// beside it: the game as built here and, when a second build is named, that
// build too (or several, each named by its own --other), all side by side in
// one run.
// The game keeps its linked shader programs for later starts (in
// $XDG_CACHE_HOME/brastel/programs): this build is measured twice, as it
// starts later (the programs kept by a first start made before the
// measurement) and as it starts the first time (an empty folder), each with
// a cache folder of the bench's own.
// Each game plays a seeded war from its own run folder; once the intro is
// over and the battle has had time to fill the field (20 tanks after 30 s),
// the resident and anonymous memory of every process is read from
// /proc/PID/smaps_rollup a few times, and the medians are printed with each
// game's anonymous memory above glxgears' and, with two games, their ratio.
//
// Needs an X display with GLX and a sound server, and glxgears (mesa-utils):
//   source scripts/services.sh && start_services
//   build/Benchmarks/MemoryBench [--other=RUN_DIR_OF_ANOTHER_BUILD]... [--seconds=N]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Process {
  std::string name;
  pid_t pid = -1;
  std::vector<long> rss, anonymous;  // kB, one per sample
};

// Starts `argv` in `dir` with its output thrown away, and with `cache` as
// XDG_CACHE_HOME unless it is empty.
pid_t start(const std::string& dir, const std::vector<std::string>& argv, const std::string& cache = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!cache.empty()) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const char* log = getenv("MEMORYBENCH_LOG");
    if (!freopen(log ? log : "/dev/null", "a", stdout) || !freopen(log ? log : "/dev/null", "a", stderr)) _exit(127);
    setenv("BRASTEL_SEED", "7", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// The value in kB of a line of /proc/PID/smaps_rollup, or -1.
long field(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, strlen(name), name) == 0 && line[strlen(name)] == ':') {
      std::istringstream values(line.substr(strlen(name) + 1));
      long kb = -1;
      values >> kb;
      return kb;
    }
  }
  return -1;
}

long median(std::vector<long> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double mib(long kb) { return kb / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> others;
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--other=", 8) == 0) others.push_back(argv[i] + 8);
    if (strncmp(argv[i], "--seconds=", 10) == 0) seconds = atoi(argv[i] + 10);
  }
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "MemoryBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  // Two bare GL programs: glxgears as it starts (a window of 300 × 300) and
  // in a window of the game's size, where the renderer keeps colour and
  // depth buffers as large as the game's.
  // A first start of this build keeps its programs in `kept` (the scene's,
  // the far ground's and the text's), then ends.
  namespace fs = std::filesystem;
  char keptTemplate[] = "/tmp/memorybench-kept-XXXXXX", firstTemplate[] = "/tmp/memorybench-first-XXXXXX";
  if (!mkdtemp(keptTemplate) || !mkdtemp(firstTemplate)) {
    perror("MemoryBench: mkdtemp");
    return 1;
  }
  const std::string kept = keptTemplate, first = firstTemplate;
  {
    const pid_t priming = start(BRASTEL_RUN_DIR, {std::string(BRASTEL_RUN_DIR) + "/brastel"}, kept);
    const fs::path programs = fs::path(kept) / "brastel" / "programs";
    auto keptCount = [&]() {
      std::error_code error;
      int count = 0;
      for (fs::directory_iterator i(programs, error), end; !error && i != end; i.increment(error)) ++count;
      return count;
    };
    for (int k = 0; k < 1200 && keptCount() < 3; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (keptCount() < 3) fprintf(stderr, "MemoryBench: the first start kept %d programs, not 3\n", keptCount());
    kill(priming, SIGTERM);
    waitpid(priming, nullptr, 0);
  }
  std::vector<Process> processes(2);
  processes[0].name = "glxgears";
  processes[0].pid = start("/", {"glxgears"});
  processes[1].name = "glxgears, 1024 x 768";
  processes[1].pid = start("/", {"glxgears", "-geometry", "1024x768"});
  const size_t firstGame = processes.size();
  processes.emplace_back();
  processes.back().name = "game (this build)";
  processes.back().pid = start(BRASTEL_RUN_DIR, {std::string(BRASTEL_RUN_DIR) + "/brastel"}, kept);
  processes.emplace_back();
  processes.back().name = "game (this build, first start)";
  processes.back().pid = start(BRASTEL_RUN_DIR, {std::string(BRASTEL_RUN_DIR) + "/brastel"}, first);
  for (const std::string& other : others) {
    processes.emplace_back();
    processes.back().name = "game (" + other + ")";
    processes.back().pid = start(other, {other + "/brastel"}, kept);
  }
  // The intro (8 s), then the field fills; a few samples after that.
  const int samples = 5;
  sleep(seconds);
  for (int k = 0; k < samples; ++k) {
    for (Process& p : processes) {
      p.rss.push_back(field(p.pid, "Rss"));
      p.anonymous.push_back(field(p.pid, "Anonymous"));
    }
    sleep(2);
  }
  for (Process& p : processes) {
    int status = 0;
    if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
      // Ended before it was measured: say how, rather than print nothing.
      fprintf(stderr, "%s ended early: %s %d\n", p.name.c_str(), WIFSIGNALED(status) ? "signal" : "exit status",
              WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
      continue;
    }
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
  }
  const long bare = median(processes[0].anonymous), bareSized = median(processes[1].anonymous);
  printf("%-40s %12s %16s %16s %16s\n", "process", "resident MiB", "anonymous MiB", "above glxgears",
         "above, same size");
  for (Process& p : processes) {
    const long anonymous = median(p.anonymous);
    printf("%-40s %12.1f %16.1f %16.1f %16.1f\n", p.name.c_str(), mib(median(p.rss)), mib(anonymous),
           mib(anonymous - bare), mib(anonymous - bareSized));
  }
  std::error_code ignored;
  fs::remove_all(kept, ignored);
  fs::remove_all(first, ignored);
  if (processes.size() == firstGame + 3) {
    const double here = mib(median(processes[firstGame].anonymous) - bare),
                 there = mib(median(processes[firstGame + 2].anonymous) - bare);
    if (there > 0) printf("anonymous memory above glxgears, this build / the other: %.2f\n", here / there);
  }
  return 0;
}
