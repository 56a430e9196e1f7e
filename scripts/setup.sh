#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the game need.
# Idempotent: asks apt only for what is missing, and updates the package lists once.
# llvm-14 gives the fuzz targets' sanitizers their symbolizer (/usr/bin/llvm-symbolizer-14, where
# clang 14's runtime looks), so that their reports name functions and lines.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev
  libcairo2-dev libfreetype-dev
  libfluidsynth-dev fluid-soundfont-gm
  libasound2-dev libcurl4-openssl-dev libsodium-dev
  libsndfile1-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-nanum fonts-vlgothic
  sox
  libx11-dev xvfb xdotool
  clang libclang-rt-14-dev llvm-14
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql chromium
  desktop-file-utils appstream lintian openbox systemd weston
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
stamp=/var/lib/apt/periodic/tambala-update-stamp
if [ ! -f "$stamp" ] || [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v lock)" ]; then
  $SUDO apt-get update -qq
  $SUDO mkdir -p "$(dirname "$stamp")" && $SUDO touch "$stamp"
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
