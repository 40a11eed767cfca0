#!/usr/bin/env bash
# The script tests' stop never signals a process it did not start: a test
# stops its programs at each step and again when it ends, and by then the
# number of a program already waited for may belong to another one (another
# test's X server, on a busy machine). Here, in a process-number namespace
# of the test's own, a stranger is given the number of a stopped child on
# purpose (ns_last_pid); a second stop of that child must leave it running.
#   stop_test.sh
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${KINOVAR_PRIVATE_PIDS:-}" != 1 ]; then
  export KINOVAR_PRIVATE_PIDS=1
  for how in "unshare -p -f --mount-proc" "unshare -r -p -f --mount-proc"; do
    if $how true 2>/dev/null; then
      status=0
      # The test's shell is not the namespace's first process, which
      # adopts the processes whose parents have ended (the stranger's).
      $how bash -c 'bash "$1"; exit $?' stop_test "$0" || status=$?
      exit "$status"
    fi
  done
  echo "SKIPPED: no private process-number namespace (needs root, or unprivileged user namespaces)" >&2
  exit 77
fi

. "$here/lib.sh"
[ -w /proc/sys/kernel/ns_last_pid ] || skip "process numbers cannot be chosen here"

sleep 300 &
child=$!
stop "$child"
ended "$child" || fail "the child was not stopped"

# A stranger, not a child of this shell, with the child's number.
(
  echo $((child - 1)) >/proc/sys/kernel/ns_last_pid
  setsid sleep 300 </dev/null >/dev/null 2>&1 &
  echo $! >"$work/stranger"
)
stranger="$(cat "$work/stranger")"
[ "$stranger" = "$child" ] || skip "the stranger got the number $stranger, not $child"
cleanup_steps+=("kill -KILL $stranger")

stop "$child"
ended "$stranger" && fail "a second stop of a child already waited for ended the process now holding its number"
echo "a stop of a process already waited for leaves the holder of its number alone"
