#!/usr/bin/env python3
# Draws the pictures of the web-export dialog and settings panel (buttons,
# help icon, branch indicators, toolbar design previews, compass and radar
# designs, map markers) into PNG files beside this script. Plain Python, no
# imaging library: every picture is a function of the pixel position. Run it
# again after changing a drawing:
#   python3 resources/webexport/make-webexport-pictures.py
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def clamp(v):
    return max(0, min(255, int(round(v))))


def write_png(rel, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def cover(d):
    """Antialiased coverage of a signed distance (inside negative)."""
    return max(0.0, min(1.0, 0.5 - d))


def over(dst, src, a):
    return tuple(dst[i] * (1 - a) + src[i] * a for i in range(3)) + (max(dst[3], 255 * a),)


CLEAR = (0, 0, 0, 0)


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1):
    return lambda x, y: max(x0 - x, x - x1, y0 - y, y - y1)


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def segment(ax, ay, bx, by, w):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - w / 2
    return d


def triangle(p, q, r):
    pts = [p, q, r]

    def d(x, y):
        inside = True
        best = 1e9
        for i in range(3):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % 3]
            cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if cross < 0:
                inside = False
            best = min(best, segment(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return d


def picture(layers):
    def pixel(x, y):
        c = CLEAR
        for shape, colour in layers:
            a = cover(shape(x, y))
            if a > 0:
                c = over(c, colour, a * (colour[3] / 255 if len(colour) > 3 else 1))
        return c
    return pixel


# Icons of the dialog's buttons.
write_png("icons/save.png", 16, 16, picture([
    (box(1.5, 1.5, 14.5, 14.5), (40, 80, 160)),
    (box(4, 2, 12, 7), (235, 240, 250)),
    (box(4, 10, 12, 14.5), (200, 210, 230)),
]))
write_png("icons/open.png", 16, 16, picture([
    (box(1, 4, 7, 6), (200, 150, 40)),
    (box(1, 5, 15, 14), (230, 180, 60)),
    (box(2, 8, 14, 13), (250, 215, 110)),
]))
write_png("icons/help2.png", 16, 16, picture([
    (disc(8, 8, 7), (40, 110, 210)),
    (ring(8, 6, 2.4, 1.6), (255, 255, 255)),
    (box(4, 6, 8, 9), (40, 110, 210)),
    (box(7.2, 8, 8.8, 10.5), (255, 255, 255)),
    (disc(8, 12.5, 1.0), (255, 255, 255)),
]))
write_png("icons/info_24.png", 24, 24, picture([
    (disc(12, 12, 11), (36, 75, 115)),
    (disc(12, 6.5, 1.8), (255, 255, 255)),
    (box(10.5, 9.5, 13.5, 18.5), (255, 255, 255)),
]))

# Tree-branch indicators of the collapsible boxes and the combo arrow.
for name, opened, colour in (("branchClosed", False, (90, 90, 90)), ("branchClosedHover", False, (15, 88, 255)),
                             ("branchOpen", True, (90, 90, 90)), ("branchOpenHover", True, (15, 88, 255))):
    tri = triangle((4, 5), (12, 5), (8, 11)) if opened else triangle((5, 4), (11, 8), (5, 12))
    write_png("treeBranch/%s.png" % name, 16, 16, picture([(tri, colour)]))
write_png("treeBranch/upDown.png", 12, 22, picture([
    (triangle((2, 9), (10, 9), (6, 4)), (255, 255, 255)),
    (triangle((2, 13), (10, 13), (6, 18)), (255, 255, 255)),
]))

# Toolbar design previews: eight looks of one bar of buttons.
DESIGNS = [
    ((60, 60, 60), (230, 230, 230), "round"),
    ((250, 250, 250), (50, 50, 50), "square"),
    ((20, 60, 120), (255, 255, 255), "round"),
    ((0, 0, 0, 0), (40, 40, 40), "ring"),
    ((120, 20, 20), (255, 220, 200), "square"),
    ((30, 110, 60), (240, 255, 240), "round"),
    ((90, 90, 100), (255, 200, 60), "ring"),
    ((200, 200, 210), (20, 90, 200), "square"),
]
for i, (bar, button, shape) in enumerate(DESIGNS):
    layers = []
    if len(bar) == 3:
        layers.append((box(20, 2, 280, 31), bar))
    for k in range(9):
        cx = 40 + k * 27.5
        if shape == "round":
            layers.append((disc(cx, 16.5, 9), button))
        elif shape == "square":
            layers.append((box(cx - 9, 7.5, cx + 9, 25.5), button))
        else:
            layers.append((ring(cx, 16.5, 9, 2.5), button))
    write_png("tbdesigns/controls%d_s.png" % (i + 1), 300, 33, picture(layers))


# Compass and radar designs.
def compass(size, dial, bar):
    c = size / 2
    r = c - 2
    layers = [(disc(c, c, r), (245, 245, 240) if not dial else (230, 235, 245)), (ring(c, c, r, 2), (60, 60, 60))]
    if dial:
        for k in range(12):
            a = k * math.pi / 6
            layers.append((segment(c + math.sin(a) * r * 0.7, c - math.cos(a) * r * 0.7,
                                   c + math.sin(a) * r * 0.9, c - math.cos(a) * r * 0.9, 1.5), (60, 60, 60)))
    layers.append((triangle((c - r * 0.2, c), (c + r * 0.2, c), (c, c - r * 0.8)), (210, 40, 30)))
    layers.append((triangle((c - r * 0.2, c), (c + r * 0.2, c), (c, c + r * 0.8)), (80, 80, 80)))
    if bar:
        layers.insert(0, (box(0, c - 8, size, c + 8), (60, 60, 60)))
    return picture(layers)


def radar(size, bar):
    c = size / 2
    r = c - 2

    def wedge(x, y):
        a = math.atan2(x - c, c - y)
        inside = abs(a) < 0.5 and math.hypot(x - c, y - c) < r
        return -1 if inside else 1
    layers = [(disc(c, c, r), (30, 60, 40)), (wedge, (120, 230, 120)), (ring(c, c, r * 0.5, 1), (80, 160, 90)),
              (ring(c, c, r, 2), (20, 30, 20))]
    if bar:
        layers.insert(0, (box(0, c - 8, size, c + 8), (60, 60, 60)))
    return picture(layers)


for name, size, pixel in (("compass60", 50, compass(50, False, False)), ("compass96", 50, compass(50, False, False)),
                          ("compass48", 40, compass(40, False, False)), ("compact32", 32, compass(32, False, False)),
                          ("compassDial60", 50, compass(50, True, False)),
                          ("compassDial96", 50, compass(50, True, False)),
                          ("compassDial48", 40, compass(40, True, False)), ("radar60", 50, radar(50, False)),
                          ("radar96", 50, radar(50, False)), ("radar48", 40, radar(40, False)),
                          ("compassToolbar", 50, compass(50, False, True)), ("radarToolbar", 50, radar(50, True))):
    write_png("compassDesigns/%s.png" % name, size, size, pixel)

# Map markers: a pin drawn at 30 x 48 pixels, as the map shows it, whose tip
# touches the ground at 15, 42 (the anchor the map element names), with a
# soft shadow below. The head is a disc, the body the two tangents from the
# tip to it; a darker rim and a white eye make it read on any map.
def pin(colour, rim):
    cx, cy, r = 15.0, 15.0, 12.0
    tip = (15.0, 42.0)
    d = tip[1] - cy
    s = r / d
    c = math.sqrt(1 - s * s)
    left = (cx - r * c, cy + r * s)
    right = (cx + r * c, cy + r * s)
    body = triangle(left, right, tip)
    head = disc(cx, cy, r)
    shape = lambda x, y: min(head(x, y), body(x, y))
    inner = lambda x, y: shape(x, y) + 1.6
    shadow = lambda x, y: math.hypot((x - 15.0) / 6.0, (y - 43.5) / 2.2) - 1.0
    return picture([
        (shadow, (0, 0, 0, 70)),
        (shape, rim),
        (inner, colour),
        (disc(cx, cy, 4.5), (255, 255, 255)),
    ])


for name, colour, rim in (("marker_redorange", (245, 95, 40), (170, 50, 15)),
                          ("marker_lima", (150, 215, 40), (85, 135, 15))):
    write_png("marker/%s.png" % name, 30, 48, pin(colour, rim))
