#!/usr/bin/env python3
# Draws the pictures of the start-up windows (the project-type dialog's
# banner and task icons, the splash window's logo) into PNG files beside
# this script. Plain Python, no imaging library: every picture is a
# function of the pixel position. Run it again after changing a drawing:
#   python3 resources/dialogs/make-dialog-pictures.py
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def cover(distance):
    """Coverage of a pixel by a shape whose signed distance is given."""
    return max(0.0, min(1.0, 0.5 - distance))


def over(dst, colour, alpha):
    return mix(dst, colour, alpha)


def ridge(x, base, amp, waves):
    return base - sum(a * math.sin(x * f + p) for a, f, p in zip(amp, *waves))


# Banner behind the dialog's heading: a dark blue gradient with a faint
# horizon line, so that white text stays legible over all of it.
def banner(x, y):
    c = mix((24, 52, 92), (36, 104, 140), x / 398.0)
    c = mix(c, (12, 28, 54), y / 72.0 * 0.6)
    hill = ridge(x, 62, (5, 3), ((0.031, 0.083), (0.4, 1.7)))
    if y > hill:
        c = mix(c, (10, 22, 40), 0.55)
    return c + (255,)


# The four task icons, 48 x 48 on transparent ground.
def rounded_box(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return math.hypot(x - cx, y - cy) - r


def icon_singlerow(x, y):
    # Three overlapping photos in a row under a shared horizon.
    c, a = (0, 0, 0), 0.0
    for i, col in enumerate(((70, 130, 190), (80, 150, 200), (90, 170, 210))):
        x0 = 3 + i * 14
        d = rounded_box(x + 0.5, y + 0.5, x0, 12, x0 + 18, 36, 2)
        k = cover(d)
        if k > 0:
            fill = col if y < 26 + 2 * math.sin((x + i) * 0.3) else (60, 120, 60)
            edge = cover(abs(d) - 0.6)
            c = over(over(c if a else fill, fill, k), (30, 40, 60), edge)
            a = max(a, k)
    return c + (a * 255,)


def icon_document(x, y):
    # Two overlapping sheets with a map's lines.
    c, a = (0, 0, 0), 0.0
    for x0, y0 in ((6, 6), (18, 16)):
        d = rounded_box(x + 0.5, y + 0.5, x0, y0, x0 + 24, y0 + 28, 1.5)
        k = cover(d)
        if k > 0:
            fill = (245, 240, 225)
            if (y - y0) % 6 == 3 and x0 + 4 < x < x0 + 20:
                fill = (150, 140, 120)
            edge = cover(abs(d) - 0.6)
            c = over(over(c if a else fill, fill, k), (90, 80, 60), edge)
            a = max(a, k)
    return c + (a * 255,)


def icon_import(x, y):
    # A wide panorama strip with an arrow pointing into it.
    c, a = (0, 0, 0), 0.0
    d = rounded_box(x + 0.5, y + 0.5, 2, 20, 46, 40, 2)
    k = cover(d)
    if k > 0:
        sky = mix((120, 180, 230), (200, 225, 245), (y - 20) / 12.0)
        fill = sky if y < 31 + 3 * math.sin(x * 0.35) else (70, 130, 70)
        c = over(over(fill, fill, k), (30, 50, 70), cover(abs(d) - 0.6))
        a = k
    shaft = cover(max(abs(x + 0.5 - 24) - 3, abs(y + 0.5 - 8) - 6))
    head = cover(max(y + 0.5 - 22, abs(x + 0.5 - 24) - (22 - (y + 0.5)) * 0.9, 13 - (y + 0.5)))
    k = max(shaft, head)
    if k > 0:
        c = over(c if a else (220, 120, 30), (220, 120, 30), k)
        a = max(a, k)
    return c + (a * 255,)


def icon_project(x, y):
    # A folder with a small panorama on its front.
    c, a = (0, 0, 0), 0.0
    tab = rounded_box(x + 0.5, y + 0.5, 4, 8, 20, 16, 2)
    body = rounded_box(x + 0.5, y + 0.5, 4, 12, 44, 40, 2)
    d = min(tab, body)
    k = cover(d)
    if k > 0:
        fill = mix((240, 200, 90), (220, 160, 50), (y - 8) / 32.0)
        c = over(fill, (120, 90, 30), cover(abs(d) - 0.6))
        a = k
    pic = rounded_box(x + 0.5, y + 0.5, 12, 22, 36, 34, 1)
    k = cover(pic)
    if k > 0:
        fill = (110, 170, 220) if y < 29 + 2 * math.sin(x * 0.5) else (70, 130, 70)
        c = over(c, fill, k)
    return c + (a * 255,)


# The splash logo, 400 x 420: a night sky over a mountain row with the
# program's ring mark; the band at y 236..264 stays calm for the name and
# the notice, the foot for the link and the Ok button.
def splash(x, y):
    c = mix((16, 38, 78), (92, 150, 200), y / 240.0)
    star = (x * 7919 + y * 104729) % 1009
    if y < 150 and star == 0:
        c = (235, 240, 250)
    far = ridge(x, 190, (14, 6, 3), ((0.017, 0.049, 0.13), (0.5, 2.1, 0.3)))
    near = ridge(x, 214, (10, 5), ((0.029, 0.071), (1.9, 0.7)))
    if y > far:
        c = mix((58, 84, 118), (40, 60, 90), (y - far) / 40.0)
    if y > near:
        c = mix((30, 46, 70), (22, 34, 52), (y - near) / 30.0)
    # The ring mark: a circle of six photo tiles around the centre.
    cx, cy = 200.0, 110.0
    r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    ang = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
    ring = cover(abs(r - 52) - 9)
    gap = (math.degrees(ang) % 60.0)
    if ring > 0 and 4.0 < gap < 56.0:
        tile = mix((250, 196, 80), (240, 120, 50), (math.degrees(ang) % 360) / 360.0)
        c = over(c, tile, ring)
    core = cover(r - 20)
    if core > 0:
        c = over(c, (250, 250, 245), core * 0.9)
    # Light panel for the texts and the controls.
    if y >= 232:
        c = mix((236, 238, 242), (214, 220, 228), (y - 232) / 188.0)
        if y < 234:
            c = (250, 196, 80)
    return c + (255,)


def main():
    write_png(os.path.join(HERE, "background/VERLAUF6.png"), 398, 72, banner)
    for name, fn in (("singlerow_small.png", icon_singlerow), ("dokument_small.png", icon_document),
                     ("import_pano_small.png", icon_import), ("importproject_small.png", icon_project)):
        write_png(os.path.join(HERE, "projectWizard", name), 48, 48, fn)
    write_png(os.path.join(HERE, "splash/splash.png"), 400, 420, splash)


if __name__ == "__main__":
    main()
