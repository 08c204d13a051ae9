#!/usr/bin/python3
"""truth_scale.py ROWDIR OUTDIR -- the panorama against the row's truth at the truth's own scale.

The shared scorer compares at most 1600 columns and blurs the truth by
floor(truth px per radian / reduced pano px per radian); a stitch whose scale
lands a hair below a whole multiple of the truth's gets a truth blurred one
step more than the panorama, which costs several dB for the same pixels.
Here the panorama is reduced by the whole factor nearest its scale over the
truth's (1 when they match), so both sides have the same sharpness, and the
whole panorama counts. Prints one JSON line:
  psnr_db     PSNR after the scorer's per-channel gain
  shift_px    [dx, dy], the shift of the truth (in reduced panorama pixels)
              that fits the panorama best (Gauss-Newton, at most 3 pixels):
              how far the written panorama sits from where cams.txt and
              PANO_MAP say, the poses' own error included
  psnr_shifted_db  PSNR at that shift
  psnr_tone_db     PSNR after a tone curve per channel (the mean truth of each
              panorama level) instead of the gain: what a different response
              curve or levels cost is forgiven, a brightness that varies across
              the panorama is not
  gain_pct    [5th, 95th] percentile of the local brightness error in %: the
              panorama over the truth (after the gain), median of blocks of
              32 x 32 compared pixels; exposure or vignetting that is off
              shows as a wide spread
"""
import json
import math
import os
import sys

import numpy as np
from PIL import Image

# The scorer lives beside this script.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score_stitch as S  # noqa: E402

Image.MAX_IMAGE_PIXELS = None
# The most panorama pixels compared.
kMaxPixels = 8e6


def shifted(img, dx, dy):
    """img (h x w x c) sampled at (x + dx, y + dy), bilinear, edges clamped."""
    h, w = img.shape[:2]
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    fx = np.clip(xs + dx, 0, w - 1.001)
    fy = np.clip(ys + dy, 0, h - 1.001)
    x0 = np.floor(fx).astype(int)
    y0 = np.floor(fy).astype(int)
    ax = (fx - x0)[..., None]
    ay = (fy - y0)[..., None]
    return (img[y0, x0] * (1 - ax) * (1 - ay) + img[y0, x0 + 1] * ax * (1 - ay)
            + img[y0 + 1, x0] * (1 - ax) * ay + img[y0 + 1, x0 + 1] * ax * ay)


def best_shift(g1, g2, m):
    """The shift of g2 that fits g1 best over m: Gauss-Newton on the grey
    levels with a gain fitted alongside."""
    dx = dy = 0.0
    for _ in range(8):
        t = shifted(g2[..., None], dx, dy)[..., 0]
        gx = np.gradient(t, axis=1)[m]
        gy = np.gradient(t, axis=0)[m]
        a, b = g1[m], t[m]
        r = a * ((a * b).sum() / max((a * a).sum(), 1e-6)) - b
        A = np.array([[(gx * gx).sum(), (gx * gy).sum()], [(gx * gy).sum(), (gy * gy).sum()]])
        d = np.linalg.solve(A, np.array([(gx * r).sum(), (gy * r).sum()]))
        dx = float(np.clip(dx + d[0], -3, 3))
        dy = float(np.clip(dy + d[1], -3, 3))
        if abs(d[0]) + abs(d[1]) < 0.005:
            break
    return dx, dy


