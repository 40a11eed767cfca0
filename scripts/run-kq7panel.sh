#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts KQ7Panel.
#
#   bash scripts/run-kq7panel.sh               for a real controller
#   bash scripts/run-kq7panel.sh --simulated   with a simulated KQ7 as device
#                                              05 at 38400 baud on COM3; it
#                                              stops when KQ7Panel ends
#   --program LQ7Panel, LF3Panel, KN7Panel or KW9Panel
#                                              starts that GUI instead; with
#                                              --simulated, an LQ7 or LF3 on
#                                              COM3 as above, a KN7 at
#                                              127.0.0.2:5001 (type that
#                                              address), or a KW9 on a
#                                              simulated USB bus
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
        KQ7Panel|LQ7Panel|LF3Panel|KN7Panel|KW9Panel) ;;
        *) echo "run-kq7panel.sh: --program wants KQ7Panel, LQ7Panel, LF3Panel, KN7Panel or KW9Panel" >&2; exit 2 ;;
      esac ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run-kq7panel.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$program" in
  LQ7Panel) model=lq7 ;;
  LF3Panel) model=lf3 ;;
  KN7Panel) model=kn7 ;;
  KW9Panel) model=kw9 ;;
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

out="$(mktemp)"
case "$model" in
  # COM3 of the build's application folder, as device 05 at 38400 baud; the
  # simulator puts back whatever COM3 was when it ends.
  kq7|lq7|lf3) set -- --app "$app" --com 3 --id 05 --baud 38400 ;;
  kn7) set -- --tcp 127.0.0.2 ;;
  kw9) set -- --usb ;;
esac
# The USB simulator's first lines name its bus; the others talk to the
# terminal.
if [ "$model" = kw9 ]; then
  "$build/sim/kinovar-sim" --model "$model" "$@" </dev/null >"$out" &
else
  "$build/sim/kinovar-sim" --model "$model" "$@" </dev/null &
fi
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
# Wait (bounded) until the simulated controller can be reached: COM3 leads
# to its pseudo-terminal, it listens on TCP, or it names its USB bus.
ready() {
  case "$model" in
    kn7) (exec 3<>/dev/tcp/127.0.0.2/5001) 2>/dev/null ;;
    kw9) grep -q 'KINOVAR_SIM_USB_SOCKET=' "$out" ;;
    *) case "$(readlink "$app/EXE/ports/COM3" 2>/dev/null)" in /dev/pts/*) true ;; *) false ;; esac ;;
  esac
}
for _ in $(seq 1 100); do
  ready && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "run-kq7panel.sh: the simulated controller did not start" >&2; exit 1; }
  sleep 0.1
done
ready || { echo "run-kq7panel.sh: the simulated controller could not be reached" >&2; exit 1; }
if [ "$model" = kw9 ]; then
  KINOVAR_SIM_USB_SOCKET="$(sed -n 's/.*KINOVAR_SIM_USB_SOCKET=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
  usblib="$(sed -n 's/.*LD_LIBRARY_PATH=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
  export KINOVAR_SIM_USB_SOCKET
  export LD_LIBRARY_PATH="$usblib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi
[ "$model" = kn7 ] && echo "run-kq7panel.sh: type 127.0.0.2 as Device IP."
echo "run-kq7panel.sh: starting $program; the simulated controller stops when it ends."
status=0
"$app/$program" || status=$?
exit "$status"
