#!/usr/bin/env bash
# Installs what is missing, builds the programs in build/ and starts KQ7Panel
# from its application folder, build/app/KQ7Panel.
#
#   bash scripts/run-kq7panel.sh               for a real controller
#   bash scripts/run-kq7panel.sh --simulated   with a simulated KQ7 as device
#                                              05 at 38400 baud on COM3; it
#                                              stops when KQ7Panel ends
#   --program LQ7Panel, LF3Panel, KN7Panel or KW9Panel
#                                              starts that GUI instead; with
#                                              --simulated, an LQ7 or LF3 on
#                                              COM3 as above, a KN7 at
#                                              127.0.0.2:5001 (or the next
#                                              free 127.0.0.x, as printed:
#                                              type that address), or a KW9
#                                              on a simulated USB bus
# A simulated run uses an application folder of its own, made for the run
# and removed when it ends, so it leaves nothing in the GUI's own folder.
# For a serial controller that folder starts with the simulated one's
# settings (COM3, 38400 baud, ID 05), so the first window shows them.
# KINOVAR_BUILD_DIR names the build folder (default build); KINOVAR_JOBS=N
# builds with N jobs instead of one per core; KINOVAR_SKIP_BUILD=1 starts
# what that folder holds without installing or building anything.
set -euo pipefail
cd "$(dirname "$0")/.."
me=run-kq7panel.sh

given=("$@")
simulated=0
program=KQ7Panel
while [ $# -gt 0 ]; do
  case "$1" in
    --simulated) simulated=1 ;;
    --program)
      program="${2:-}"; shift
      case "$program" in
        KQ7Panel|LQ7Panel|LF3Panel|KN7Panel|KW9Panel) ;;
        *) echo "$me: --program wants KQ7Panel, LQ7Panel, LF3Panel, KN7Panel or KW9Panel" >&2; exit 2 ;;
      esac ;;
    -h|--help) sed -n '2,/^[^#]/p' "$0" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
    *) echo "$me: unknown option $1 (try --help)" >&2; exit 2 ;;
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

# A window needs a display: say so now rather than after the build, with the
# command as it was given.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  again="xvfb-run -a bash scripts/run-kq7panel.sh"
  [ "${#given[@]}" -eq 0 ] || again+="$(printf ' %q' "${given[@]}")"
  echo "$me: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run it in a desktop session, or for a headless check: $again" >&2
  exit 1
fi

build="${KINOVAR_BUILD_DIR:-build}"
if [ "${KINOVAR_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  # The tree is configured once (ninja configures it again when a CMake file
  # changes); a tree left with other settings is set back to these.
  if ! grep -qx 'KINOVAR_BUILD_TESTS:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINOVAR_BUILD_TESTS=OFF
  fi
  cmake --build "$build" -j"${KINOVAR_JOBS:-$(nproc)}"
fi
[ -d "$build" ] || { echo "$me: $build/app/$program/$program is not built (there is no folder $build; run without KINOVAR_SKIP_BUILD=1 to build it)" >&2; exit 1; }
build="$(cd "$build" && pwd)"
app="$build/app/$program"
if [ ! -x "$app/$program" ]; then
  if [ "${KINOVAR_SKIP_BUILD:-0}" = 1 ]; then
    echo "$me: $app/$program is not built (the folder $build does not hold it; run without KINOVAR_SKIP_BUILD=1 to build it)" >&2
  else
    echo "$me: $app/$program is not built" >&2
  fi
  exit 1
fi

if [ "$simulated" -eq 0 ]; then
  exec "$app/$program"
fi

# The run's own application folder: the GUI, its library and its tools
# hard-linked (copied where that fails) from the built folder, never
# symbolically linked, since a program finds its folder from its own path
# with links resolved. The settings it writes go with it.
mkdir -p "$build/run"
run_app="$(mktemp -d "$build/run/$program.XXXXXX")"
out="$run_app.sim-output"
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$run_app" "$out"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
place() { ln -f "$1" "$2" 2>/dev/null || cp -p "$1" "$2"; }
mkdir "$run_app/EXE"
place "$app/$program" "$run_app/$program"
place "$app/libKinovarCom.so" "$run_app/libKinovarCom.so"
for f in "$app/EXE"/*; do
  if [ -f "$f" ] && [ -x "$f" ]; then place "$f" "$run_app/EXE/${f##*/}"; fi
