#!/usr/bin/env bash
# Installs what is missing, builds, makes the content, and runs the whole test suite:
# the unit and end-to-end tests, then the file parsers' fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)" "$@")

# libFuzzer needs clang: the fuzz targets have their own build folder. Each runs for
# TAMBALA_FUZZ_SECONDS (10 s), one a core.
CC=clang CXX=clang++ cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$(nproc)"
ctest --test-dir build/fuzz --output-on-failure -j"$(nproc)"
