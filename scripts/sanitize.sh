#!/usr/bin/env bash
# Builds the program, its tools and its tests with AddressSanitizer (LeakSanitizer included) and
# UndefinedBehaviorSanitizer in build-asan/, then runs the whole unit and end-to-end suite there.
# Any report ends the process that made it, so the test (or the content step) fails.
#   scripts/sanitize.sh                 the whole suite
#   scripts/sanitize.sh -R ScoreTable   arguments go to ctest
# Not part of ./test.sh: on two cores it takes the better part of an hour.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBALA_SANITIZE=address,undefined >/dev/null

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:detect_invalid_pointer_pairs=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# Runs on a real X server draw with SDL's software renderer into a plain X11 window surface (no
# OpenGL texture behind it): Mesa's software OpenGL (what Xvfb offers) leaks small caches from
# libraries it unloads again at exit, which LeakSanitizer can name by no module. Our code draws
# the same page through either renderer.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs" "$@")
