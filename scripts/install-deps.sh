#!/usr/bin/env bash
# Installs what building and testing need on Debian 12.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-serialport-dev libgl-dev
  libusb-1.0-0-dev
  libgtest-dev libgmock-dev
  umockdev libumockdev-dev
  clang libclang-rt-14-dev
  python3 python3-ezdxf
  xvfb xauth x11-utils
)
# KINOVAR_APT_GET, KINOVAR_DPKG_QUERY and KINOVAR_INSTALL_LOCK name other
# commands and another lock (for the script's own test).
apt_get=${KINOVAR_APT_GET:-apt-get}
dpkg_query=${KINOVAR_DPKG_QUERY:-dpkg-query}
# find_missing: sets missing to the packages not installed. One query for
# all of them: this runs at every start of the run command.
find_missing() {
  local installed p
  installed=$("$dpkg_query" -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | sed -n 's/ install ok installed$//p' || true)
  missing=()
  for p in "${PACKAGES[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
  done
}
find_missing
[ "${#missing[@]}" -eq 0 ] && exit 0

# The run command and the test command may start at once, each installing
# what is missing; apt-get update fails at once while another one holds the
# package lists. Our installs take turns on a lock of their own: the dpkg
# database directory, which every user can open (apt and dpkg lock files in
# it with fcntl locks, which flock does not meet). The one that waited asks
# again what is missing: the other one may have installed it.
wait_secs=1800
exec 9<"${KINOVAR_INSTALL_LOCK:-/var/lib/dpkg}"
if ! flock -n 9; then
  echo "install-deps.sh: another install of these packages is running; waiting for it to finish (at most $((wait_secs / 60)) minutes)" >&2
  flock -w "$wait_secs" 9 || { echo "install-deps.sh: the other install did not finish in $((wait_secs / 60)) minutes" >&2; exit 1; }
fi
find_missing
[ "${#missing[@]}" -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: these Debian packages are missing, and installing them needs root (no sudo here):" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "Ask an administrator to install them, then run this again." >&2
    exit 1
  fi
  SUDO=(sudo)
  echo "install-deps.sh: installing ${missing[*]} through sudo" >&2
fi
# apt-get gets no copy of the lock: a service an install starts would hold
# it on.
"${SUDO[@]}" "$apt_get" update -qq 9<&-
# An install by another program (not by this script) holds the dpkg lock:
# apt-get waits for it, saying so, as long as this lets it.
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive "$apt_get" -o DPkg::Lock::Timeout="$wait_secs" install -y -qq --no-install-recommends "${missing[@]}" 9<&-
