#!/usr/bin/env python3
"""The field of view a rendered panorama goes out with, on a row whose truth
is known, driven from outside a real Zentrel under a bare X server as
road.py drives it: five neighbouring moon photos (36 degrees apart) imported,
stitched as a partial row (F3), rendered by the finishing step's OK, saved as
JPEG and exported as a web panorama. The angles the finishing step states
("Sichtfeld: W° x H°"), the ones in the JPEG's XMP packet and the web
export's camera limits must agree with each other, and the horizontal angle
with the picture itself: each photo's centre is found in the panorama, and
the outermost centres' columns, at the stated pixels per degree, must span
the true 4 x 36 degrees; the lines 150 above and below each centre, as rays
of the cylinder the stated tilts describe, must lie at their true angle
apart (through the photos' lens), on the row's mean. All within 0.1 degrees.
The row is levelled by its poses, not by a horizon set by hand: angles
between rays, not the photos' pitch, are what the truth fixes.

Usage (under xvfb-run): fov_road.py ZENTREL_BINARY SOURCE_DIR WORK_DIR
"""

import glob
import json
import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from drive import RoadError  # noqa: E402
from road import Road, main as walk  # noqa: E402

PIECES = ["img%02d.jpg" % i for i in range(1, 6)]
TOLERANCE_DEG = 0.1
# The half size of the patch around a photo's centre that is looked for in
# the panorama, and the scales it is tried at (the render need not keep the
# photos' own).
PATCH = 40
SEARCH = 12
MIN_SCORE = 0.7
# Photo lines above and below the centre (in the ground's texture, clear of
# the sky and of the grey the scene lacks at the bottom) whose true angle
# apart is set against the stated tilts.
ABOVE, BELOW = -150, 150


def parse_degrees(text):
    """The two angles of "Sichtfeld: 143,9° x 40,1°" (German decimal comma)."""
    found = re.findall(r"(-?\d+(?:[.,]\d+)?)\s*°", text)
    if len(found) != 2:
        raise RoadError("no two angles in %r" % text)
    return [float(v.replace(",", ".")) for v in found]


def xmp_properties(path):
    """-maxpan, -mintilt and -maxtilt of the JPEG's own XMP packet."""
    with open(path, "rb") as f:
        data = f.read()
    match = re.search(rb'ZentrelXMP:properties="([^"]*)"', data)
    if not match:
        raise RoadError("%s carries no panorama properties in its XMP" % path)
    words = match.group(1).decode("ascii").split()
    values = {}
    for key, value in zip(words[::2], words[1::2]):
        try:
            values[key] = float(value)
        except ValueError:
            values[key] = value
    return values


