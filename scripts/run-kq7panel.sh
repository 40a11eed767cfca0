#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts KQ7Panel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec ./build/app/KQ7Panel
