#!/usr/bin/env bash
# Installs what is missing, builds, makes the content, and starts the game.
# Arguments are passed to the game (for example --windowed).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "No display found. Run it headless by script instead, for example:" \
       "./build/tambala --headless --test-clock --script scripts/demo.script (frames go to PNG files)."
  exit 0
fi
exec ./build/tambala "$@"
