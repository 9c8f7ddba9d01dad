#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: installs what is missing,
# builds, starts a virtual X server and a sound server with a null sink, runs
# the fuzz targets for a bounded time, every test with CTest, then the tests
# again under sanitizers (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
source scripts/services.sh
start_services
status=0
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh || status=1
fi
(cd build && ctest -j2 --output-on-failure --timeout 300) || status=1
scripts/sanitize.sh || status=1
exit $status
