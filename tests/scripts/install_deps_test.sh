#!/usr/bin/env bash
# The run command and the test command, started at once on a machine that
# misses a package, both run install-deps.sh: the second waits for the first
# install instead of failing on apt's lock, and then finds nothing left to
# install. apt-get and dpkg-query are stand-ins of this test's own: a package
# is missing until an install, and an update fails at once while another one
# runs, as apt-get's does.
#   install_deps_test.sh SOURCE_DIR
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/lib.sh"
script="$1/scripts/install-deps.sh"
[ "$(id -u)" -eq 0 ] || skip "not root: the script would ask sudo to run the stand-ins"

mkdir "$work/bin"
echo xvfb >"$work/missing"
cat >"$work/bin/dpkg-query" <<EOF
#!/usr/bin/env bash
mapfile -t missing <"$work/missing"
missing=" \${missing[*]} "
for p; do
  case "\$p" in
    -*) ;;
    *) case "\$missing" in *" \$p "*) echo "\$p unknown ok not-installed" ;; *) echo "\$p install ok installed" ;; esac ;;
  esac
done
EOF
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$work/calls"
case " \$* " in
  *" update "*)
    exec 8>"$work/lists-lock"
    flock -n 8 || { echo "E: Could not get lock $work/lists-lock" >&2; exit 100; }
    : >"$work/updating"
    for (( i = 0; i < 600; i++ )); do [ -e "$work/go" ] && exit 0; sleep 0.1; done
    exit 1 ;;
  *" install "*) : >"$work/missing" ;;
esac
EOF
chmod +x "$work/bin/"*
export KINOVAR_APT_GET="$work/bin/apt-get" KINOVAR_DPKG_QUERY="$work/bin/dpkg-query" KINOVAR_INSTALL_LOCK="$work"

bash "$script" 2>"$work/first.err" & first=$!
cleanup_steps+=("stop $first")
until_true 60 test -e "$work/updating" || fail "the first install did not update: $(cat "$work/first.err")"
bash "$script" 2>"$work/second.err" & second=$!
cleanup_steps+=("stop $second")
until_true 60 grep -q 'waiting for it' "$work/second.err" || gone "$second" ||
  fail "the second install neither waits nor ends"
status=0
gone "$second" && { wait "$second" || status=$?; fail "the second install ended (status $status) instead of waiting: $(cat "$work/second.err")"; }

: >"$work/go"
wait "$first" || fail "the first install failed: $(cat "$work/first.err")"
wait "$second" || fail "the second install failed after its wait: $(cat "$work/second.err")"
[ "$(cat "$work/calls")" = "update -qq
-o DPkg::Lock::Timeout=1800 install -y -qq --no-install-recommends xvfb" ] ||
  fail "apt-get was run as: $(cat "$work/calls")"
echo "the second install waits for the first one and installs nothing again"
