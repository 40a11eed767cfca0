#!/usr/bin/env bash
# The run command up to its GUI's first window: runs
# scripts/run-kq7panel.sh with the arguments given on the X display in
# DISPLAY, and ends it as soon as a window of the GUI is shown. Time the
# whole of this script (with /usr/bin/time, or several runs of it) to get the
# start-up time; build first, so that the run has nothing to rebuild. It
# gives up after FIRST_WINDOW_LIMIT seconds (default 600).
#   DISPLAY=:N bench/startup/first_window.sh [--simulated] [--program GUI]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ -n "${DISPLAY:-}" ] || { echo "first_window.sh: set DISPLAY (e.g. start Xvfb :99 first)" >&2; exit 2; }
program=KQ7Panel
args=("$@")
while [ $# -gt 0 ]; do
  [ "$1" = --program ] && program="${2:-}"
  shift
done
bash "$here/../../scripts/run-kq7panel.sh" "${args[@]}" >/dev/null 2>&1 &
pid=$!
shown() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *\(0x[0-9a-f]*\) .*(\"$program\" \"[^\"]*\").*/\1/p"); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
status=1
deadline=$((SECONDS + ${FIRST_WINDOW_LIMIT:-600}))
while [ "$SECONDS" -lt "$deadline" ]; do
  if shown; then status=0; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ "$status" -eq 0 ] || echo "first_window.sh: no window of $program appeared" >&2
exit "$status"
