#!/usr/bin/env python3
"""Where the pieces of a document landed on the rendered page, against the
placements a sample row's truth.json gives.

Each piece is found on the page by its own texture: a coarse search of the
piece's middle over the whole page, then small patches of the piece, in the
band that no neighbour overlaps, each located to a fraction of a pixel by
normalised cross-correlation. One similarity (turn, scale and shift: the
program chooses the page's frame and output size) takes the page onto the
truth's page; what is left over, per patch, is how far that part of the
piece lies from where it belongs, in pixels of the truth.

Usage: page_check.py PAGE_IMAGE ROW_DIR [TOLERANCE_PX]
Prints one line per piece; exits 1 when a patch lies farther off than the
tolerance (1 pixel unless given), 2 when the page or the row cannot be read.
"""

import json
import os
import subprocess
import sys

import numpy as np

PATCH = 32            # half size of a fine patch
SEARCH = 12           # fine search, pixels either way of the coarse guess
COARSE_STEP = 4       # reduction of the coarse search
GRID_X = (0.38, 0.5, 0.62)
GRID_Y = tuple(0.1 + 0.1 * k for k in range(9))
MIN_TEXTURE = 10.0     # grey-level spread below which a patch is too flat to place
MIN_PATCHES = 6
MIN_CORNERNESS = 0.3   # the weaker gradient direction against the stronger one
MIN_SCORE = 0.8        # correlation a patch must reach to count as found


