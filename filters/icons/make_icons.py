#!/usr/bin/env python3
"""Draws the preview box's tool icons (16 x 16 RGBA PNG) into
ZentrelIcons/png/. Plain shapes, standard library only; run it again after
changing a drawing."""
import math
import os
import struct
import zlib

N = 16
INK = (40, 60, 90, 255)
BLUE = (60, 120, 200, 255)
GLASS = (200, 225, 250, 255)
SAND = (215, 170, 60, 255)


def canvas():
    return [[(0, 0, 0, 0) for _ in range(N)] for _ in range(N)]


def put(c, x, y, col):
    if 0 <= x < N and 0 <= y < N:
        c[y][x] = col


def rect(c, x0, y0, x1, y1, col, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                put(c, x, y, col)
            elif fill:
                put(c, x, y, fill)


def line(c, x0, y0, x1, y1, col):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        put(c, round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), col)


def magnifier(c, sign):
    cx, cy, r = 6, 6, 4.6
    for y in range(N):
        for x in range(N):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1.2:
                put(c, x, y, GLASS)
            elif d <= r + 0.4:
                put(c, x, y, INK)
    for i in range(4):
        line(c, 10 + i, 10 + i, 11 + i, 10 + i, INK)
        line(c, 10 + i, 11 + i, 11 + i, 11 + i, INK)
    line(c, 4, 6, 8, 6, BLUE)
    if sign == '+':
        line(c, 6, 4, 6, 8, BLUE)


def fit(c):
    rect(c, 3, 3, 12, 12, INK, GLASS)
    for a, b, dx, dy in ((0, 0, 1, 1), (15, 0, -1, 1), (0, 15, 1, -1), (15, 15, -1, -1)):
        line(c, a, b, a + 3 * dx, b, BLUE)
        line(c, a, b, a, b + 3 * dy, BLUE)


def one_to_one(c):
    rect(c, 0, 2, 15, 13, INK, GLASS)
    for x in (3, 11):
        line(c, x, 5, x, 10, BLUE)
        put(c, x - 1, 6, BLUE)
    put(c, 7, 6, INK)
    put(c, 7, 9, INK)


def photo(c, x0, x1, tint):
    rect(c, x0, 3, x1, 12, INK, (235, 240, 245, 255))
    for x in range(x0 + 1, x1):
        h = 10 - int(3 * abs(math.sin((x - x0) / 2.0)))
        for y in range(h, 12):
            put(c, x, y, tint)
    put(c, x1 - 2, 5, SAND)


def hourglass(c):
    line(c, 3, 1, 12, 1, INK)
    line(c, 3, 14, 12, 14, INK)
    for y in range(2, 14):
        w = abs(y - 7.5)
        x0, x1 = round(7.5 - w), round(7.5 + w)
        put(c, x0, y, INK)
        put(c, x1, y, INK)
        if (y < 7 and y > 3) or y > 10:
            for x in range(x0 + 1, x1):
                put(c, x, y, SAND)


def write(path, c):
    raw = b''.join(b'\x00' + bytes(v for px in row for v in px) for row in c)

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'ZentrelIcons', 'png')
    os.makedirs(out, exist_ok=True)
    drawings = {
        'zoomin': lambda c: magnifier(c, '+'),
        'zoomout': lambda c: magnifier(c, '-'),
        'fit_to_size': fit,
        'zoom11': one_to_one,
        'photo_after': lambda c: photo(c, 2, 13, BLUE),
        'prev_after': lambda c: (photo(c, 0, 7, (150, 150, 150, 255)), photo(c, 8, 15, BLUE)),
        'hourglass': hourglass,
    }
    for name, draw in drawings.items():
        c = canvas()
        draw(c)
        write(os.path.join(out, name + '.png'), c)


if __name__ == '__main__':
    main()
