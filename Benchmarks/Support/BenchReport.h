#pragma once

// What the benchmarks print beside Google Benchmark's table: the times of
// the run kept by name, and ratios of two of them measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Real (wall clock) and CPU time per iteration, in milliseconds.
struct BenchTimes {
  double real = 0, cpu = 0;
};

// Prints the console table and keeps each benchmark's times by its function
// name: with repetitions, their median; without, the run's own.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The mean, the spread and the like of repetitions are not kept; the
      // median comes after the repetitions and replaces them.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      times[run.run_name.function_name] = {run.GetAdjustedRealTime() * toMs, run.GetAdjustedCPUTime() * toMs};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The times of the named benchmark, or null when it did not run.
  const BenchTimes* find(const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() || it->second.real <= 0 || it->second.cpu <= 0 ? nullptr : &it->second;
  }
  std::map<std::string, BenchTimes> times;
};

// Prints "label: A / B (time), A / B (CPU)" for the benchmarks a and b, when
// both ran.
inline void printRatio(const MedianReporter& reporter, const char* label, const char* a, const char* b) {
  const BenchTimes* x = reporter.find(a);
  const BenchTimes* y = reporter.find(b);
  if (x && y) std::printf("%s: %.3f (time), %.3f (CPU)\n", label, x->real / y->real, x->cpu / y->cpu);
}