def read_grey(path):
    """The image as a float array of grey levels, through ImageMagick."""
    data = subprocess.run(["convert", path, "-alpha", "off", "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                          capture_output=True, check=True, timeout=120).stdout
    # P5 header: magic, width, height, maximum, each after white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=np.uint8, count=width * height, offset=pos + 1)
    return pixels.reshape(height, width).astype(np.float64)


def reduce(image, k):
    h, w = image.shape[0] // k * k, image.shape[1] // k * k
    return image[:h, :w].reshape(h // k, k, w // k, k).mean(axis=(1, 3))


def coarse_find(page, template):
    """Top-left of the template in the page by normalised cross-correlation
    over every position (FFT with running sums for the local statistics)."""
    th, tw = template.shape
    ph, pw = page.shape
    t = template - template.mean()
    t /= np.sqrt((t * t).sum()) + 1e-9
    size = (ph + th, pw + tw)
    corr = np.fft.irfft2(np.fft.rfft2(page, size) * np.conj(np.fft.rfft2(t, size)), size)[:ph - th + 1, :pw - tw + 1]

    def box_sum(a):
        c = np.pad(a.cumsum(0).cumsum(1), ((1, 0), (1, 0)))
        return c[th:, tw:] - c[:-th, tw:] - c[th:, :-tw] + c[:-th, :-tw]

    s1, s2 = box_sum(page), box_sum(page * page)
    var = np.maximum(s2 - s1 * s1 / (th * tw), 1e-9)
    score = corr / np.sqrt(var)
    # Uncovered (black) parts of the page match nothing.
    score[var < th * tw * 4.0] = -1
    y, x = np.unravel_index(np.argmax(score), score.shape)
    return x, y, score[y, x]


def placeable(patch):
    """Whether a patch can be placed in both directions: texture, and not
    one edge alone (along an edge, as the horizon, any shift fits)."""
    if patch.std() < MIN_TEXTURE:
        return False
    gy, gx = np.gradient(patch)
    xx, yy, xy = (gx * gx).sum(), (gy * gy).sum(), (gx * gy).sum()
    root = np.sqrt(((xx - yy) / 2) ** 2 + xy * xy)
    low, high = (xx + yy) / 2 - root, (xx + yy) / 2 + root
    return high > 0 and low / high >= MIN_CORNERNESS


def zncc(a, b):
    a = a - a.mean()
    b = b - b.mean()
    d = np.sqrt((a * a).sum() * (b * b).sum())
    return (a * b).sum() / d if d > 0 else -1.0


def fine_find(page, piece, px, py, gx, gy, search=SEARCH):
    """The page point where piece pixel (px, py) lies, near the page point
    (gx, gy): best whole shift, then a parabola through its neighbours."""
    t = piece[py - PATCH:py + PATCH + 1, px - PATCH:px + PATCH + 1]
    if not placeable(t):
        return None
    best, scores = None, {}
    for dy in range(-search, search + 1):
        for dx in range(-search, search + 1):
            y, x = gy + dy, gx + dx
            if y - PATCH < 0 or x - PATCH < 0 or y + PATCH + 1 > page.shape[0] or x + PATCH + 1 > page.shape[1]:
                continue
            s = zncc(t, page[y - PATCH:y + PATCH + 1, x - PATCH:x + PATCH + 1])
            scores[(dx, dy)] = s
            if best is None or s > scores[best]:
                best = (dx, dy)
    if best is None or scores[best] < MIN_SCORE or max(abs(best[0]), abs(best[1])) == search:
        return None
    dx, dy = best

    def vertex(m, c, p):
        den = m - 2 * c + p
        return 0.5 * (m - p) / den if den < 0 else 0.0

    c = scores[best]
    sx = vertex(scores.get((dx - 1, dy), c), c, scores.get((dx + 1, dy), c))
    sy = vertex(scores.get((dx, dy - 1), c), c, scores.get((dx, dy + 1), c))
    return gx + dx + sx, gy + dy + sy, c


def fit_similarity(src, dst):
    """The similarity x -> s R x + t taking src onto dst (least squares)."""
    ms, md = src.mean(0), dst.mean(0)
    a, b = src - ms, dst - md
    u, sig, vt = np.linalg.svd(a.T @ b)
    d = np.sign(np.linalg.det(u @ vt))
    r = (u @ np.diag([1, d]) @ vt).T
    s = (sig[0] + d * sig[1]) / (a * a).sum()
    return s, r, md - s * r @ ms


def check(page_path, row_dir, tolerance):
    truth = json.load(open(os.path.join(row_dir, "truth.json")))
    page = read_grey(page_path)
    small_page = reduce(page, COARSE_STEP)
    found, pieces = [], []
    for index, photo in enumerate(truth["photos"]):
        piece = read_grey(os.path.join(row_dir, photo["file"]))
        h, w = piece.shape
        # The piece's middle, found on the reduced page.
        x0, y0, x1, y1 = int(w * 0.35), int(h * 0.25), int(w * 0.65), int(h * 0.75)
        cx, cy, score = coarse_find(small_page, reduce(piece[y0:y1, x0:x1], COARSE_STEP))
        if score < 0.5:
            return None, "%s is not found on the page (best correlation %.2f)" % (photo["file"], score)
        ox, oy = cx * COARSE_STEP - x0, cy * COARSE_STEP - y0
        affine = np.array(photo["affine_piece_to_pano"])
        grid = [(int(w * fx), int(h * fy)) for fy in GRID_Y for fx in GRID_X]
        # First pass: each patch near the coarse guess; the piece's turn and
        # shift on the page fitted to them, patches that disagree dropped.
        hits = [(p, fine_find(page, piece, p[0], p[1], p[0] + ox, p[1] + oy)) for p in grid]
        hits = [(p, hit) for p, hit in hits if hit is not None]
        if len(hits) < MIN_PATCHES:
            return None, "%s: only %d of its patches are found on the page" % (photo["file"], len(hits))
        src = np.array([p for p, _ in hits], dtype=float)
        dst = np.array([hit[:2] for _, hit in hits])
        keep = np.ones(len(hits), bool)
        for _ in range(3):
            s_, r_, t_ = fit_similarity(src[keep], dst[keep])
            off = np.hypot(*((s_ * (r_ @ src.T)).T + t_ - dst).T)
            keep = off < max(2.0, np.median(off) * 3)
        # Second pass: every textured patch searched again close to where
        # the fitted placement puts it.
        points = []
        for px, py in grid:
            gx, gy = (s_ * r_ @ np.array([px, py], dtype=float)) + t_
            hit = fine_find(page, piece, px, py, int(round(gx)), int(round(gy)), 3)
            if hit is None:
                continue
            # Pixel (i, j) covers [i, i + 1) x [j, j + 1) on the page and
            # in the piece alike: compare the middles.
            on_page = np.array([hit[0] + 0.5, hit[1] + 0.5])
            in_truth = affine @ np.array([px + 0.5, py + 0.5, 1.0])
            points.append((on_page, in_truth))
        if len(points) < MIN_PATCHES:
            return None, "%s: only %d of its patches are found on the page" % (photo["file"], len(points))
        pieces.append((photo["file"], len(found), len(found) + len(points)))
        found.extend(points)
    src = np.array([p for p, _ in found])
    dst = np.array([q for _, q in found])
    s, r, t = fit_similarity(src, dst)
    landed = (s * (r @ src.T)).T + t
    errors = landed - dst
    turn = np.degrees(np.arctan2(r[1, 0], r[0, 0]))
    print("page %s onto the truth: scale %.5f, turned %.3f deg, shifted (%.2f, %.2f)" % (
        os.path.basename(page_path), s, turn, t[0], t[1]))
    worst = 0.0
    for name, a, b in pieces:
        e = errors[a:b]
        lengths = np.hypot(e[:, 0], e[:, 1])
        worst = max(worst, lengths.max())
        print("%s: %d patches, mean offset (%+.2f, %+.2f) px, largest %.2f px" % (
            name, b - a, e[:, 0].mean(), e[:, 1].mean(), lengths.max()))
    return worst, None


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    tolerance = float(sys.argv[3]) if len(sys.argv) == 4 else 1.0
    try:
        worst, why = check(sys.argv[1], sys.argv[2], tolerance)
    except (OSError, ValueError, subprocess.SubprocessError) as error:
        print("page check failed: %s" % error, file=sys.stderr)
        return 2
    if why:
        print(why, file=sys.stderr)
        return 1
    if worst > tolerance:
        print("a piece lies %.2f px from where it belongs (at most %.2f px allowed)" % (worst, tolerance),
              file=sys.stderr)
        return 1
    print("every piece within %.2f px of the truth (largest %.2f px)" % (tolerance, worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
