#!/usr/bin/env bash
# Makes the Debian packages tambala (the programs), tambala-data (the program directory, for
# every architecture) and tambala-rankd (the server) with CPack from a built tree, then lets
# lintian check them.
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]   (defaults: build and build/packages)
# TAMBALA_DEB_COMPRESSION (xz, gzip, zstd, none) overrides the compression (xz by default;
# the package test uses gzip, which is faster); TAMBALA_NO_LINTIAN=1 skips lintian;
# TAMBALA_NO_BUILD=1 packs the tree as it is, without building it first. The last line names
# the packages made.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/packages}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ "${TAMBALA_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
args=(--config "$(cd "$build" && pwd)/CPackConfig.cmake" -B "$out")
if [ -n "${TAMBALA_DEB_COMPRESSION:-}" ]; then
  args+=(-D "CPACK_DEBIAN_COMPRESSION_TYPE=$TAMBALA_DEB_COMPRESSION")
fi
rm -rf "$out/_CPack_Packages" "$out"/*.deb
cpack "${args[@]}" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
debs=("$out"/*.deb)
if [ "${TAMBALA_NO_LINTIAN:-0}" != 1 ] && command -v lintian >/dev/null; then
  # Errors and warnings fail the script (an override in dist/debian says why where one is meant).
  lintian --fail-on error,warning --tag-display-limit 0 "${debs[@]}"
fi
echo "packages: ${debs[*]}"
