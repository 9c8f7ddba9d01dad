// Every benchmark says what it measures: the build type it was built as
// (an optimised Release build measures otherwise than the tests'
// RelWithDebInfo), in Google Benchmark's context and on standard error for
// the benchmarks with a main of their own.
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
struct SayBuildType {
  SayBuildType() {
    benchmark::AddCustomContext("build_type", BRASTEL_BUILD_TYPE);
    std::fprintf(stderr, "A %s build (hardening %s, assertions on).\n", BRASTEL_BUILD_TYPE, BRASTEL_HARDENED);
  }
} sayBuildType;
}  // namespace
