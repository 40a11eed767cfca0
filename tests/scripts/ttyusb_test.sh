#!/usr/bin/env bash
# A real-mode program finds a serial adapter at /dev/ttyUSB0 as COM1 once a
# simulated controller mapped into the same application folder has ended:
# the simulator takes away the port map it made. The adapter is a simulated
# controller's pseudo-terminal, linked as /dev/ttyUSB0 in a private /dev
# (a mount namespace of this test, so the machine's /dev is never touched).
#   ttyusb_test.sh BUILD_DIR
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${KINOVAR_PRIVATE_DEV:-}" != 1 ]; then
  build="$(cd "$1" && pwd)"
  for how in "unshare -m --propagation private" "unshare -r -m --propagation private"; do
    if $how true 2>/dev/null; then
      KINOVAR_PRIVATE_DEV=1 exec $how bash "$0" "$build"
    fi
  done
  echo "SKIPPED: no private mount namespace (needs root, or unprivileged user namespaces)" >&2
  exit 77
fi
. "$here/lib.sh"
build="$1"

# A private /dev: a tmpfs over it, whose entries lead to the real ones.
# The real /dev stays reachable outside the test's folder, which is removed
# at the end, and is unmounted before its mount point goes.
real_dev="$(mktemp -d /tmp/kinovar-dev.XXXXXX)"
cleanup_steps+=("umount -l '$real_dev' 2>/dev/null; rmdir '$real_dev'")
mount --rbind /dev "$real_dev" || skip "cannot bind /dev here"
mount -t tmpfs tmpfs /dev || skip "cannot mount a tmpfs over /dev here"
for entry in "$real_dev"/*; do
  case "${entry##*/}" in ttyUSB*) ;; *) ln -s "$entry" "/dev/${entry##*/}" ;; esac
done

# A copy of the KQ7Panel folder as built (hard links), as an operator has it.
app="$work/KQ7Panel"
mkdir -p "$app/EXE"
ln "$build/app/KQ7Panel/KQ7Panel" "$build/app/KQ7Panel/libKinovarCom.so" "$app/"
ln "$build/app/KQ7Panel/EXE/"{ProgTranslator,ProgTransfer,DrawingImporter} "$app/EXE/"

# A simulated controller mapped as COM3 of that folder comes and goes.
sim="$build/sim/kinovar-sim"
"$sim" --model kq7 --app "$app" --com 3 </dev/null >"$work/sim1.out" 2>&1 &
pid=$!
until_true 30 grep -qs 'Stop it with Ctrl+C' "$work/sim1.out" || fail "simulator: $(cat "$work/sim1.out")"
[ -L "$app/EXE/ports/COM3" ] || fail "COM3 was not mapped"
stop "$pid"
[ ! -e "$app/EXE/ports" ] || fail "the simulator left $app/EXE/ports behind"

# The adapter: another simulated KQ7 (device 05, 38400 baud) whose line is
# linked as /dev/ttyUSB0; its map goes into a scratch folder.
mkdir -p "$work/scratch/EXE"
"$sim" --model kq7 --app "$work/scratch" --com 1 --id 05 --baud 38400 </dev/null >"$work/sim2.out" 2>&1 &
pid=$!
cleanup_steps+=("stop $pid")
until_true 30 grep -qs 'Stop it with Ctrl+C' "$work/sim2.out" || fail "simulator: $(cat "$work/sim2.out")"
ln -s "$(readlink "$work/scratch/EXE/ports/COM1")" /dev/ttyUSB0

# ProgTransfer of the folder, in real mode, clears the program memory
# through COM1.
printf '%s\r\n' LIN:20 COM:SERIAL POR:1 BAU:38400 DEV:05 OPE:CLEAR MOD:KVR-KQ7-SA >"$app/EXE/progtransfer_setup.txt"
status=0
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$app/EXE/ProgTransfer" >"$work/transfer.out" 2>&1 || status=$?
result="$(tr -d '\r' <"$app/EXE/DownloadOut.txt" 2>/dev/null || true)"
[ "$status" -eq 0 ] && [ "$(head -n1 <<<"$result")" = "DOWNLOAD SUCCESS!" ] ||
  fail "COM1 did not reach /dev/ttyUSB0 (exit $status): $result $(cat "$work/transfer.out")"
echo "COM1 reached the adapter at /dev/ttyUSB0"
