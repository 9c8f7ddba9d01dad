#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: installs what is missing,
# builds, starts a virtual X server and a sound server with a null sink, runs
# the fuzz targets for a bounded time, every test with CTest, then the tests
# again under sanitizers (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's time is printed as it ends, to see where a run's time goes.
step_start=$SECONDS
step_done() {
  echo "test: $1 took $((SECONDS - step_start)) s"
  step_start=$SECONDS
}
scripts/install-deps.sh
step_done "installing"
scripts/build.sh
step_done "the build"
source scripts/services.sh
start_services
status=0
# The fuzz step runs through bash, so a lost run bit cannot skip it; a
# missing script fails the run.
if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh || status=1
else
  echo "test: scripts/fuzz.sh is missing: the fuzz step cannot run" >&2
  status=1
fi
step_done "the fuzz step"
# Every test carries its own time limit (the TIMEOUT property set in
# Tests/CMakeLists.txt).
(cd build && ctest -j2 --output-on-failure) || status=1
step_done "the tests"
scripts/sanitize.sh || status=1
step_done "the sanitizer runs"
echo "test: $SECONDS s in all"
exit $status
