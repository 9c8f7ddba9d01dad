#!/usr/bin/env bash
# Configures and builds the game with its tests and benchmarks into build/,
# as RelWithDebInfo (the tests' build); with --release, the game alone into
# build-release/, as Release, for playing and for the Debian package
# ((cd build-release && cpack -G DEB)). Both are built with Debian's
# hardening flags and keep their assertions on.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--release" ]; then
  echo "build-release/: a Release build of the game, hardened as Debian's packages, assertions on"
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRASTEL_TESTS=OFF -DBRASTEL_BENCHMARKS=OFF >/dev/null
  cmake --build build-release -j2
else
  echo "build/: a RelWithDebInfo build of the game, its tests and benchmarks, hardened as Debian's packages, assertions on"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j2
fi
