#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short fixed
# time (FUZZ_SECONDS, default 20). A crash fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKINOVAR_BUILD_FUZZ=ON -DKINOVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all -j"$(nproc)"
targets=$(cat build-fuzz/fuzz_targets.txt)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
for t in ${targets//;/ }; do
  exe=$(find build-fuzz -type f -name "$t" -perm -u+x | head -n1)
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  # Seeds live beside the target, in the seeds/ folder of its fuzz/ folder.
  seeds=""
  dir=$(grep -l -w "$t" fuzz/*/CMakeLists.txt | head -n1 | xargs -r dirname)
  [ -n "$dir" ] && [ -d "$dir/seeds" ] && seeds=$dir/seeds
  echo "fuzzing $t for ${seconds}s"
  if [ -n "$seeds" ]; then
    "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" "$seeds" 2>build-fuzz/$t.log || { tail -40 build-fuzz/$t.log; exit 1; }
  else
    "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>build-fuzz/$t.log || { tail -40 build-fuzz/$t.log; exit 1; }
  fi
done
echo "fuzzing done"
