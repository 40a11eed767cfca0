# What the script tests share: a virtual X display, waiting for a program's
# window on it, and bounded waits. Source it; it sets -euo pipefail.
set -euo pipefail

SKIP=77  # the tests' "skipped" status (SKIP_RETURN_CODE)

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*" >&2; exit "$SKIP"; }

# until_true SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# false when SECONDS pass first (by the clock: a slow COMMAND does not
# stretch the wait).
until_true() {
  local end=$(( SECONDS + $1 )); shift
  while :; do
    "$@" && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# start_display: an Xvfb of its own for this test; sets DISPLAY, and stops it
# when the test ends (with whatever else stop_all is given).
display_pid=
start_display() {
  command -v Xvfb >/dev/null || skip "Xvfb is not installed"
  command -v xwininfo >/dev/null || skip "xwininfo (x11-utils) is not installed"
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  # -noreset: without it the server starts afresh, and compiles its keymap
  # again, each time its last client leaves: every look at the display
  # while a GUI is still starting. On a loaded machine that keeps it
  # restarting while the GUI connects.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  display_pid=$!
  local n
  read -r -t 30 n <"$fifo" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$n"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

# has_window NAME: a window of the program NAME is shown on the display.
# Each look at the display is bounded: a server that stops answering fails
# the wait that uses it instead of holding the test until its time-out.
has_window() {
  local id
  for id in $(timeout 10 xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) .*(\"$1\" \"[^\"]*\").*/\1/p"); do
    timeout 10 xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}

# window_or_end NAME PID: the program NAME shows a window, or the process
# PID has ended (there is nothing more to wait for).
window_or_end() { has_window "$1" || gone "$2"; }

# ended PID: the process has ended (a child of this shell that this shell
# has not collected yet is a zombie).
ended() { [ ! -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null; }

# ours PID: the process is a child of this shell that is still there. bash
# collects a child that ends at once, by itself; from then on its number is
# free and may be given to any process of the machine, another test's X
# server among them. Process numbers are handed out in turn, so a number
# comes back only after all the others have been used: a look just before
# a signal is safe, a look seconds before is not.
ours() { [ "$(sed -n 's/^[0-9]* (.*) [A-Za-z] \([0-9]*\) .*/\1/p' "/proc/$1/stat" 2>/dev/null)" = "$$" ]; }

# gone PID: a child of this shell that has ended, or been collected.
gone() { ! ours "$1" || ended "$1"; }

# ended_as NAME PID: the process PID, not a child of this shell, has ended,
# or its number now belongs to a process of another name.
ended_as() { ended "$2" || [ "$(cat "/proc/$2/comm" 2>/dev/null)" != "$1" ]; }

# stop PID: ends a process this test started (SIGTERM, SIGKILL after 10 s),
# and waits for it. A child already ended, stopped or collected is left
# alone, whoever holds its number now: every signal goes only to a child
# of this shell, looked up just before.
stop() {
  [ -n "${1:-}" ] || return 0
  if ours "$1" && ! ended "$1"; then
    kill -TERM "$1" 2>/dev/null || true
    until_true 10 gone "$1" || { ours "$1" && kill -KILL "$1" 2>/dev/null; } || true
  fi
  wait "$1" 2>/dev/null || true
}

work="$(mktemp -d)"
cleanup_steps=()
finish() {
  local i
  for (( i = ${#cleanup_steps[@]} - 1; i >= 0; i-- )); do eval "${cleanup_steps[i]}" || true; done
  stop "$display_pid"
  rm -rf --one-file-system "$work"
}
trap finish EXIT
