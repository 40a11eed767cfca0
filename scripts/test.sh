#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
# The fuzz targets run for a short fixed time each.
bash scripts/fuzz.sh
cd build
QT_QPA_PLATFORM=offscreen ctest -j"$jobs" --output-on-failure --timeout 300
