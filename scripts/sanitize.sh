#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them; needs the services of
# scripts/services.sh running (scripts/test.sh starts them first).
#
# - build-asan/: every test area but the end-to-end one (which plays the
#   game for seconds at a time) and the install one (which installs and
#   packages the build as a player gets it), under AddressSanitizer and
#   UndefinedBehaviorSanitizer with leak detection on. A test that leaks,
#   touches memory it should not or meets undefined behaviour fails.
# - build-tsan/: the sound output and mixer tests, and the writer thread of
#   the player's files, under ThreadSanitizer: the places where two threads
#   share data.
#
# New test folders are picked up by area. Each test carries its own time
# limit, longer in sanitizer builds (Tests/CMakeLists.txt). Fails when any
# test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0

# The areas: every folder of Tests/ with sources, less Support, EndToEnd and Install.
areas=()
for dir in Tests/*/; do
  area=$(basename "$dir")
  case "$area" in Support | EndToEnd | Install | Desktop) continue ;; esac
  compgen -G "$dir*.cpp" >/dev/null && areas+=("$area")
done
targets=()
for area in "${areas[@]}"; do targets+=("${area}Tests"); done
pattern="^($(IFS='|'; echo "${areas[*]}"))\\."

# LeakSanitizer's own tracer now and then dies as it stops a GL test's threads
# at the process's end ("Tracer caught signal 11", then "LeakSanitizer has
# encountered a fatal error"): it reads a dynamic TLS block of the driver's at
# an address that is not one. Whether it happens hangs on the process's
# environment and layout, not on the test, and it reports no leak. When every
# failed test failed only so, they run once more with LeakSanitizer not
# reading threads' TLS (the loader's own block that only TLS reaches is
# suppressed), and must pass; any other failure stands as it is.
rerun_lsan_fatal_errors() {
  local failed lsan
  failed=$(cut -d: -f2- Testing/Temporary/LastTestsFailed.log | sort)
  lsan=$(awk '
    / Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); name = $0; fatal = 0; other = 0; next }
    /LeakSanitizer has encountered a fatal error/ { fatal = 1 }
    /\[  FAILED  \]|ERROR: AddressSanitizer|ERROR: LeakSanitizer: detected|runtime error:/ { other = 1 }
    /" end time: / { if (fatal && !other) print name }
  ' Testing/Temporary/LastTest.log | sort)
  if [ -z "$failed" ] || [ "$failed" != "$(comm -12 <(echo "$failed") <(echo "$lsan"))" ]; then
    return 1
  fi
  echo "sanitize: LeakSanitizer's tracer died at the end of:"
  echo "$failed" | sed 's/^/  /'
  echo "sanitize: running those once more, LeakSanitizer reading no TLS"
  LSAN_OPTIONS="use_tls=0:suppressions=$PWD/../Tests/LeakSanitizerWithoutTls.supp" ctest --rerun-failed --output-on-failure
}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRASTEL_SANITIZE=address,undefined -DBRASTEL_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j2 --target "${targets[@]}"
echo "sanitize: ${areas[*]} under AddressSanitizer and UndefinedBehaviorSanitizer"
(
  cd build-asan
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest -j2 --output-on-failure -R "$pattern" && exit 0
  rerun_lsan_fatal_errors
) || status=1

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRASTEL_SANITIZE=thread -DBRASTEL_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j2 --target AudioTests PlayerFilesTests
echo "sanitize: the sound output and mixer tests and the writer thread under ThreadSanitizer"
(
  cd build-tsan
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/../Tests/Audio/ThreadSanitizer.supp"
  ctest -j2 --output-on-failure -R '^Audio\.(.*Mixer|.*SoundOutput|.*Playback)|^PlayerFiles\.(WriterThread|WarKeeping)\.'
) || status=1

exit $status
