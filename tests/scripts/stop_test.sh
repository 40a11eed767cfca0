#!/usr/bin/env bash
# The script tests' stop never signals a process it did not start: a test
# stops its programs at each step and again when it ends, and bash collects
# a child that ends by itself; by then the child's number may belong to
# another process (another test's X server, on a busy machine). Here, in a
# process-number namespace of the test's own, a stranger is given the
# number of such a child on purpose (ns_last_pid); a stop of that child must
# leave it running.
#   stop_test.sh
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${KINOVAR_PRIVATE_PIDS:-}" != 1 ]; then
  export KINOVAR_PRIVATE_PIDS=1
  for how in "unshare -p -f --mount-proc" "unshare -r -p -f --mount-proc"; do
    if $how true 2>/dev/null; then
      status=0
      # The test's shell is not the namespace's first process, which
      # adopts the processes whose parents have ended (the stranger's).
      # It leads a process group of its own, which holds all it starts.
      $how bash -c 'setsid -w bash "$1"; exit $?' stop_test "$0" || status=$?
      exit "$status"
    fi
  done
  echo "SKIPPED: no private process-number namespace (needs root, or unprivileged user namespaces)" >&2
  exit 77
fi

. "$here/lib.sh"
[ -w /proc/sys/kernel/ns_last_pid ] || skip "process numbers cannot be chosen here"

# stranger_with NUMBER: starts a process that is no child of this shell
# with the process number NUMBER; prints its number (another one where the
# namespace would not give it).
stranger_with() {
  (
    echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
    setsid sleep 300 </dev/null >/dev/null 2>&1 &
    echo $!
  )
}

# Two ways a child's number is freed before a stop: the test stopped it
# already (a stop at its step, then again at the end), or it ended by
# itself and bash collected it without being asked.
for case_name in stopped-before ended-by-itself; do
  case "$case_name" in
    stopped-before) sleep 300 & child=$!; stop "$child" ;;
    ended-by-itself) sleep 0.1 & child=$!; until_true 10 test ! -e "/proc/$child" || fail "$case_name: the child was not collected" ;;
  esac
  ended "$child" || fail "$case_name: the child is still there"
  stranger="$(stranger_with "$child")"
  cleanup_steps+=("kill -KILL $stranger 2>/dev/null")
  # Nothing else of the namespace starts a process meanwhile: this shell
  # waits for the stranger's number.
  [ "$stranger" = "$child" ] || fail "$case_name: the stranger got the number $stranger, not $child"
  stop "$child"
  ended "$stranger" && fail "$case_name: a stop ended the process now holding the child's number"
  kill -KILL "$stranger"
done
# late_stranger CHILD GROUP FILE: waits until CHILD is collected, then
# gives its number to a new process and writes that one's number to FILE.
# The stop's wait starts processes too (in this shell's process group
# GROUP), and one started between the choice of the number and the
# stranger would take it: the group is held stopped over that moment.
late_stranger() {
  while [ -e "/proc/$1" ]; do :; done
  kill -STOP -- "-$2"
  local i
  for (( i = 0; i < 100; i++ )); do
    ps -A -o pgid=,stat= | awk -v g="$2" '$1 == g && $2 !~ /^[TZ]/ { found = 1 } END { exit found }' && break
    sleep 0.1
  done
  echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
  sleep 300 </dev/null >/dev/null 2>&1 &
  echo $! >"$3"
  kill -CONT -- "-$2"
}
# The child ends only a while after the signal; bash collects it, and a
# watcher (no child of this shell, nor of its group) gives its number to a
# stranger at once, while the stop still waits for the child to end.
[ "$(ps -o pgid= -p $$)" -eq $$ ] || fail "the test's shell leads no process group of its own"
trap 'sleep 0.5; exit 0' TERM
bash -c 'trap "sleep 0.5; exit 0" TERM; while :; do sleep 0.05; done' &
child=$!
trap - TERM
(
  setsid bash -c "$(declare -f late_stranger); late_stranger \"\$@\"" watcher "$child" $$ "$work/late-stranger" </dev/null >/dev/null 2>&1 &
)
stop "$child"
until_true 10 test -s "$work/late-stranger" || fail "ends-after-the-signal: no stranger was started"
stranger="$(cat "$work/late-stranger")"
cleanup_steps+=("kill -KILL $stranger")
[ "$stranger" = "$child" ] || fail "ends-after-the-signal: the stranger got the number $stranger, not $child"
ended "$stranger" && fail "ends-after-the-signal: the stop ended the process now holding the child's number"
echo "a stop of a child whose number is free leaves the process now holding it alone"
