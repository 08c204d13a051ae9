#!/usr/bin/env python3
# Draws the built-in hotspot pictures with ImageMagick's convert and writes
# the resource file that compiles them into the engine:
#   BMPS/hotspots/           the static symbols (arrow1.png, 1x/, 2x/) and the
#                            two map markers of the web export (marker/)
#   BMPS/animations/1x, 2x/  the sprite sheets (one column of frames, top to
#                            bottom) and a still preview beside each sheet
#   BMPS/png/                the seven 32 x 32 lens-flare variant icons and the
#                            panel's gear and lens-flare button icons (the
#                            tool box's own resource file lists those)
# Every motif is drawn from a handful of primitives scaled to the picture's
# size, so a normal and a large picture show the same motif. The PNGs are
# kept in the repository: the build does not need ImageMagick. Run from
# anywhere:  python3 resources/hotspots/make-hotspot-pictures.py
import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUTLINE = "#1e2a38"


def save(path, width, height, mvg, colours=0):
    """One picture of width x height with the MVG commands drawn on clear;
    colours > 0 reduces it to that many RGBA colours (the tall sheets, which
    would otherwise weigh most of the repository's pictures)."""
    full = os.path.join(HERE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    reduce = ["+dither", "-colors", str(colours)] if colours else []
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:none", "-draw", " ".join(mvg)] + reduce +
                   ["-strip", "-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time",
                    "PNG32:" + full], check=True)


def pts(points):
    return " ".join("%.2f,%.2f" % p for p in points)


def poly(points, fill, stroke=OUTLINE, width=1.0):
    return ["fill '%s' stroke '%s' stroke-width %.2f polygon %s" % (fill, stroke, width, pts(points))]


def circle(cx, cy, r, fill, stroke="none", width=0.0):
    return ["fill '%s' stroke '%s' stroke-width %.2f circle %.2f,%.2f %.2f,%.2f" % (fill, stroke, width, cx, cy,
                                                                                   cx + r, cy)]


def arc(cx, cy, rx, ry, a0, a1, colour, width):
    return ["fill none stroke '%s' stroke-width %.2f ellipse %.2f,%.2f %.2f,%.2f %.1f,%.1f" % (
        colour, width, cx, cy, rx, ry, a0, a1)]


# --- static symbols ---------------------------------------------------------

def flat_arrow(w, h):
    """An upward arrow seen from the front, white with a dark rim."""
    s = min(w, h)
    lw = max(1.0, s / 34.0)
    m = lw * 1.5
    cx = w / 2
    head = h * 0.55
    shaft = w * 0.16
    p = [(cx, m), (w - m, head), (cx + shaft * 1.6, head), (cx + shaft, h - m), (cx - shaft, h - m),
         (cx - shaft * 1.6, head), (m, head)]
    return poly(p, "#ffffff", OUTLINE, lw)


def arrow_3d(w, h, direction):
    """An arrow lying on the floor in perspective: a darker side under a
    lighter top face, pointing up (away), down (closer), left or right."""
    s = min(w, h)
    lw = max(1.0, s / 30.0)
    depth = h * 0.14
    m = lw * 1.5
    top = h - depth - m
    if direction in ("up", "down"):
        # unit arrow along y in [0, 1], narrowing towards the far edge
        base = [(0.5, 0.0), (1.0, 0.55), (0.7, 0.55), (0.7, 1.0), (0.3, 1.0), (0.3, 0.55), (0.0, 0.55)]
        if direction == "down":
            base = [(x, 1.0 - y) for x, y in base]

        def place(x, y):
            squeeze = 0.62 + 0.38 * y  # the far edge (y = 0) is narrower
            return (w / 2 + (x - 0.5) * (w - 2 * m) * squeeze, m + y * (top - m))
    else:
        base = [(0.0, 0.5), (0.45, 0.0), (0.45, 0.28), (1.0, 0.28), (1.0, 0.72), (0.45, 0.72), (0.45, 1.0)]
        if direction == "right":
            base = [(1.0 - x, y) for x, y in base]

        def place(x, y):
            return (m + x * (w - 2 * m) - (y - 0.5) * w * 0.12, m + y * (top - m))
    face = [place(x, y) for x, y in base]
    side = [(x, y + depth) for x, y in face]
    out = poly(side, "#2b6fb6", OUTLINE, lw)
    for a, b, c, d in zip(face, face[1:] + face[:1], side[1:] + side[:1], side):
        out += poly([a, b, c, d], "#2b6fb6", OUTLINE, lw * 0.6)
    out += poly(face, "#8cc4ff", OUTLINE, lw)
    return out


