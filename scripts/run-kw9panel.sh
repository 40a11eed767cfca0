#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts KW9Panel.
#
#   bash scripts/run-kw9panel.sh               for a real controller
#   bash scripts/run-kw9panel.sh --simulated   with a simulated KW9 on the
#                                              simulated USB bus; it stops
#                                              when KW9Panel ends
# KINOVAR_BUILD_DIR names the build folder (default build); KINOVAR_JOBS=N
# builds with N jobs instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."

simulated=0
while [ $# -gt 0 ]; do
  case "$1" in
    --simulated) simulated=1 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-kw9panel.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done

# A window needs a display: say so now rather than after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-kw9panel.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session, or for a headless check: xvfb-run -a bash scripts/run-kw9panel.sh${*:+ $*}" >&2
  exit 1
fi

build="${KINOVAR_BUILD_DIR:-build}"
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=OFF
cmake --build "$build" -j"${KINOVAR_JOBS:-$(nproc)}"
app="$(cd "$build/app" && pwd)"

if [ "$simulated" -eq 0 ]; then
  exec "$app/KW9Panel"
fi

out="$(mktemp)"
"$build/sim/kinovar-sim" --model kw9 --usb </dev/null >"$out" &
sim_pid=$!
stop_sim() {
  if kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$out"
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Wait (bounded) until the simulated controller says where its bus is.
socket=""
for _ in $(seq 1 100); do
  socket="$(sed -n 's/.*KINOVAR_SIM_USB_SOCKET=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
  [ -n "$socket" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run-kw9panel.sh: the simulated controller did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$socket" ] || { echo "run-kw9panel.sh: the simulated controller named no USB bus" >&2; exit 1; }
usblib="$(sed -n 's/.*LD_LIBRARY_PATH=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
echo "run-kw9panel.sh: starting KW9Panel on the simulated USB bus; the simulated controller stops when it ends."
status=0
KINOVAR_SIM_USB_SOCKET="$socket" LD_LIBRARY_PATH="$usblib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$app/KW9Panel" || status=$?
exit "$status"
