#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts KQ7Panel.
#
#   bash scripts/run-kq7panel.sh               for a real controller
#   bash scripts/run-kq7panel.sh --simulated   with a simulated KQ7 as device
#                                              05 at 38400 baud on COM3; it
#                                              stops when KQ7Panel ends
#   --program LQ7Panel or LF3Panel             starts that GUI instead (with
#                                              --simulated, an LQ7 or LF3)
# KINOVAR_BUILD_DIR names the build folder (default build); KINOVAR_JOBS=N
# builds with N jobs instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."

simulated=0
program=KQ7Panel
while [ $# -gt 0 ]; do
  case "$1" in
    --simulated) simulated=1 ;;
    --program)
      program="${2:-}"; shift
      case "$program" in
        KQ7Panel|LQ7Panel|LF3Panel) ;;
        *) echo "run-kq7panel.sh: --program wants KQ7Panel, LQ7Panel or LF3Panel" >&2; exit 2 ;;
      esac ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-kq7panel.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$program" in
  LQ7Panel) model=lq7 ;;
  LF3Panel) model=lf3 ;;
  *) model=kq7 ;;
esac

# A window needs a display: say so now rather than after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-kq7panel.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session, or for a headless check: xvfb-run -a bash scripts/run-kq7panel.sh${*:+ $*}" >&2
  exit 1
fi

build="${KINOVAR_BUILD_DIR:-build}"
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=OFF
cmake --build "$build" -j"${KINOVAR_JOBS:-$(nproc)}"
app="$(cd "$build/app" && pwd)"

if [ "$simulated" -eq 0 ]; then
  exec "$app/$program"
fi

# COM3 of the build's application folder, as device 05 at 38400 baud; the
# simulator puts back whatever COM3 was when it ends.
"$build/sim/kinovar-sim" --model "$model" --app "$app" --com 3 --id 05 --baud 38400 </dev/null &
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
# Wait (bounded) for COM3 to lead to its pseudo-terminal, so that
# KQ7Panel's first search already finds it.
for _ in $(seq 1 100); do
  case "$(readlink "$app/EXE/ports/COM3" 2>/dev/null)" in /dev/pts/*) break ;; esac
  kill -0 "$sim_pid" 2>/dev/null || { echo "run-kq7panel.sh: the simulated controller did not start" >&2; exit 1; }
  sleep 0.1
done
echo "run-kq7panel.sh: starting $program; the simulated controller stops when it ends."
status=0
"$app/$program" || status=$?
exit "$status"