def ring_arrow(w, h, direction):
    """A circular arrow: a ring of about 300 degrees with an arrow head at
    its end. A direction flattens it into a ring on the floor whose head
    points that way."""
    s = min(w, h)
    lw = max(2.0, s * 0.12)
    m = lw * 1.3
    rx, ry = w / 2 - m, h / 2 - m
    cx, cy = w / 2, h / 2
    end = {"none": 300.0, "up": 270.0, "left": 180.0, "right": 360.0, "down": 450.0}[direction]
    start = end - 290.0
    out = arc(cx, cy, rx, ry, start, end, OUTLINE, lw + 2.5)
    out += arc(cx, cy, rx, ry, start, end, "#ffffff", lw)
    a = math.radians(end)
    px, py = cx + rx * math.cos(a), cy + ry * math.sin(a)
    tx, ty = -rx * math.sin(a), ry * math.cos(a)  # direction of travel
    n = math.hypot(tx, ty) or 1.0
    tx, ty = tx / n, ty / n
    size = lw * 1.6
    tip = (px + tx * size * 1.2, py + ty * size * 1.2)
    left = (px - ty * size, py + tx * size)
    right = (px + ty * size, py - tx * size)
    out += poly([tip, left, right], "#ffffff", OUTLINE, max(1.0, lw / 6))
    return out


def info(w, h, ground, sign):
    s = min(w, h)
    r = s / 2 - s * 0.05
    out = circle(w / 2, h / 2, r, ground, OUTLINE, s * 0.04)
    out += circle(w / 2, h * 0.3, s * 0.075, sign)
    bw = s * 0.065
    out += ["fill '%s' stroke none roundrectangle %.2f,%.2f %.2f,%.2f %.2f,%.2f" % (
        sign, w / 2 - bw, h * 0.42, w / 2 + bw, h * 0.76, bw * 0.5, bw * 0.5)]
    return out


def pin(left, top, w, h, colour):
    """A map pin: a round head that runs out into a point at the bottom."""
    r = w / 2 - max(1.0, w * 0.04)
    cx, cy = left + w / 2, top + r + w * 0.04
    lw = max(1.0, w / 28.0)
    a = math.radians(35)
    body = [(cx - r * math.cos(a), cy + r * math.sin(a)), (cx, top + h - lw), (cx + r * math.cos(a), cy + r * math.sin(a))]
    out = circle(cx, cy, r, colour, OUTLINE, lw)
    out += poly(body, colour, OUTLINE, lw)
    out += circle(cx, cy, r - lw * 0.6, colour)  # hides the seam between head and point
    out += circle(cx, cy, r * 0.38, "#ffffff", OUTLINE, lw * 0.7)
    return out


def pin_shadow(w, h):
    out = ["fill 'rgba(0,0,0,0.35)' stroke none ellipse %.2f,%.2f %.2f,%.2f 0,360" % (
        w * 0.62, h * 0.9, w * 0.3, h * 0.07)]
    return out + pin(w * 0.04, 0, w * 0.64, h * 0.97, "#ffffff")


def map_pin(w, h, colour):
    """A map pin whose point ends at 7/8 of the height, where the viewer
    anchors it, over a faint shadow on the ground below."""
    out = ["fill 'rgba(0,0,0,0.25)' stroke none ellipse %.2f,%.2f %.2f,%.2f 0,360" % (
        w / 2, h * 0.9, w * 0.2, h * 0.035)]
    return out + pin(0, 0, w, h * 0.885, colour)


