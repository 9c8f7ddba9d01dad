#!/usr/bin/env bash
# Builds the libFuzzer targets in Fuzz/ with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time
# (FUZZ_SECONDS, 30 by default), starting from its seed corpus in
# Fuzz/Corpus/<target>/ when there is one. Fails when a target finds a crash.
# The random seed is fixed (FUZZ_SEED, 1 by default) so that a run explores
# the same inputs in the same order: a failure can be replayed, and a run
# that passed stays passing. Set FUZZ_SEED=0 for a fresh seed each time.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
targets=(Fuzz/*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in Fuzz/: nothing was fuzzed" >&2
  exit 1
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it): nothing was fuzzed" >&2
  exit 1
fi
seconds="${FUZZ_SECONDS:-30}"
seed="${FUZZ_SEED:-1}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRASTEL_FUZZ=ON -DBRASTEL_TESTS=OFF -DBRASTEL_BENCHMARKS=OFF >/dev/null
status=0
for src in "${targets[@]}"; do
  name="$(basename "$src" .cpp)"
  cmake --build build-fuzz -j2 --target "$name"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work" build-fuzz/artifacts
  seeds=()
  if [ -d "Fuzz/Corpus/$name" ]; then seeds=("Fuzz/Corpus/$name"); fi
  echo "fuzz: $name for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 build-fuzz/Fuzz/"$name" -max_total_time="$seconds" -seed="$seed" -print_final_stats=0 \
      -artifact_prefix=build-fuzz/artifacts/"$name"- "$work" "${seeds[@]}" >build-fuzz/"$name".log 2>&1; then
    echo "fuzz: $name FAILED; the end of its log:" >&2
    tail -n 40 build-fuzz/"$name".log >&2
    status=1
  fi
done
exit $status
