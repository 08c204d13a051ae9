#!/usr/bin/env bash
# Installs what is missing, builds the headless stitch driver and stitches the
# bundled sample row (tests/data/moon360) into OUT (default build/sample):
# OUT/pano.jpg and OUT/cams.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
out="${1:-$build/sample}"
bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target stitch
QT_QPA_PLATFORM=offscreen "$build/bin/stitch" "$out" "$here"/tests/data/moon360/img*.jpg
echo "panorama written to $out/pano.jpg"
