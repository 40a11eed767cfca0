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
# One query for all of them: this runs at every start of the run command.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | sed -n 's/ install ok installed$//p' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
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
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
