#!/usr/bin/env bash
# The run command against the simulated controller, for each GUI, on a
# virtual display: the GUI shows its window from an application folder made
# for the run; when it ends, the simulated controller stops, the run's folder
# is gone and the GUI's own folder has no port map (so serial ports fall
# back to /dev/ttyUSB<n-1>). A real-mode start of each GUI follows. Before
# all that, the hint it gives when there is no display, its message for a
# build folder that does not exist or lacks the GUI, and the test command's
# refusal of an argument it does not know (before it builds anything).
#   run_command_test.sh BUILD_DIR SOURCE_DIR
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
build="$(cd "$1" && pwd)"
src="$2"
# Without a display it stops at once, and its hint repeats the options given.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$src/scripts/run-kq7panel.sh" --simulated --program KN7Panel \
  >"$work/hint.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'xvfb-run -a bash scripts/run-kq7panel.sh --simulated --program KN7Panel$' "$work/hint.out" ||
  fail "no-display hint (exit $status): $(cat "$work/hint.out")"

# Nothing to start with KINOVAR_SKIP_BUILD=1: the message names the program
# and how to build it, for a build folder that is missing and for one that
# lacks the program.
mkdir -p "$work/empty-build"
while read -r case_name folder; do
  status=0
  KINOVAR_SKIP_BUILD=1 KINOVAR_BUILD_DIR="$work/$folder" QT_QPA_PLATFORM=offscreen \
    bash "$src/scripts/run-kq7panel.sh" >"$work/unbuilt.out" 2>&1 || status=$?
  [ "$status" -eq 1 ] &&
    grep -q "^run-kq7panel.sh: $work/$folder/app/KQ7Panel/KQ7Panel is not built (.*run without KINOVAR_SKIP_BUILD=1 to build it)$" \
      "$work/unbuilt.out" ||
    fail "$case_name (exit $status): $(cat "$work/unbuilt.out")"
done <<'CASES'
missing-build-folder no-such-build
build-folder-without-the-program empty-build
CASES

status=0
bash "$src/scripts/test.sh" --no-such-option >"$work/testsh.out" 2>&1 || status=$?
[ "$status" -eq 2 ] && grep -q '^Usage: bash scripts/test.sh' "$work/testsh.out" ||
  fail "test.sh with an unknown argument (exit $status): $(cat "$work/testsh.out")"

start_display

# start_run ARGS... >OUT: the run command in the background; $! is its pid.
start_run() {
  KINOVAR_SKIP_BUILD=1 KINOVAR_BUILD_DIR="$build" bash "$src/scripts/run-kq7panel.sh" "$@" &
}

for program in KQ7Panel LQ7Panel LF3Panel KN7Panel KW9Panel; do
  out="$work/$program.out"
  start_run --simulated --program "$program" >"$out" 2>&1
  pid=$!
  cleanup_steps+=("stop $pid")
  until_true 90 has_window "$program" || fail "$program (simulated) showed no window: $(cat "$out")
X server log: $(cat "$work/xvfb.log")"
  run_app="$(sed -n "s/.*: starting $program in \(.*\); the simulated.*/\1/p" "$out")"
  [ -n "$run_app" ] && [ -d "$run_app/EXE" ] || fail "$program: no folder of the run named: $(cat "$out")"
  case "$run_app" in "$build/app/"*) fail "$program: the simulated run uses the GUI's own folder" ;; esac
  [ -x "$run_app/EXE/ProgTranslator" ] || fail "$program: the run's folder lacks the tools"
  sim_pid="$(sed -n 's/.*the simulated controller (process \([0-9]*\)).*/\1/p' "$out")"
  [ -n "$sim_pid" ] && kill -0 "$sim_pid" || fail "$program: the simulated controller is not running: $(cat "$out")"
  case "$program" in
    KQ7Panel|LQ7Panel|LF3Panel)
      [ -L "$run_app/EXE/ports/COM3" ] || fail "$program: COM3 of the run's folder is not mapped"
      [ "$(tr -d '\r' <"$run_app/EXE/commsetup.ini" | paste -sd ' ')" = "COM3 38400 05" ] ||
        fail "$program: the run's folder does not start with the simulated controller's settings"
      case "$program" in
        KQ7Panel) hint=': press RS-485 to connect (or Search to find it), then Main Control Screen in the launcher (Select Control) for the main screen\.$' ;;
        *) hint=': press RS-485 to connect (or Search to find it); the main screen opens\.$' ;;
      esac
      grep -q "$hint" "$out" || fail "$program: no hint what to press: $(cat "$out")" ;;
    KN7Panel)
      grep -q ': type 127\.0\.0\.[0-9]* as Device IP and press Ethernet, then Program & Control' "$out" ||
        fail "KN7Panel: no address printed: $(cat "$out")" ;;
    KW9Panel)
      grep -q 'simulated USB bus' "$out" || fail "KW9Panel: no simulated USB bus: $(cat "$out")"
      grep -q ': the Select Device window lists the simulated KW9: click it, then press OK' "$out" ||
        fail "KW9Panel: no hint what to press: $(cat "$out")" ;;
  esac

  stop "$pid"
  [ ! -e "$run_app" ] || fail "$program: the run's folder $run_app is left behind"
  until_true 10 ended_as kinovar-sim "$sim_pid" || fail "$program: the simulated controller outlived the run"
  [ ! -e "$build/app/$program/EXE/ports" ] || fail "$program: the GUI's own folder has a port map"

  # A real-mode start from the GUI's own folder.
  start_run --program "$program" >"$out" 2>&1
  pid=$!
  cleanup_steps+=("stop $pid")
  until_true 90 has_window "$program" || fail "$program (real) showed no window: $(cat "$out")
X server log: $(cat "$work/xvfb.log")"
  stop "$pid"
  [ ! -e "$build/app/$program/EXE/ports" ] || fail "$program: the real start made a port map"
done
echo "each GUI ran simulated and real; nothing of the simulated runs was left"
