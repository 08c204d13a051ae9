#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts Zentrel on the
# bundled sample row of ten photos (tests/data/moon360).
# With a display: the main window opens with the photos imported, ready to
# stitch. Without one: the program itself, on a virtual display and driven
# from outside, stitches and renders the photos and saves the project;
# then its batch line writes the panorama and the web panorama from that
# project, and the paths are printed. OUT (default build/sample) takes the
# results.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
out="$(mkdir -p "${1:-$build/sample}" && cd "${1:-$build/sample}" && pwd)"
photos=("$here"/tests/data/moon360/img*.jpg)

if [ "$(id -u)" = 0 ]; then
  bash "$here/scripts/deps.sh"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target Zentrel basicfmt sensorfmt filters quillet
zentrel="$build/bin/Zentrel"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Zentrel opens with the ${#photos[@]} sample photos; stitch them with F4 (360-degree row)."
  exec "$zentrel" "${photos[@]}"
fi

echo "No display: Zentrel stitches the sample on a virtual display, then its batch line saves the results."
rm -rf "$out/project" "$out/web" "$out/pano.jpg"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  python3 "$here/tests/e2e/sample_project.py" "$zentrel" "$here" "$out/project"
project="$out/project/out/mond.dud"
mkdir -p "$out/web"
(cd "$out" && QT_QPA_PLATFORM=offscreen "$zentrel" -x -o pano.jpg -oi web/pano.html "$project")
echo "Project:        $project"
echo "Panorama:       $out/pano.jpg"
echo "Web panorama:   $out/web/pano.html (open it in a browser)"
