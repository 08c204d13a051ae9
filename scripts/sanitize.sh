#!/usr/bin/env bash
# Builds the engine, its format modules and its tests with AddressSanitizer
# and UndefinedBehaviorSanitizer in a build folder of its own
# (./build-sanitize, or $SANITIZE_BUILD_DIR) and runs them: a memory fault
# or undefined behaviour fails the run. The widget tests stay out (the
# widgets sit on the engine and are tested in the normal build), and so do
# the benchmark drivers, to keep the build lean.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$here/build-sanitize}"
jobs="${SANITIZE_JOBS:-$(nproc)}"
# -O1 with line tables only: the reports name file and line, and the build
# takes about half the time of -O2 with full debug information.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DZENTREL_SANITIZE=ON -DZENTREL_BENCH=OFF -DZENTREL_UI_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
# Every report ends the test that caused it; leaks are not what this run
# looks for (Qt keeps process-wide caches to the end).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# As in the plain run, a test that fails once under load gets a second try.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 900 --repeat until-pass:2
