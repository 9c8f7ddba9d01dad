// How long the game takes from exec to its first presented frame, set against
// a bare GLX program that opens a window of the same size, clears it and
// presents it. Both run as child processes with SwapShim preloaded, which
// reports the time of the first glXSwapBuffers on a pipe and ends the child
// there. The two are run one after the other in random interleaving, each
// run timed alone; the ratio of the medians is printed at the end.
//
// Needs an X display and a sound server (the game opens its sound output
// before its first frame):
//   source scripts/services.sh && start_services
//   build/Benchmarks/StartupBench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

long long monotonicNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Starts `program` in `directory` with the shim preloaded and returns the
// seconds from just before exec to its first buffer swap, or a negative
// number when it ended without one.
double timeToFirstSwap(const char* program, const char* directory) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const long long start = monotonicNanoseconds();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (chdir(directory) != 0) _exit(127);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    setenv("LD_PRELOAD", SWAP_SHIM, 1);
    setenv("BRASTEL_SWAP_FD", std::to_string(fds[1]).c_str(), 1);
    setenv("BRASTEL_EXIT_AT_SWAP", "1", 1);
    setenv("BRASTEL_SEED", "4711", 1);
    execl(program, program, (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  char line[64] = {};
  size_t used = 0;
  ssize_t n;
  while (used < sizeof line - 1 && (n = read(fds[0], line + used, sizeof line - 1 - used)) > 0) used += (size_t)n;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (used == 0) return -1;
  return (double)(atoll(line) - start) * 1e-9;
}

void run(benchmark::State& state, const char* program, const char* directory) {
  for (auto _ : state) {
    const double seconds = timeToFirstSwap(program, directory);
    if (seconds < 0) {
      state.SkipWithError("the program ended before its first frame");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void Game(benchmark::State& state) { run(state, BRASTEL_RUN_DIR "/brastel", BRASTEL_RUN_DIR); }
void BareGlxWindow(benchmark::State& state) { run(state, BARE_GLX, "/"); }


}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, &interleave[0]);
  int count = (int)args.size();
  benchmark::Initialize(&count, args.data());
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "StartupBench needs an X display and a sound server (scripts/services.sh)\n");
    return 1;
  }
  // One untimed start of each first, so that both find their files cached.
  if (timeToFirstSwap(BRASTEL_RUN_DIR "/brastel", BRASTEL_RUN_DIR) < 0 || timeToFirstSwap(BARE_GLX, "/") < 0) {
    fprintf(stderr, "StartupBench: a program ended before its first frame\n");
    return 1;
  }
  for (auto& [name, function] : {std::pair{"Game", Game}, std::pair{"BareGlxWindow", BareGlxWindow}})
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(15)
        ->ReportAggregatesOnly(true);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Medians in milliseconds.
  const BenchTimes* gameTimes = reporter.find("Game");
  const BenchTimes* bareTimes = reporter.find("BareGlxWindow");
  const double game = gameTimes ? gameTimes->real : 0, bare = bareTimes ? bareTimes->real : 0;
  if (game > 0 && bare > 0)
    printf("\nexec to first frame, game / bare GLX window: %.2f (medians %.0f ms and %.0f ms)\n", game / bare, game,
           bare);
  benchmark::Shutdown();
  return 0;
}