def spot(w, h, colour):
    s = min(w, h)
    lw = s * 0.07
    out = circle(w / 2, h / 2, s / 2 - lw, "rgba(255,255,255,0.25)", OUTLINE, lw + 2)
    out += circle(w / 2, h / 2, s / 2 - lw, "none", colour, lw)
    out += circle(w / 2, h / 2, s * 0.24, "none", colour, lw * 0.8)
    out += circle(w / 2, h / 2, s * 0.08, colour, OUTLINE, max(1.0, s / 50))
    return out


COLOURS = {"white": "#ffffff", "red": "#e03131", "green": "#37b24d", "blue": "#1c7ed6", "yellow": "#fcc419"}

# stem, normal size, large size (None: no large picture), drawing
STATIC = [
    ("arrow1", (96, 68), None, flat_arrow),
    ("arrow_3d_up", (96, 60), (192, 120), lambda w, h: arrow_3d(w, h, "up")),
    ("arrow_3d_left", (96, 54), (192, 108), lambda w, h: arrow_3d(w, h, "left")),
    ("arrow_3d_right", (96, 54), (191, 107), lambda w, h: arrow_3d(w, h, "right")),
    ("arrow_3d_down", (96, 68), (192, 136), lambda w, h: arrow_3d(w, h, "down")),
    ("circle", (96, 96), (192, 192), lambda w, h: ring_arrow(w, h, "none")),
    ("circle_up", (96, 56), (192, 111), lambda w, h: ring_arrow(w, h, "up")),
    ("circle_left", (96, 56), (192, 111), lambda w, h: ring_arrow(w, h, "left")),
    ("circle_right", (96, 56), (192, 111), lambda w, h: ring_arrow(w, h, "right")),
    ("circle_down", (96, 56), (192, 111), lambda w, h: ring_arrow(w, h, "down")),
    ("info_white", (96, 96), (192, 192), lambda w, h: info(w, h, "#ffffff", "#1c7ed6")),
    ("info_blue", (96, 96), (192, 192), lambda w, h: info(w, h, "#1c7ed6", "#ffffff")),
    ("marker_white", (41, 64), (81, 128), lambda w, h: pin(0, 0, w, h, COLOURS["white"])),
    ("marker_white_shadow", (64, 64), (128, 128), pin_shadow),
    ("marker_red", (41, 64), (81, 128), lambda w, h: pin(0, 0, w, h, COLOURS["red"])),
    ("marker_green", (41, 64), (81, 128), lambda w, h: pin(0, 0, w, h, COLOURS["green"])),
    ("marker_blue", (41, 64), (81, 128), lambda w, h: pin(0, 0, w, h, COLOURS["blue"])),
    ("marker_yellow", (41, 64), (81, 128), lambda w, h: pin(0, 0, w, h, COLOURS["yellow"])),
] + [("spot_" + c, (76, 76), (152, 152), (lambda col: lambda w, h: spot(w, h, COLOURS[col]))(c))
     for c in ("white", "red", "green", "blue", "yellow")]


# --- sprite sheets ----------------------------------------------------------

def circles_frame(w, h, t):
    s = min(w, h)
    r = s * (0.06 + 0.38 * t)
    return circle(w / 2, h / 2, r, "rgba(255,255,255,%.3f)" % (1.0 - 0.85 * t), "rgba(30,42,56,%.3f)" % (
        0.8 * (1.0 - t)), max(1.0, s / 40))


def rings_frame(w, h, t):
    s = min(w, h)
    r = s * (0.09 + 0.34 * t)
    a = 1.0 - 0.9 * t
    return (circle(w / 2, h / 2, r, "none", "rgba(30,42,56,%.3f)" % (a * 0.7), s * 0.07)
            + circle(w / 2, h / 2, r, "none", "rgba(255,255,255,%.3f)" % a, s * 0.045)
            + circle(w / 2, h / 2, s * 0.07, "#ffffff", OUTLINE, max(1.0, s / 64)))


