#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short fixed
# time (FUZZ_SECONDS per target, default 15: all of them together take about
# two minutes). A crash, a sanitizer report, a leak or an input that runs
# longer than FUZZ_TIMEOUT seconds (default 30) fails the script; the input
# is kept under <build>/artifacts/.
#   FUZZ_BUILD_DIR  the build folder (default build-fuzz)
#   FUZZ_JOBS       build jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
timeout=${FUZZ_TIMEOUT:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKINOVAR_BUILD_FUZZ=ON -DKINOVAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$jobs"
targets=$(cat "$build/fuzz_targets.txt")
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
# Undefined behaviour ends the run with a stack (the build also makes it
# fatal; this covers anything built without that).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}
mkdir -p "$build/artifacts"
for t in ${targets//;/ }; do
  exe=$(find "$build" -type f -name "$t" -perm -u+x | head -n1)
  [ -n "$exe" ] || { echo "fuzz target $t was not built"; exit 1; }
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  # Seeds and an optional dictionary live beside the target, in its fuzz/ folder.
  args=()
  dir=$(grep -l -w "$t" fuzz/*/CMakeLists.txt | head -n1 | xargs -r dirname)
  if [ -n "$dir" ]; then
    for dict in "$dir"/*.dict; do
      [ -f "$dict" ] && args+=("-dict=$dict")
    done
  fi
  dirs=("$corpus")
  [ -n "$dir" ] && [ -d "$dir/seeds" ] && dirs+=("$dir/seeds")
  log=$build/$t.log
  echo "fuzzing $t for ${seconds}s"
  status=0
  "$exe" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$build/artifacts/$t-" "${args[@]}" "${dirs[@]}" 2>"$log" || status=$?
  # A report that did not end the run fails it all the same.
  if [ "$status" -ne 0 ] || grep -q -E "runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer|ERROR: libFuzzer" "$log"; then
    tail -60 "$log"
    echo "fuzz target $t failed (exit $status); log: $log"
    ls "$build/artifacts/$t-"* 2>/dev/null || true
    exit 1
  fi
done
echo "fuzzing done"
