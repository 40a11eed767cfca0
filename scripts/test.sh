#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test; then runs
# the whole suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (KINOVAR_SKIP_SANITIZERS=1 leaves that stage out).
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
Usage: bash scripts/test.sh
Installs what is missing, builds in build-tests/ and runs every test, then
the sanitizer stage in build-asan/. It takes no arguments; these variables
change it:
  KINOVAR_JOBS=N             build and test with N jobs (default: one per core)
  KINOVAR_SKIP_SANITIZERS=1  leave the sanitizer stage out
  FUZZ_JOBS=N                jobs for the fuzz targets (default: KINOVAR_JOBS)
USAGE
}
case "${1:-}" in
  "") ;;
  -h|--help) usage; exit 0 ;;
  *) echo "test.sh: unknown argument $1" >&2; usage >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
# KINOVAR_JOBS=N builds and tests with N jobs instead of one per core.
jobs=${KINOVAR_JOBS:-$(nproc)}
export FUZZ_JOBS=${FUZZ_JOBS:-$jobs}
# The tests build in build-tests/, apart from the run command's build/, so
# neither rebuilds the other's tree and both can run at once.
# A missing umockdev fails the configuration instead of quietly dropping the
# production USB tests.
# Built without debug information, and the test programs themselves without
# optimisation: this is the bulk of the compile time, and neither changes
# what the tests check.
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DKINOVAR_TEST_COMPILE_OPTIONS="-O0" -DKINOVAR_REQUIRE_UMOCKDEV=ON
cmake --build build-tests -j"$jobs"
# The fuzz targets run for a short fixed time each.
bash scripts/fuzz.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build-tests -j"$jobs" --output-on-failure --timeout 300 --no-tests=error

if [ "${KINOVAR_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "sanitizer stage skipped (KINOVAR_SKIP_SANITIZERS=1)"
  exit 0
fi

# Every program, library and test again, built with the sanitizers; the tests
# start the sanitizer builds of the tools and GUIs too. -O1 -g1 compiles much
# faster than -O2 -g and still names function, file and line in a report.
# The benchmarks are left out of this build: no test runs them.
start=$SECONDS
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DKINOVAR_BUILD_TESTS=ON -DKINOVAR_BUILD_BENCH=OFF -DKINOVAR_SANITIZE=ON -DKINOVAR_REQUIRE_UMOCKDEV=ON \
  -DKINOVAR_TEST_COMPILE_OPTIONS="-O0"
cmake --build build-asan -j"$jobs"
built=$SECONDS
# The first report ends the process, so its test fails. Leaks are not
# checked: Qt's own start-up and exit in the tools leave allocations that
# vary from run to run and whose stacks hold no frame of this code to tell
# them apart by, so a leak check would fail runs at random.
status=0
ASAN_OPTIONS="halt_on_error=1:detect_leaks=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 300 --no-tests=error || status=$?
# A report from a program a test started counts even when the test did not
# notice how that program ended: LastTest.log holds the output of every test,
# passed ones included.
if grep -E -n ": runtime error: |ERROR: [A-Za-z]+Sanitizer|^SUMMARY: [A-Za-z]+Sanitizer" \
  build-asan/Testing/Temporary/LastTest.log; then
  echo "sanitizer reports in the test output (build-asan/Testing/Temporary/LastTest.log)"
  status=1
fi
echo "sanitizer stage: $((SECONDS - start)) s (build $((built - start)) s, tests $((SECONDS - built)) s)"
exit "$status"
