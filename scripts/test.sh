#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh"
build="${BUILD_DIR:-$here/build}"
cd "$build"
# A test that fails once under the load of the whole parallel run gets one
# more try; a fault that repeats still fails the run.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2
# The same engine and tests once more under the address and undefined
# behaviour sanitizers, in a build folder of their own.
SANITIZE_BUILD_DIR="${SANITIZE_BUILD_DIR:-$(dirname "$build")/build-sanitize}" bash "$here/scripts/sanitize.sh"
