#!/usr/bin/env bash
# Peer for the stitch benchmark: Debian's panorama command-line tools on a row
# of photos, default settings, equirectangular output, 8 threads.
#   hugin_row.sh OUT_FOLDER START_FOV PHOTO...
# START_FOV "exif": the photos' own EXIF focal length, as the tools start by
# default.
# Writes OUT_FOLDER/pano.jpg and OUT_FOLDER/cams.txt (with the helper
# pto_report.py) and prints the wall time and peak memory of every tool.
set -euo pipefail
out="$1"; fov="$2"; shift 2
mkdir -p "$out"
pto="$out/row.pto"
run() { /usr/bin/time -f "tool $1 wall %e s peak %M KB" "$@"; }
if [ "$fov" = exif ]; then
    run pto_gen -o "$pto" "$@"
else
    run pto_gen -f "$fov" -o "$pto" "$@"
fi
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
# The blender's seam optimiser did not finish within 35 minutes on the
# ten-photo 360-degree sample (wrap mode); without it the blend takes
# seconds. ENBLEND_OPTS="" restores the tool's default.
run enblend ${ENBLEND_OPTS---no-optimize} --wrap=horizontal -o "$out/pano.tif" "$out"/layer*.tif
# (the image tools' default size policy refuses a whole-circle panorama)
/usr/bin/python3 -c "
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
im = Image.open(sys.argv[1])
out = Image.new('RGB', im.size)
out.paste(im.convert('RGB'), mask=im.getchannel('A') if 'A' in im.mode else None)
out.save(sys.argv[2], quality=92)" "$out/pano.tif" "$out/pano.jpg"
python3 "$(dirname "$0")/pto_report.py" report "$pto" > "$out/cams.txt"
rm -f "$out"/layer*.tif