def main():
    row, out = sys.argv[1], sys.argv[2]
    truth, closed, tj = S.load_truth(row)
    cams, pmap = S.read_report(out, truth)
    acc = S.accuracy(truth, cams, closed)
    tinfo = S._truth_pano_info(row, tj)
    if tinfo is None or pmap is None or acc.get("G") is None:
        print(json.dumps({"psnr_db": None}))
        return
    G = np.array(acc["G"])
    im = Image.open(os.path.join(out, "pano.jpg")).convert("RGB")
    step = max(1, int(round(pmap["scale"] / float(tinfo["px_per_rad"]))))
    # A panorama far larger than the truth (a peer's own scale) is reduced
    # further, so that the comparison stays within a few hundred megabytes.
    step = max(step, int(math.ceil(math.sqrt(im.size[0] * im.size[1] / kMaxPixels))))
    cover = Image.fromarray(((np.asarray(im).max(axis=-1) > 0) * 255).astype(np.uint8))
    red = np.asarray(im.reduce(step) if step > 1 else im).astype(np.float64)
    valid = np.asarray(cover.reduce(step) if step > 1 else cover) >= 254
    ys, xs = np.mgrid[0:red.shape[0], 0:red.shape[1]]
    u = (xs * step + (step - 1) / 2.0 + pmap["x0"]) / pmap["scale"]
    v = (ys * step + (step - 1) / 2.0 + pmap["y0"]) / pmap["scale"]
    if pmap["warp"] == "spherical":
        sv = np.sin(np.pi - v)
        rays = np.stack([sv * np.sin(u), np.cos(np.pi - v), sv * np.cos(u)], -1)
    else:
        rays = np.stack([np.sin(u), v, np.cos(u)], -1)
    rays = rays / np.linalg.norm(rays, axis=-1, keepdims=True)
    tref, tvalid = S.sample_truth_pano(os.path.join(row, "truth_pano.png"), tinfo, rays @ G.T, 1)
    tref = tref.astype(np.float64)
    m = valid & tvalid
    # Keep clear of the edges so that a shifted truth stays inside.
    m[:4] = m[-4:] = False
    m[:, :4] = m[:, -4:] = False
    if m.sum() < 100:
        print(json.dumps({"psnr_db": None}))
        return

    def channel_gain(ref):
        a, b = red[m], ref[m]
        return (a * b).sum(0) / np.maximum((a * a).sum(0), 1e-6)

    def psnr(ref):
        a, b = red[m], ref[m]
        gain = channel_gain(ref)
        return 10 * math.log10(255.0 ** 2 / max(float(((a * gain - b) ** 2).mean()), 1e-9))

    def tone_psnr(ref):
        a, b = red[m], ref[m]
        se = 0.0
        for c in range(3):
            level = np.clip(np.rint(a[:, c]), 0, 255).astype(int)
            count = np.bincount(level, minlength=256)
            curve = np.bincount(level, b[:, c], 256) / np.maximum(count, 1)
            se += float(((curve[level] - b[:, c]) ** 2).sum())
        return 10 * math.log10(255.0 ** 2 / max(se / (3 * a.shape[0]), 1e-9))

    def gain_spread(ref, block=32):
        gain = channel_gain(ref)
        ratio = np.full(m.shape, np.nan)
        # Dark pixels carry noise, not exposure.
        bright = ref.mean(-1) > 20
        ratio[m & bright] = (red * gain).mean(-1)[m & bright] / ref.mean(-1)[m & bright]
        medians = []
        for y in range(0, m.shape[0] - block + 1, block):
            for x in range(0, m.shape[1] - block + 1, block):
                cell = ratio[y:y + block, x:x + block]
                if np.isfinite(cell).mean() >= 0.5:
                    medians.append(np.nanmedian(cell))
        if not medians:
            return None
        return [round(float(v - 1) * 100, 2) for v in np.percentile(medians, [5, 95])]

    dx, dy = best_shift(red.mean(-1), tref.mean(-1), m)
    print(json.dumps({"psnr_db": round(psnr(tref), 2), "step": step, "shift_px": [round(dx, 2), round(dy, 2)],
                      "psnr_shifted_db": round(psnr(shifted(tref, dx, dy)), 2),
                      "psnr_tone_db": round(tone_psnr(tref), 2), "gain_pct": gain_spread(tref)}))


if __name__ == "__main__":
    main()