def chevron_frame(w, h, t):
    """A chevron that comes closer: it grows and brightens."""
    k = 0.4 + 0.6 * t
    a = 0.3 + 0.7 * t
    cx, cy = w / 2, h / 2
    half, top, bottom = w * 0.46 * k, cy - h * 0.44 * k, cy + h * 0.44 * k
    notch = bottom - (bottom - top) * 0.4
    return poly([(cx - half, bottom), (cx, top), (cx + half, bottom), (cx, notch)],
                "rgba(255,255,255,%.3f)" % a, "rgba(30,42,56,%.3f)" % a, max(1.0, h / 30))


def running_frame(w, h, t, leftwards):
    """Three arrow heads that run across the frame; the leading one fades."""
    out = []
    step = w / 3.0
    for i in range(3):
        x = (t * step + i * step) % w  # position of this head's back edge
        alpha = 1.0 - (x / w) ** 3
        back, tip = x, x + step * 0.55
        if tip > w - 1:
            continue
        cy = h / 2
        p = [(back, cy - h * 0.42), (tip, cy), (back, cy + h * 0.42), (back + step * 0.22, cy)]
        if leftwards:
            p = [(w - px, py) for px, py in p]
        out += poly(p, "rgba(255,255,255,%.3f)" % alpha, "rgba(30,42,56,%.3f)" % alpha, max(1.0, h / 24))
    return out


# sheet path (under BMPS/animations/), frame size, frames, rest frame,
# preview size, drawing of frame t in [0, 1)
SHEETS = [
    ("1x/circles.png", (64, 64), 23, 0, (64, 64), circles_frame),
    ("2x/circles_2x.png", (128, 128), 23, 0, (128, 128), circles_frame),
    ("1x/rings.png", (64, 64), 32, 9, (68, 68), rings_frame),
    ("2x/rings_2x.png", (128, 128), 32, 9, (126, 128), rings_frame),
    ("1x/perspectiveArrow.png", (102, 42), 32, 10, (110, 50), chevron_frame),
    ("2x/perspectiveArrow2x.png", (204, 84), 32, 10, (220, 100), chevron_frame),
    ("1x/runningArrowLeft.png", (72, 34), 32, 14, (76, 38), lambda w, h, t: running_frame(w, h, t, True)),
    ("2x/runningArrowLeft2x.png", (144, 68), 32, 14, (136, 68), lambda w, h, t: running_frame(w, h, t, True)),
    ("1x/runningArrowRight.png", (72, 34), 32, 14, (76, 38), lambda w, h, t: running_frame(w, h, t, False)),
    ("2x/runningArrowRight2x.png", (144, 68), 32, 14, (136, 68), lambda w, h, t: running_frame(w, h, t, False)),
]


def shifted(mvg, dx, dy):
    """Draws the commands with the origin moved (each frame of a sheet)."""
    return ["push graphic-context translate %.2f,%.2f" % (dx, dy)] + mvg + ["pop graphic-context"]


def sheet(path, frame, count, rest, preview, draw):
    fw, fh = frame
    mvg = []
    for i in range(count):
        mvg += shifted(draw(fw, fh, i / count), 0, i * fh)
    save("BMPS/animations/" + path, fw, fh * count, mvg, 64)
    # The preview shows the rest frame, centred on its own canvas.
    pw, ph = preview
    save("BMPS/animations/" + path[:-4] + "-preview.png", pw, ph,
         shifted(draw(fw, fh, rest / count), (pw - fw) / 2, (ph - fh) / 2))


# --- lens-flare variants and button icons ------------------------------------

FLARES = [("#fff3bf", "#ffa94d", 0), ("#d0ebff", "#4dabf7", 4), ("#ffffff", "#ffd43b", 6), ("#ffe3e3", "#ff6b6b", 0),
          ("#e5dbff", "#9775fa", 8), ("#d3f9d8", "#51cf66", 4), ("#fff9db", "#f76707", 12)]


