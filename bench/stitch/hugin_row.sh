#!/usr/bin/env bash
# Peer for the stitch benchmark: Debian's panorama command-line tools on a row
# of photos, default settings, equirectangular output, 8 threads.
#   hugin_row.sh OUT_FOLDER START_FOV PHOTO...
# Writes OUT_FOLDER/pano.jpg and OUT_FOLDER/cams.txt (with the helper
# pto_report.py) and prints the wall time and peak memory of every tool.
set -euo pipefail
out="$1"; fov="$2"; shift 2
mkdir -p "$out"
pto="$out/row.pto"
run() { /usr/bin/time -f "tool $1 wall %e s peak %M KB" "$@"; }
run pto_gen -f "$fov" -o "$pto" "$@"
# CPFIND_OPTS: extra detector options (--fullscale for small photos).
run cpfind --multirow ${CPFIND_OPTS:-} -o "$pto" "$pto"
run cpclean -o "$pto" "$pto"
run autooptimiser -a -m -l -s -o "$pto" "$pto"
# Whole-circle equirectangular canvas at the photos' own scale (from the
# optimiser's field of view), width a multiple of 4 and an odd height so that
# the report's pixel offsets are whole; cropped to what the photos cover.
width=$(python3 "$(dirname "$0")/pto_report.py" canvas "$pto" "$1")
run pano_modify --projection=2 --fov=360x180 --canvas="$width" --crop=AUTO -o "$pto" "$pto"
python3 "$(dirname "$0")/pto_report.py" shift "$pto"
run nona -m TIFF_m -o "$out/layer" "$pto"
run enblend --wrap=horizontal -o "$out/pano.tif" "$out"/layer*.tif
convert "$out/pano.tif" -background black -alpha remove -quality 92 "$out/pano.jpg"
python3 "$(dirname "$0")/pto_report.py" report "$pto" > "$out/cams.txt"
rm -f "$out"/layer*.tif
