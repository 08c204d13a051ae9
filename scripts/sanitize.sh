#!/usr/bin/env bash
# Builds the engine, the widgets, the format modules, the plug-in, the
# web-export library and all their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own (./build-sanitize,
# or $SANITIZE_BUILD_DIR) and runs them, the windows offscreen: a memory
# fault or undefined behaviour fails the run. The benchmark drivers stay
# out, and so do the end-to-end and browser tests (the plain run has them),
# to keep the build lean. The engine and the widgets are shared libraries
# here, so that the test programs stay small and quick to link.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$here/build-sanitize}"
jobs="${SANITIZE_JOBS:-$(nproc)}"
# The compiler cache (where one is installed) serves every clone alike: paths
# inside the checkout are hashed relative to it, and the working folder is
# left out of the hash of objects with debug information.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# The tests and the windows compile against precompiled headers, which the
# cache takes only when it may ignore their macros and time stamps.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# -O1 with line tables only: the reports name file and line, and the build
# takes about half the time of -O2 with full debug information.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DZENTREL_SANITIZE=ON -DZENTREL_BENCH=OFF -DZENTREL_UI_TESTS=ON -DZENTREL_SHARED_LIBS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
cd "$build"
# Every report ends the test that caused it; leaks are not what this run
# looks for (Qt keeps process-wide caches to the end).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The few programs labelled long-under-sanitizers (a quarter of an hour
# each here, a minute in the plain run) are left to SANITIZE_ALL=1, so that
# the whole test command stays within a two-core machine's budget.
skip=(-LE long-under-sanitizers)
if [[ "${SANITIZE_ALL:-0}" == 1 ]]; then skip=(); fi
# As in the plain run, a test that fails once under load gets a second try.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 1800 --repeat until-pass:2 "${skip[@]}"
