#!/usr/bin/env bash
# The run command's simulated KN7 when another program already listens on
# 127.0.0.2:5001: the run takes another loopback address, says which, and
# starts KN7Panel against its own simulated controller; the stranger is
# never connected to.
#   taken_address_test.sh BUILD_DIR SOURCE_DIR
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
build="$(cd "$1" && pwd)"
src="$2"
command -v python3 >/dev/null || skip "python3 is not installed"

# The stranger: counts the connections it accepts.
python3 - "$work/stranger" <<'PY' &
import socket, sys, time
log = sys.argv[1]
s = socket.socket()
for _ in range(100):
    try:
        s.bind(("127.0.0.2", 5001))
        break
    except OSError:
        time.sleep(0.1)
else:
    open(log + ".failed", "w").close()
    sys.exit(1)
s.listen(8)
open(log, "w").write("0\n")
n = 0
while True:
    c, _ = s.accept()
    n += 1
    open(log, "w").write("%d\n" % n)
    c.close()
PY
stranger=$!
cleanup_steps+=("stop $stranger")
until_true 15 eval "[ -e '$work/stranger' ] || [ -e '$work/stranger.failed' ]" || fail "the stranger did not start"
[ -e "$work/stranger" ] || skip "127.0.0.2:5001 stayed taken by another test"

start_display
out="$work/run.out"
KINOVAR_SKIP_BUILD=1 KINOVAR_BUILD_DIR="$build" bash "$src/scripts/run-kq7panel.sh" --simulated --program KN7Panel \
  >"$out" 2>&1 &
pid=$!
cleanup_steps+=("stop $pid")
until_true 90 has_window KN7Panel || fail "KN7Panel showed no window: $(cat "$out")"
grep -q '127\.0\.0\.2:5001 is taken' "$out" || fail "the taken address was not reported: $(cat "$out")"
address="$(sed -n 's/.*: type \(127\.0\.0\.[0-9]*\) as Device IP.*/\1/p' "$out")"
[ -n "$address" ] && [ "$address" != 127.0.0.2 ] || fail "no other address was taken: $(cat "$out")"
grep -q "on TCP $address:5001" "$out" || fail "the simulator does not say it serves $address: $(cat "$out")"
[ "$(cat "$work/stranger")" = 0 ] || fail "the stranger was connected to $(cat "$work/stranger") time(s)"
stop "$pid"
echo "the run took $address and left the stranger alone"
