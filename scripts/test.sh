#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Tests on, whatever an earlier build of the program alone left in the cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=ON
cmake --build build -j"$jobs"
# The fuzz targets run for a short fixed time each.
bash scripts/fuzz.sh
cd build
QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --output-on-failure --timeout 300 --no-tests=error
