#!/usr/bin/python3
"""Helper of run.sh: the peer's project for the row's true geometry.
  truth_pto.py TRUTH_JSON PHOTO_DIR WIDTH HEIGHT > row.pto
Every photo of truth.json (read from PHOTO_DIR, whatever its size now) with
its true pose, field of view and lens; a whole-circle equirectangular canvas
WIDTH pixels wide, cut to HEIGHT rows around the photos' mean pitch, so that
the peer remaps and blends an output of exactly WIDTH x HEIGHT. Each layer
is cut to what its photo covers (r:CROP), as the peer's own tools set it up.
"""
import json
import os
import sys

from PIL import Image

# The enlarged photos are far above the library's default size guard.
Image.MAX_IMAGE_PIXELS = None

MAX_PHOTOS = 1000
MAX_SIDE = 1 << 20


def main():
    truth_path, photo_dir, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    if not (0 < width <= MAX_SIDE and 0 < height <= width // 2):
        sys.exit("truth_pto.py: size out of range")
    truth = json.load(open(truth_path))
    photos = truth['photos'][:MAX_PHOTOS]
    full = width // 2
    mean_pitch = sum(p['pitch_deg'] for p in photos) / len(photos)
    centre = full / 2 - mean_pitch * width / 360.0
    top = max(0, min(full - height, int(round(centre - height / 2))))
    print(f'p f2 w{width} h{full} v360 E0 R0 n"TIFF_m c:NONE r:CROP" S0,{width},{top},{top + height}')
    print('m g1 i0 f0 m2 p0.00784314')
    for p in photos:
        path = os.path.abspath(os.path.join(photo_dir, p["file"]))
        w, h = Image.open(path).size
        d = p['distortion']
        print(f'i w{w} h{h} f0 v{p["hfov_deg"]:.6f} Ra0 Rb0 Rc0 Rd0 Re0 Eev0 Er1 Eb1 '
              f'r{p["roll_deg"]:.6f} p{p["pitch_deg"]:.6f} y{p["yaw_deg"]:.6f} TrX0 TrY0 TrZ0 j0 '
              f'a{d["a"]:.6f} b{d["b"]:.6f} c{d["c"]:.6f} d0 e0 g0 t0 Va1 Vb0 Vc0 Vd0 Vx0 Vy0 Vm0 n"{path}"')


main()