def flare(w, h, core, tint, rays):
    s = min(w, h)
    cx, cy = w / 2, h / 2
    out = []
    for i in range(6, 0, -1):  # a glow of discs, fainter outwards
        out += circle(cx, cy, s * 0.08 * i, "%s" % tint if i == 1 else "rgba(%d,%d,%d,%.2f)" % (
            int(tint[1:3], 16), int(tint[3:5], 16), int(tint[5:7], 16), 0.12))
    for k in range(rays):
        a = math.pi * k / max(1, rays)
        dx, dy = math.cos(a) * s * 0.48, math.sin(a) * s * 0.48
        out += ["stroke '%s' stroke-width %.2f line %.2f,%.2f %.2f,%.2f" % (core, max(1.0, s / 32), cx - dx, cy - dy,
                                                                           cx + dx, cy + dy)]
    out += circle(cx, cy, s * 0.12, core)
    # a ghost ring down the flare's line
    out += circle(cx + s * 0.28, cy + s * 0.28, s * 0.09, "none", tint, max(1.0, s / 32))
    return out


def gear(w, h):
    s = min(w, h)
    cx, cy = w / 2, h / 2
    p = []
    for k in range(16):
        a = math.pi * 2 * k / 16
        r = s * (0.46 if k % 2 == 0 else 0.34)
        for da in (-0.12, 0.12):
            p.append((cx + r * math.cos(a + da), cy + r * math.sin(a + da)))
    return poly(p, "#868e96", "#343a40", 1.0) + circle(cx, cy, s * 0.14, "#ffffff", "#343a40", 1.0)


def main():
    for stem, normal, large, draw in STATIC:
        if large is None:
            save("BMPS/hotspots/%s.png" % stem, normal[0], normal[1], draw(*normal))
            continue
        save("BMPS/hotspots/1x/%s.png" % stem, normal[0], normal[1], draw(*normal))
        save("BMPS/hotspots/2x/%s_2x.png" % stem, large[0], large[1], draw(*large))
    for name, colour in (("marker_redorange", "#ff5b26"), ("marker_lima", "#94d82d")):
        save("BMPS/hotspots/marker/%s.png" % name, 61, 96, map_pin(61, 96, colour))
    for entry in SHEETS:
        sheet(*entry)
    for n, (core, tint, rays) in enumerate(FLARES):
        save("BMPS/png/flare_typ%d.png" % n, 32, 32, flare(32, 32, core, tint, rays))
    save("BMPS/png/lensflare.png", 16, 16, flare(16, 16, "#ffffff", "#ffa94d", 4))
    save("BMPS/png/gear.png", 16, 16, gear(16, 16))
    write_qrc()


def write_qrc():
    files = {"/hotspots": [], "/anims": [], "/marker": []}
    files["/hotspots"].append("BMPS/hotspots/arrow1.png")
    for stem, _, large, _ in STATIC:
        if large is not None:
            files["/hotspots"] += ["BMPS/hotspots/1x/%s.png" % stem, "BMPS/hotspots/2x/%s_2x.png" % stem]
    for path, *_ in SHEETS:
        files["/anims"] += ["BMPS/animations/" + path, "BMPS/animations/" + path[:-4] + "-preview.png"]
    files["/marker"] += ["BMPS/hotspots/marker/marker_redorange.png", "BMPS/hotspots/marker/marker_lima.png"]
    with open(os.path.join(HERE, "hotspots.qrc"), "w") as qrc:
        qrc.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n")
        for prefix, names in files.items():
            qrc.write("<qresource prefix=\"%s\">\n" % prefix)
            for name in names:
                qrc.write("  <file compress-algo=\"none\">%s</file>\n" % name)
            qrc.write("</qresource>\n")
        qrc.write("</RCC>\n")


if __name__ == "__main__":
    main()
