#!/usr/bin/env bash
# cmake --install into a fresh prefix lays out one application folder per
# GUI: the GUI, libKinovarCom.so and EXE/ with the tools that GUI starts,
# found through $ORIGIN-relative run paths. With the build tree hidden (a
# private mount namespace), each GUI starts from its folder and a tool works.
# The GUIs show their windows on an X server of this test's own, in a
# private network namespace as well, so that no other program can take or
# end its display.
#   install_test.sh BUILD_DIR
here="$(cd "$(dirname "$0")" && pwd)"
if [ "${KINOVAR_PRIVATE_MOUNTS:-}" != 1 ]; then
  . "$here/lib.sh"
  build="$(cd "$1" && pwd)"
  prefix="$work/prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "install: $(cat "$work/install.log")"

  [ "$(cd "$prefix" && echo *)" = "KN7Panel KQ7Panel KW9Panel LF3Panel LQ7Panel" ] ||
    fail "the prefix holds $(cd "$prefix" && echo *)"
  for gui in KQ7Panel KN7Panel LQ7Panel LF3Panel KW9Panel; do
    case "$gui" in
      KQ7Panel|KN7Panel) tools="DrawingImporter ProgTransfer ProgTranslator" ;;
      *) tools="ProgTransfer ProgTranslator" ;;
    esac
    [ "$(cd "$prefix/$gui" && echo *)" = "EXE $gui libKinovarCom.so" ] || fail "$gui holds $(cd "$prefix/$gui" && echo *)"
    [ "$(cd "$prefix/$gui/EXE" && echo *)" = "$tools" ] || fail "$gui/EXE holds $(cd "$prefix/$gui/EXE" && echo *)"
    for f in "$prefix/$gui/$gui" "$prefix/$gui/EXE/"*; do
      [ -f "$f" ] && [ ! -L "$f" ] && [ -x "$f" ] || fail "$f is no program of its own"
      runpath="$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
      case "$f" in
        */EXE/*) [ "$runpath" = '$ORIGIN/..' ] || fail "$f has the run path '$runpath'" ;;
        *) [ "$runpath" = '$ORIGIN' ] || fail "$f has the run path '$runpath'" ;;
      esac
    done
  done
  # Each folder has its own files: nothing one GUI writes reaches another.
  [ "$(stat -c %i "$prefix"/*/EXE/ProgTransfer | sort -u | wc -l)" = 5 ] || fail "the folders share files"

  KINOVAR_PRIVATE_MOUNTS=1
  export KINOVAR_PRIVATE_MOUNTS
  for how in "unshare -m -n --propagation private" "unshare -r -m -n --propagation private"; do
    if $how true 2>/dev/null; then
      status=0
      $how bash "$0" "$build" "$prefix" || status=$?
      exit "$status"
    fi
  done
  skip "no private mount and network namespace to hide the build tree in (needs root, or unprivileged user namespaces)"
fi

. "$here/lib.sh"
build="$1"
prefix="$2"
mount -t tmpfs tmpfs "$build" || skip "cannot hide the build tree here"
[ -z "$(ls -A "$build")" ] || fail "the build tree is still there"
unset LD_LIBRARY_PATH

# A tool of an installed folder, run there.
exe="$prefix/KQ7Panel/EXE"
printf '%s\r\n' MOD:KVR-KQ7-SA OPE:COMPILE FIL:Program.prg VER:160 >"$exe/progtranslator_setup.txt"
printf '%s\r\n' V1=V2+3 X1000 END >"$exe/Program.prg"
status=0
(cd / && QT_QPA_PLATFORM=offscreen "$exe/ProgTranslator") >"$work/translator.out" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ "$(tr -d '\r\n' <"$exe/CompileOut_LineCount.txt")" = 8 ] ||
  fail "ProgTranslator (exit $status): $(cat "$exe/CompileOut.txt" "$work/translator.out" 2>&1)"

# The X server's socket file in a folder no other program sees.
[ -d /tmp/.X11-unix ] || mkdir -p /tmp/.X11-unix 2>/dev/null || true
mount -t tmpfs tmpfs /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix || true
start_display
for gui in KQ7Panel KN7Panel LQ7Panel LF3Panel KW9Panel; do
  (cd / && exec "$prefix/$gui/$gui") >"$work/$gui.out" 2>&1 &
  pid=$!
  cleanup_steps+=("stop $pid")
  # A GUI that ends without a window fails the test at once.
  until_true 90 window_or_end "$gui" "$pid" || true
  if ! has_window "$gui"; then
    gone "$pid" && how="it ended" || how="none within 90 s"
    fail "$gui showed no window ($how): $(cat "$work/$gui.out")
X server log: $(cat "$work/xvfb.log")"
  fi
  stop "$pid"
done
echo "five application folders; each GUI started from its own without the build tree"