done

# Starts the simulated controller and waits (bounded) until it says that it
# serves, which it prints only once its line, socket or bus is open. Returns
# its exit status when it ends before that (3: the TCP address is taken).
start_sim() {
  "$build/sim/kinovar-sim" --model "$model" "$@" </dev/null >"$out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 300); do
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      local status=0
      wait "$sim_pid" || status=$?
      sim_pid=
      return "$status"
    fi
    grep -q 'Stop it with Ctrl+C' "$out" && return 0
    sleep 0.1
  done
  echo "$me: the simulated controller did not start within 30 s:" >&2
  cat "$out" >&2
  exit 1
}

case "$model" in
  # COM3 of the run's folder, as device 05 at 38400 baud.
  kq7|lq7|lf3)
    printf '%s\r\n' COM3 38400 05 >"$run_app/EXE/commsetup.ini"
    status=0
    start_sim --app "$run_app" --com 3 --id 05 --baud 38400 || status=$?
    [ "$status" -eq 0 ] || { cat "$out" >&2; echo "$me: the simulated controller did not start (exit $status)" >&2; exit 1; } ;;
  # The first of 127.0.0.2 ... 127.0.0.20 that no other program holds.
  kn7)
    address=
    for n in $(seq 2 20); do
      status=0
      start_sim --tcp "127.0.0.$n" || status=$?
      if [ "$status" -eq 0 ]; then address="127.0.0.$n"; break; fi
      if [ "$status" -ne 3 ]; then
        cat "$out" >&2; echo "$me: the simulated controller did not start (exit $status)" >&2; exit 1
      fi
      echo "$me: 127.0.0.$n:5001 is taken by another program; trying the next address." >&2
    done
    [ -n "$address" ] || { echo "$me: no free address for the simulated KN7 (127.0.0.2 to 127.0.0.20, TCP port 5001, are all taken)" >&2; exit 1; } ;;
  kw9)
    status=0
    start_sim --usb || status=$?
    [ "$status" -eq 0 ] || { cat "$out" >&2; echo "$me: the simulated controller did not start (exit $status)" >&2; exit 1; }
    KINOVAR_SIM_USB_SOCKET="$(sed -n 's/.*KINOVAR_SIM_USB_SOCKET=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
    usblib="$(sed -n 's/.*LD_LIBRARY_PATH=\([^ ]*\) .*/\1/p' "$out" | head -n 1)"
    export KINOVAR_SIM_USB_SOCKET
    export LD_LIBRARY_PATH="$usblib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ;;
esac
sed -n '1p' "$out"
case "$model" in
  kq7) echo "$me: the first window shows COM3, 38400 baud, ID 05: press RS-485 to connect (or Search to find it), then Main Control Screen in the launcher (Select Control) for the main screen." ;;
  # LQ7Panel and LF3Panel have no launcher: RS-485 opens the main screen.
  lq7|lf3) echo "$me: the first window shows COM3, 38400 baud, ID 05: press RS-485 to connect (or Search to find it); the main screen opens." ;;
  kn7) echo "$me: type $address as Device IP and press Ethernet, then Program & Control for the main screen." ;;
  kw9) echo "$me: the Select Device window lists the simulated KW9: click it, then press OK." ;;
esac
echo "$me: starting $program in $run_app; the simulated controller (process $sim_pid) stops when it ends."
# In the background, so that a signal to this script ends the GUI at once.
"$run_app/$program" &
gui_pid=$!
trap 'kill -TERM "$gui_pid" 2>/dev/null; wait "$gui_pid"; exit 130' INT
trap 'kill -TERM "$gui_pid" 2>/dev/null; wait "$gui_pid"; exit 143' TERM
status=0
wait "$gui_pid" || status=$?
exit "$status"
