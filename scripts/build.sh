#!/usr/bin/env bash
# Configures and builds the tree in ./build (or $BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
# The compiler cache (where one is installed) serves every clone alike: paths
# inside the checkout are hashed relative to it, and the working folder is
# left out of the hash of objects with debug information.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# The tests and the windows compile against precompiled headers, which the
# cache takes only when it may ignore their macros and time stamps.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
