#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts KN7Panel.
#
#   bash scripts/run-kn7panel.sh               for a real controller
#   bash scripts/run-kn7panel.sh --simulated   with a simulated KN7 on
#                                              127.0.0.2:5001 (type that
#                                              address); it stops when
#                                              KN7Panel ends
# KINOVAR_BUILD_DIR names the build folder (default build); KINOVAR_JOBS=N
# builds with N jobs instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."

simulated=0
for arg in "$@"; do
  case "$arg" in
    --simulated) simulated=1 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-kn7panel.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

# A window needs a display: say so now rather than after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-kn7panel.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session, or for a headless check: xvfb-run -a bash scripts/run-kn7panel.sh${*:+ $*}" >&2
  exit 1
fi

build="${KINOVAR_BUILD_DIR:-build}"
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=OFF
cmake --build "$build" -j"${KINOVAR_JOBS:-$(nproc)}"
app="$(cd "$build/app" && pwd)"

if [ "$simulated" -eq 0 ]; then
  exec "$app/KN7Panel"
fi

"$build/sim/kinovar-sim" --model kn7 --tcp 127.0.0.2 </dev/null &
sim_pid=$!
stop_sim() {
  if kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Wait (bounded) until the simulated controller listens.
for _ in $(seq 1 100); do
  (exec 3<>/dev/tcp/127.0.0.2/5001) 2>/dev/null && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run-kn7panel.sh: the simulated controller did not start" >&2; exit 1; }
  sleep 0.1
done
echo "run-kn7panel.sh: starting KN7Panel; type 127.0.0.2 as Device IP. The simulated controller stops when it ends."
status=0
"$app/KN7Panel" || status=$?
exit "$status"