def web_camera(folder):
    """The camera limits of the web export's parameter file."""
    for path in sorted(glob.glob(os.path.join(folder, "*.json")) + glob.glob(os.path.join(folder, "*.js"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if '"maxpan"' not in text:
            continue
        start = text.index("{")
        data = json.loads(text[start:text.rindex("}") + 1])
        stack = [data]
        while stack:
            node = stack.pop()
            if isinstance(node, dict):
                if "maxpan" in node and "maxtilt" in node:
                    return node, os.path.basename(path)
                stack.extend(node.values())
            elif isinstance(node, list):
                stack.extend(node)
    raise RoadError("the web export in %s wrote no camera limits" % folder)


def resample(image, scale):
    """The image scaled by scale (bilinear), about its centre."""
    import numpy as np
    h, w = image.shape
    nh, nw = max(3, int(round(h * scale)) | 1), max(3, int(round(w * scale)) | 1)
    ys = (np.arange(nh) - (nh - 1) / 2) / scale + (h - 1) / 2
    xs = (np.arange(nw) - (nw - 1) / 2) / scale + (w - 1) / 2
    y0 = np.clip(np.floor(ys).astype(int), 0, h - 2)
    x0 = np.clip(np.floor(xs).astype(int), 0, w - 2)
    fy = (ys - y0)[:, None]
    fx = (xs - x0)[None, :]
    a = image[y0][:, x0]
    b = image[y0][:, x0 + 1]
    c = image[y0 + 1][:, x0]
    d = image[y0 + 1][:, x0 + 1]
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def patch_at(photo, px, py, scale):
    """The photo's patch around pixel (px, py) at scale, its middle there."""
    x, y = int(math.floor(px)), int(math.floor(py))
    patch = photo[y - PATCH:y + PATCH + 2, x - PATCH:x + PATCH + 2]
    # The patch's middle lies at (x + 0.5, y + 0.5); resample about it.
    return resample(patch, scale), (px - x - 0.5) * scale, (py - y - 0.5) * scale


def find_point(pano, photo, px, py, scale, guess=None):
    """Where photo pixel (px, py) lies in the panorama (column, line,
    correlation): the patch around it, scaled as the render scaled the
    photo, searched over the whole panorama or near guess, and placed to a
    fraction of a pixel by a parabola through the neighbouring scores."""
    from page_check import coarse_find, zncc
    t, ox, oy = patch_at(photo, px, py, scale)
    th, tw = t.shape
    if guess is None:
        x, y, _ = coarse_find(pano, t)
    else:
        x, y = int(round(guess[0] - ox - (tw - 1) / 2)), int(round(guess[1] - oy - (th - 1) / 2))
    scores = {}

    def at(dx, dy):
        if (dx, dy) not in scores:
            yy, xx = y + dy, x + dx
            inside = yy >= 0 and xx >= 0 and yy + th <= pano.shape[0] and xx + tw <= pano.shape[1]
            scores[(dx, dy)] = zncc(t, pano[yy:yy + th, xx:xx + tw]) if inside else -1.0
        return scores[(dx, dy)]

    # Climb to the best whole shift.
    dx = dy = 0
    for _ in range(4 * SEARCH):
        step = max(((ex, ey) for ex in (-1, 0, 1) for ey in (-1, 0, 1)), key=lambda e: at(dx + e[0], dy + e[1]))
        if step == (0, 0):
            break
        dx, dy = dx + step[0], dy + step[1]
    c = at(dx, dy)
    if c < MIN_SCORE:
        raise RoadError("photo pixel (%.0f, %.0f) is not found in the panorama (correlation %.2f)" % (px, py, c))

    def vertex(m, c, p):
        den = m - 2 * c + p
        return 0.5 * (m - p) / den if den < 0 else 0.0

    sx = vertex(at(dx - 1, dy), c, at(dx + 1, dy))
    sy = vertex(at(dx, dy - 1), c, at(dx, dy + 1))
    return x + dx + sx + ox + (tw - 1) / 2, y + dy + sy + oy + (th - 1) / 2, c


def photo_angle(truth, offset):
    """The true angle between the rays of a photo's centre and of the pixel
    offset lines below it (above where negative), through its lens."""
    lens = truth["distortion"]
    norm = lens["norm_radius_px"]
    source = abs(offset) / norm
    # The lens moves an ideal radius r to r (a r^3 + b r^2 + c r + d):
    # the ideal radius of the source's by Newton's steps.
    r = source
    for _ in range(20):
        g = r * (((lens["a"] * r + lens["b"]) * r + lens["c"]) * r + lens["d"]) - source
        dg = ((4 * lens["a"] * r + 3 * lens["b"]) * r + 2 * lens["c"]) * r + lens["d"]
        r -= g / dg
    return math.degrees(math.atan(r * norm / truth["focal_px"]))


def cylinder_ray(x, y, focal, horizon):
    """The unit ray of panorama pixel (x, y) on a cylinder of focal pixels
    per radian whose level horizon runs horizon lines below the top edge."""
    theta = (x + 0.5) / focal
    v = (horizon - (y + 0.5)) / focal
    n = math.sqrt(1 + v * v)
    return (math.sin(theta) / n, v / n, math.cos(theta) / n)


def ray_angle(a, b):
    dot = sum(p * q for p, q in zip(a, b))
    return math.degrees(math.acos(max(-1.0, min(1.0, dot))))


class FovRoad(Road):
    shot_prefix = "sichtfeld-"

    def __init__(self, exe, source, work):
        super().__init__(exe, source, work)
        self.pieces = PIECES
        self.project_path = os.path.join(self.work, "out", "mond-teil.dud")
        self.jpeg_path = os.path.join(self.work, "out", "mond-teil.jpg")
        self.web_page = os.path.join(self.work, "out", "web", "mond-teil.html")
        # The whole row's truth (the row's own folder holds its first four's).
        with open(os.path.join(self.source, "tests", "data", "moon360_ring", "truth.json"), encoding="utf-8") as f:
            truth = {os.path.basename(p["file"]): p for p in json.load(f)["photos"]}
        self.truth = [truth[name] for name in self.pieces]

    def step_start(self):
        self.start_new("zentrel-sichtfeld.log", "singleRowButton", "sichtfeld-leeres-projekt")

    def step_stitch(self):
        self.press("F3", lambda es: self.app.pick(es, name="progressBar") or self.app.pick(es, **{"class": "QMessageBox"})
                   or self.app.action_enabled("actionRender"))
        if self.app.pick(self.app.entries(), **{"class": "QMessageBox"}):
            self.answer("&Nein")
        self.wait_idle("the stitch", 300)
        self.screen.shot("sichtfeld-zusammengefuegt")
        if not self.app.action_enabled("actionRender"):
            raise RoadError("the finishing step is not offered after the partial row's stitch")

    def step_render(self):
        self.press("F5", lambda es: self.app.pick(es, name="pixelYEdit"))
        time.sleep(1.5)
        self.stated = parse_degrees(self.app.find(name="cropFovInfo").get("text", ""))
        print("finishing step: %.1f x %.1f degrees" % tuple(self.stated), flush=True)
        self.render_ok("sichtfeld-berechnet")

    def step_save(self):
        def save_as_image():
            self.press("ctrl+j", lambda es: self.app.pick(es, name="SaveBoxDialog"))

        self.save_box(save_as_image, "JPEG", self.jpeg_path, "sichtfeld-speichern-jpg")
        self.export_web(self.web_page)

    def step_check(self):
        from page_check import read_grey
        xmp = xmp_properties(self.jpeg_path)
        camera, camera_file = web_camera(os.path.dirname(self.web_page))
        print("XMP: -maxpan %.4f -mintilt %.4f -maxtilt %.4f (%s)"
              % (xmp["-maxpan"], xmp["-mintilt"], xmp["-maxtilt"], xmp.get("-projection")), flush=True)
        print("web export (%s): maxpan %.4f mintilt %.4f maxtilt %.4f"
              % (camera_file, camera["maxpan"] - camera.get("minpan", 0), camera["mintilt"], camera["maxtilt"]),
              flush=True)
        if xmp.get("-projection") != "cylindrical":
            raise RoadError("the partial row is not rendered as a cylinder: %r" % xmp.get("-projection"))
        pan = xmp["-maxpan"] - xmp.get("-minpan", 0.0)
        low, high = xmp["-mintilt"], xmp["-maxtilt"]
        faults = []

        def agree(what, a, b):
            if abs(a - b) > TOLERANCE_DEG:
                faults.append("%s: %.3f against %.3f degrees" % (what, a, b))

        # The three statements of the same angles (the finishing step's to a
        # tenth).
        agree("the finishing step's width against the XMP", self.stated[0], pan)
        agree("the finishing step's height against the XMP", self.stated[1], high - low)
        agree("the web export's width against the XMP", camera["maxpan"] - camera.get("minpan", 0), pan)
        agree("the web export's lowest tilt against the XMP", camera["mintilt"], low)
        agree("the web export's highest tilt against the XMP", camera["maxtilt"], high)

        # The picture: where the photos' pixels lie in it, at the stated
        # scale and horizon.
        pano = read_grey(self.jpeg_path)
        height, width = pano.shape
        per_degree = width / pan
        focal = per_degree * 180 / math.pi
        # Tilts grow downward: the lowest is the top edge's, above the horizon.
        horizon = focal * math.tan(math.radians(-low))
        bottom = focal * math.tan(math.radians(high))
        if abs(horizon + bottom - height) > 1.5:
            faults.append("the stated tilts (%.3f, %.3f) at the stated scale span %.1f lines of %d"
                          % (low, high, horizon + bottom, height))
        photos = [read_grey(os.path.join(self.photos, name)) for name in self.pieces]
        middles = [((p.shape[1] - 1) / 2, (p.shape[0] - 1) / 2) for p in photos]
        centres = [find_point(pano, p, mx, my, 1.0) for p, (mx, my) in zip(photos, middles)]
        # How the render scaled the photos, from the picture alone: the
        # first two centres' columns apart against their true angle.
        scale = (centres[1][0] - centres[0][0]) / (
            math.radians(self.truth[1]["yaw_deg"] - self.truth[0]["yaw_deg"]) * self.truth[0]["focal_px"])
        centres = [find_point(pano, p, mx, my, scale, c) for p, (mx, my), c in zip(photos, middles, centres)]
        first, last = centres[0][0], centres[-1][0]
        span = (last - first) / per_degree
        truth_span = self.truth[-1]["yaw_deg"] - self.truth[0]["yaw_deg"]
        print("photos at %.4f of their size; outermost centres %.2f columns apart: %.3f degrees at the stated "
              "scale, truth %.3f" % (scale, last - first, span, truth_span), flush=True)
        agree("the outermost photo centres' angle at the stated scale", span, truth_span)
        # The tilts' faults move every photo's lines alike; the mean over the
        # row leaves the placing's own scatter out.
        seen_all, true_all = [], []
        for name, photo, truth, (mx, my), centre in zip(self.pieces, photos, self.truth, middles, centres):
            ends = [find_point(pano, photo, mx, my + offset, scale, (centre[0], centre[1] + offset * scale))
                    for offset in (ABOVE, BELOW)]
            seen = ray_angle(*(cylinder_ray(x, y, focal, horizon) for x, y, _ in ends))
            true = photo_angle(truth, ABOVE) + photo_angle(truth, BELOW)
            print("%s: lines %.2f and %.2f of column %.1f are %.3f degrees apart at the stated angles, truth %.3f"
                  % (name, ends[0][1], ends[1][1], centre[0], seen, true), flush=True)
            seen_all.append(seen)
            true_all.append(true)
        agree("photo lines %d and %d apart at the stated angles, the row's mean" % (ABOVE, BELOW),
              sum(seen_all) / len(seen_all), sum(true_all) / len(true_all))
        if faults:
            raise RoadError("the stated field of view is not the panorama's: " + "; ".join(faults))

    def steps(self):
        return [self.step_start, self.step_import, self.step_stitch, self.step_render, self.step_save,
                self.step_check]

    def step_import(self):
        self.import_pieces()


def main():
    return walk(FovRoad, __doc__, ("xdotool", "import", "compare", "convert"), ("numpy",))


if __name__ == "__main__":
    sys.exit(main())
