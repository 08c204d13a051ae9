#!/usr/bin/python3
"""make_sample_rows.py -- deterministic sample rows of photos with exact ground truth.

The stitch benchmark's copy of the shared generator, with rows of other kinds
than the lunar ones: a short row with a large smooth sky, a portrait row, a
flat poster, a closed row of small photos, a closed row with strong barrel
distortion, a short row at open sea, a long partial row of 12-megapixel
photos with barrel distortion and narrow rows of short telephoto photos, from landscapes and wallpapers that Debian
packages ship.

Every photo is rendered directly from a real source photo as an ideal pinhole
camera that rotates about its optical centre, then lens distortion,
vignetting, exposure, noise and JPEG compression are applied.  See ../samples/README.md
for the conventions written to truth.json.

    /usr/bin/python3 make_sample_rows.py moon360       # the small sample (already in ../samples)
    /usr/bin/python3 make_sample_rows.py moon12_big    # 12 photos of 12 MP for timing (about 33 MB)
    /usr/bin/python3 make_sample_rows.py moon_up7 moon360_level   # two more rows of other shapes
    /usr/bin/python3 make_sample_rows.py moon_doc      # a flat page scanned in four pieces
    /usr/bin/python3 make_sample_rows.py sky_snow5 forest_portrait7 poster3 mars_small10 snow_barrel8 ocean6
    /usr/bin/python3 make_sample_rows.py mars_wide12   # partial row of 12 photos of 12 MP, barrel distortion
    /usr/bin/python3 make_sample_rows.py tele25_8 tele20_10 tele15_6 tele20_7_noexif   # narrow rows
    /usr/bin/python3 make_sample_rows.py --list
"""
import argparse
import glob
import json
import math
import multiprocessing as mp
import os
import re
import subprocess
import tempfile
import sys
import time

import numpy as np
from PIL import Image
from PIL.TiffImagePlugin import IFDRational

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, '..', 'samples')

SOURCE_ROOT = os.environ.get('SAMPLE_SOURCE_ROOT', os.path.join(tempfile.gettempdir(), 'sample-sources'))
# The Apollo 17 lunar panorama (NASA, public domain), as Debian's stellarium-data ships it.
# Other sources: the Mars panorama and two of the panel landscapes of the same
# package (their panels side by side make a 360-degree strip with a
# transparent sky), and a wallpaper photograph for the flat poster.
LANDSCAPES = 'usr/share/stellarium/landscapes/'
SOURCE_FILES = {'moon': LANDSCAPES + 'moon/apollo17.png',
                'mars': LANDSCAPES + 'mars/mars.png',
                'hurricane': [LANDSCAPES + 'hurricane/hurricane%d.png' % k for k in range(1, 9)],
                'garching': [LANDSCAPES + 'garching/garching-gl%d.png' % k for k in range(1, 5)],
                'ocean': [LANDSCAPES + 'ocean/ocean%d.png' % k for k in range(1, 9)],
                'kleiber': 'usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg'}
SOURCES = {k: ([os.path.join(SOURCE_ROOT, f) for f in v] if isinstance(v, list)
               else os.path.join(SOURCE_ROOT, v)) for k, v in SOURCE_FILES.items()}
SOURCE_DEBS = {'moon': 'stellarium-data', 'mars': 'stellarium-data', 'hurricane': 'stellarium-data',
               'garching': 'stellarium-data', 'ocean': 'stellarium-data',
               'kleiber': 'lomiri-wallpapers-20.04'}

NOISE_SIGMA = 1.5      # 8-bit levels, added after the sRGB encoding
JPEG_QUALITY = 92

# ----------------------------------------------------------------------------
# Row definitions.  Angles in degrees.  'overlap' is the horizontal overlap of
# neighbouring photos as a fraction of the photo width, measured on the
# centre row for a level camera (yaw step derived exactly from it).
# ----------------------------------------------------------------------------
ROWS = {
    'moon360': dict(
        kind='rot', source='moon', scene='equirect', seed=2001,
        n=10, width=800, height=600, hfov=55.0, yaw_step=36.0, yaw0=0.0, closed=True,
        pitch0=-8.0, pitch_jitter=1.5, roll_jitter=1.0, ev_jitter=0.5,
        dist=(0.0, -0.01, 0.0), vig=(-0.3, 0.05, 0.0),
        about='closed 360 row, Apollo 17 lunar panorama (equirectangular source), '
              '10 x 800x600, hfov 55, yaw step 36, camera tilted 8 deg down'),
    'moon12_big': dict(
        kind='rot', source='moon', scene='equirect', seed=2002,
        n=12, width=4000, height=3000, hfov=50.0, yaw_step=30.0, yaw0=0.0, closed=True,
        pitch0=-7.0, pitch_jitter=1.0, roll_jitter=0.7, ev_jitter=0.5,
        dist=(0.0, -0.012, 0.0), vig=(-0.35, 0.05, 0.0), pano_scale=0.25,
        about='timing row: closed 360, Apollo 17 panorama, 12 x 4000x3000 (12 MP), '
              'hfov 50, yaw step 30, barrel distortion, vignetting; truth_pano at 1/4 scale'),
    'moon_up7': dict(
        kind='rot', source='moon', scene='equirect', seed=2003,
        n=7, width=600, height=800, hfov=42.0, overlap=0.35, closed=False,
        pitch0=9.0, pitch_jitter=2.0, roll_jitter=1.5, ev_jitter=0.6,
        dist=(0.0, -0.02, 0.0), vig=(-0.4, 0.1, 0.0),
        about='partial row of 7 portrait photos 600x800, hfov 42, 35% overlap, camera tilted '
              '9 deg up, pitch and roll jitter, strong barrel and vignetting'),
    'moon360_level': dict(
        kind='rot', source='moon', scene='equirect', seed=2004,
        n=8, width=1200, height=800, hfov=62.0, yaw_step=45.0, yaw0=0.0, closed=True,
        pitch0=0.0, pitch_jitter=0.5, roll_jitter=0.3, ev_jitter=0.0,
        dist=(0.0, 0.0, 0.0), vig=(0.0, 0.0, 0.0),
        about='closed 360 row shot level from a tripod: 8 x 1200x800, hfov 62, yaw step 45, '
              'no lens distortion, no vignetting, one exposure'),
    'moon_doc': dict(
        kind='doc', source='moon', seed=2005,
        n=4, width=900, height=900, overlap=0.30, page_scale=1.5,
        x_jitter=8.0, y_jitter=20.0, rot_jitter=1.0, ev_jitter=0.4,
        about='document row: a flat page scanned in 4 pieces of 900x900 with 30% overlap, '
              'shifted and turned by up to 1 deg, exposure jitter'),
    # Rows of other kinds (the benchmark's own).
    'sky_snow5': dict(
        kind='rot', source='hurricane', scene='cylinder', seed=3001, src_cols=(0.25, 0.85),
        sky_horizon=330, ground_rows=96, horizon_v=380.0,
        n=5, width=1280, height=860, hfov=55.0, overlap=0.30, closed=False,
        pitch0=8.0, pitch_jitter=1.0, roll_jitter=0.8, ev_jitter=0.4,
        dist=(0.0, -0.008, 0.0), vig=(-0.25, 0.05, 0.0),
        about='short partial row of 5 landscape photos 1280x860 (1.1 MP), hfov 55, 30% overlap, '
              'tilted 8 deg up: a large smooth sky over snow, texture only along the tree line '
              '(snow landscape panels over a smooth sky gradient, printed on a cylinder)'),
    'forest_portrait7': dict(
        kind='rot', source='garching', scene='cylinder', seed=3002, src_cols=(0.0, 0.5),
        sky_horizon=52, sky_rows=240, ground_rows=32, horizon_v=292.0,
        n=7, width=1000, height=1500, hfov=38.0, overlap=0.35, closed=False,
        pitch0=-8.0, pitch_jitter=1.5, roll_jitter=1.0, ev_jitter=0.5,
        dist=(0.0, -0.01, 0.0), vig=(-0.3, 0.05, 0.0),
        about='partial row of 7 portrait photos 1000x1500 (1.5 MP), hfov 38, 35% overlap, tilted '
              '8 deg down onto dense vegetation (a flowering field, printed on a cylinder)'),
    'poster3': dict(
        kind='rot', source='kleiber', scene='plane', seed=3003, src_cols=(0.0, 0.62),
        horizon_v=1700.0,
        n=3, width=1200, height=800, hfov=50.0, overlap=0.30, closed=False,
        pitch0=0.0, pitch_jitter=1.5, roll_jitter=1.0, ev_jitter=0.4,
        dist=(0.0, -0.005, 0.0), vig=(-0.2, 0.0, 0.0),
        about='flat scene: 3 photos 1200x800 of a flat poster (a wallpaper photograph: bark, '
              'a bird, blurred background), hfov 50, 30% overlap'),
    'mars_small10': dict(
        kind='rot', source='mars', scene='equirect', seed=3004,
        n=10, width=480, height=320, hfov=58.0, yaw_step=36.0, yaw0=0.0, closed=True,
        pitch0=-5.0, pitch_jitter=1.5, roll_jitter=1.0, ev_jitter=0.5,
        dist=(0.0, -0.01, 0.0), vig=(-0.3, 0.05, 0.0),
        about='closed 360 row of 10 small photos 480x320, hfov 58, yaw step 36, Mars panorama '
              'with a smooth sky'),
    'snow_barrel8': dict(
        kind='rot', source='hurricane', scene='ring', seed=3005,
        sky_horizon=330, sky_rows=300, ground_rows=420, horizon_v=630.0,
        n=8, width=1000, height=750, hfov=70.0, yaw_step=45.0, yaw0=0.0, closed=True,
        pitch0=-3.0, pitch_jitter=1.0, roll_jitter=0.8, ev_jitter=0.4,
        dist=(0.0, -0.05, 0.0), vig=(-0.35, 0.05, 0.0),
        about='closed 360 row of 8 photos 1000x750, hfov 70, yaw step 45, strong barrel '
              'distortion (snow landscape panels all around)'),
    'ocean6': dict(
        kind='rot', source='ocean', scene='cylinder', seed=3006,
        sky_horizon=0, sky_rows=220, horizon_v=220.0,
        n=6, width=420, height=300, hfov=55.0, overlap=0.30, closed=False,
        pitch0=-3.0, pitch_jitter=1.0, roll_jitter=0.8, ev_jitter=0.4,
        dist=(0.0, -0.006, 0.0), vig=(-0.25, 0.05, 0.0),
        about='partial row of 6 small photos 420x300, hfov 55, 30% overlap, at open sea: '
              'a smooth sky over water, texture only in the waves (the ocean landscape\'s '
              'panels under a sky gradient, printed on a cylinder)'),
    'mars_wide12': dict(
        kind='rot', source='mars', scene='cylinder', seed=3007, horizon_v=610.0,
        n=12, width=4000, height=3000, hfov=45.0, yaw_step=22.5, closed=False,
        pitch0=0.0, pitch_jitter=1.0, roll_jitter=0.7, ev_jitter=0.5,
        dist=(0.0, -0.01, 0.0), vig=(-0.3, 0.05, 0.0), pano_scale=0.25,
        about='partial row of 12 photos 4000x3000 (12 MP), hfov 45, yaw step 22.5 (about 50% '
              'overlap), barrel distortion, vignetting, not closed: the rocky ground of the Mars '
              'panorama printed on a cylinder; truth_pano at 1/4 scale'),
    # Narrow rows: short telephoto photos whose focal length and lens terms
    # are nearly interchangeable (small barrel or pincushion terms, light
    # vignetting); one without a focal length in its EXIF data.
    'tele25_8': dict(
        kind='rot', source='mars', scene='cylinder', seed=3101, horizon_v=610.0,
        n=8, width=2000, height=1500, hfov=25.0, overlap=0.35, closed=False,
        pitch0=0.0, pitch_jitter=1.0, roll_jitter=0.7, ev_jitter=0.4,
        dist=(0.0, -0.002, 0.0), vig=(-0.15, 0.02, 0.0),
        about='partial row of 8 photos 2000x1500 (3 MP), hfov 25, 35% overlap, small barrel '
              'term, light vignetting: the Mars panorama on a cylinder'),
    'tele20_10': dict(
        kind='rot', source='garching', scene='cylinder', seed=3102, src_cols=(0.0, 0.5),
        sky_horizon=52, sky_rows=240, ground_rows=32, horizon_v=292.0,
        n=10, width=2000, height=1500, hfov=20.0, overlap=0.35, closed=False,
        pitch0=-3.0, pitch_jitter=1.0, roll_jitter=0.7, ev_jitter=0.4,
        dist=(0.0, 0.002, 0.0), vig=(-0.12, 0.02, 0.0),
        about='partial row of 10 photos 2000x1500 (3 MP), hfov 20, 35% overlap, small '
              'pincushion term, light vignetting: a flowering field on a cylinder'),
    'tele15_6': dict(
        kind='rot', source='mars', scene='cylinder', seed=3103, horizon_v=610.0,
        n=6, width=2000, height=1500, hfov=15.0, overlap=0.35, closed=False,
        pitch0=0.0, pitch_jitter=0.8, roll_jitter=0.5, ev_jitter=0.4,
        dist=(0.0, -0.0015, 0.0), vig=(-0.1, 0.02, 0.0),
        about='partial row of 6 photos 2000x1500 (3 MP), hfov 15, 35% overlap, small barrel '
              'term, light vignetting: the Mars panorama on a cylinder'),
    'tele20_7_noexif': dict(
        kind='rot', source='mars', scene='cylinder', seed=3104, horizon_v=610.0,
        n=7, width=2000, height=1500, hfov=20.0, overlap=0.35, closed=False,
        pitch0=0.0, pitch_jitter=1.0, roll_jitter=0.7, ev_jitter=0.4,
        dist=(0.0, 0.0015, 0.0), vig=(-0.15, 0.02, 0.0), exif_focal=False,
        about='partial row of 7 photos 2000x1500 (3 MP), hfov 20, 35% overlap, small '
              'pincushion term, no focal length in the EXIF data'),
}
ROW_ORDER = ['moon360', 'moon12_big', 'moon_up7', 'moon360_level', 'moon_doc',
             'sky_snow5', 'forest_portrait7', 'poster3', 'mars_small10', 'snow_barrel8', 'ocean6', 'mars_wide12',
             'tele25_8', 'tele20_10', 'tele15_6', 'tele20_7_noexif']

# ----------------------------------------------------------------------------
# colour
# ----------------------------------------------------------------------------
_SRGB_LUT = None


def srgb8_to_linear(a8):
    """uint8 sRGB -> float32 linear [0,1] (exact, via a 256-entry table)."""
    global _SRGB_LUT
    if _SRGB_LUT is None:
        x = np.arange(256, dtype=np.float64) / 255.0
        _SRGB_LUT = np.where(x <= 0.04045, x / 12.92,
                             ((x + 0.055) / 1.055) ** 2.4).astype(np.float32)
    return _SRGB_LUT[a8]


def srgbf_to_linear(x):
    x = np.asarray(x, np.float64)
    return np.where(x <= 0.04045, x / 12.92, ((x + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(y):
    """float linear -> float sRGB in [0,1] (clipped)."""
    y = np.clip(y, 0.0, 1.0)
    hi = np.power(y, np.float32(1.0 / 2.4), dtype=np.float32) * np.float32(1.055) - np.float32(0.055)
    return np.where(y <= 0.0031308, y * np.float32(12.92), hi).astype(np.float32)


# ----------------------------------------------------------------------------
# sources and bicubic sampling
# ----------------------------------------------------------------------------
def ensure_sources(names):
    def present(n):
        files = SOURCES[n] if isinstance(SOURCES[n], list) else [SOURCES[n]]
        return all(os.path.exists(f) for f in files)
    missing = [n for n in names if not present(n)]
    if not missing:
        return
    os.makedirs(SOURCE_ROOT, exist_ok=True)
    for n in missing:
        pkg = SOURCE_DEBS[n]
        debs = glob.glob(os.path.join(SOURCE_ROOT, '%s_*.deb' % pkg))
        if not debs:
            subprocess.check_call(['apt-get', 'download', pkg], cwd=SOURCE_ROOT)
            debs = glob.glob(os.path.join(SOURCE_ROOT, '%s_*.deb' % pkg))
        subprocess.check_call(['dpkg', '-x', debs[0], SOURCE_ROOT])
        if not present(n):
            sys.exit('source %s still missing after extracting %s' % (SOURCES[n], debs[0]))


# Mars sky (the source sky is transparent): a smooth butterscotch gradient that
# depends on latitude only, so it is a fixed part of the scene.
MARS_SKY_HORIZON = np.array([205.0, 168.0, 132.0])
MARS_SKY_ZENITH = np.array([150.0, 118.0, 96.0])


# Earth sky for the panel landscapes: a smooth blue gradient over the rows
# above the horizon (pale at the horizon, deeper towards the top), so the
# photos that look up see a large area without texture.
EARTH_SKY_HORIZON = np.array([196.0, 214.0, 232.0])
EARTH_SKY_TOP = np.array([92.0, 136.0, 196.0])


def load_panels(name, cfg):
    """the panels side by side over the sky gradient; sky_rows more rows of
    sky above, the lowest ground_rows rows mirrored below."""
    ims = [np.asarray(Image.open(f).convert('RGBA')).astype(np.float64) for f in SOURCES[name]]
    a = np.concatenate(ims, axis=1)
    top, bottom = cfg.get('sky_rows', 0), cfg.get('ground_rows', 0)
    H = a.shape[0] + top
    t = np.clip(1.0 - np.arange(H) / float(cfg['sky_horizon'] + top), 0.0, 1.0) ** 0.8
    sky = EARTH_SKY_HORIZON[None, :] * (1 - t[:, None]) + EARTH_SKY_TOP[None, :] * t[:, None]
    rgb = np.empty((H, a.shape[1], 3))
    rgb[:top] = sky[:top, None, :]
    al = a[..., 3:4] / 255.0
    rgb[top:] = a[..., :3] * al + sky[top:, None, :] * (1 - al)
    if bottom:
        rgb = np.concatenate([rgb, rgb[-1:-bottom - 1:-1]], axis=0)
    x0, x1 = cfg.get('src_cols', (0.0, 1.0))
    rgb = rgb[:, int(round(x0 * rgb.shape[1])):int(round(x1 * rgb.shape[1]))]
    return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)


def load_source_srgb8(name, cfg=None):
    if isinstance(SOURCES[name], list):
        return load_panels(name, cfg)
    im = Image.open(SOURCES[name])
    if name == 'moon':
        # The lunar sky is black: composite the transparent sky over black.
        a = np.asarray(im.convert('RGBA')).astype(np.float64)
        rgb = a[..., :3] * (a[..., 3:4] / 255.0)
        return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    if name == 'mars':
        a = np.asarray(im.convert('RGBA')).astype(np.float64)
        H = a.shape[0]
        lat = 90.0 - (np.arange(H) + 0.5) / H * 180.0
        t = np.clip(np.sin(np.radians(lat)), 0.0, 1.0) ** 0.6
        sky = MARS_SKY_HORIZON[None, :] * (1 - t[:, None]) + MARS_SKY_ZENITH[None, :] * t[:, None]
        al = a[..., 3:4] / 255.0
        rgb = a[..., :3] * al + sky[:, None, :] * (1 - al)
        return np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    rgb = np.asarray(im.convert('RGB'))
    if cfg and 'src_cols' in cfg:
        x0, x1 = cfg['src_cols']
        rgb = rgb[:, int(round(x0 * rgb.shape[1])):int(round(x1 * rgb.shape[1]))]
    return rgb


def cubic_weights(t):
    """Keys cubic convolution (a = -0.5, 'Catmull-Rom') weights for taps -1..2."""
    t2 = t * t
    t3 = t2 * t
    return (-0.5 * t3 + t2 - 0.5 * t,
            1.5 * t3 - 2.5 * t2 + 1.0,
            -1.5 * t3 + 2.0 * t2 + 0.5 * t,
            0.5 * t3 - 0.5 * t2)


class Source:
    """Linear-light float32 image with bicubic sampling at continuous coords.

    Continuous coordinates: pixel (i, j) covers [i, i+1) x [j, j+1).
    wrap_x: horizontal wrap-around (equirectangular sources)."""
    PAD = 4

    def __init__(self, lin, wrap_x):
        self.H, self.W = lin.shape[:2]
        self.wrap = wrap_x
        P = self.PAD
        if wrap_x:
            t = np.pad(lin, ((0, 0), (P, P), (0, 0)), mode='wrap')
            t = np.pad(t, ((P, P), (0, 0), (0, 0)), mode='edge')
        else:
            t = np.pad(lin, ((P, P), (P, P), (0, 0)), mode='edge')
        self.Hp, self.Wp = t.shape[:2]
        self.flat = np.ascontiguousarray(t).reshape(-1, 3)

    def downscaled(self, k):
        """Anti-aliased (Lanczos) copy reduced by factor k >= 1, and the
        (sx, sy) factors to map continuous coordinates into it."""
        P = self.PAD
        img = self.flat.reshape(self.Hp, self.Wp, 3)[P:P + self.H, P:P + self.W]
        w2, h2 = max(4, int(round(self.W / k))), max(4, int(round(self.H / k)))
        chans = [np.asarray(Image.fromarray(np.ascontiguousarray(img[..., c])).resize(
            (w2, h2), Image.LANCZOS), np.float32) for c in range(3)]
        return Source(np.stack(chans, -1), self.wrap), (w2 / self.W, h2 / self.H)

    def sample(self, u, v):
        """u, v: float64 arrays (continuous source coords).  Returns (M,3)
        float32 and the number of samples that fell outside the source."""
        if self.wrap:
            u = np.mod(u, self.W)
            outside = int(np.count_nonzero((v < 0) | (v > self.H) | ~np.isfinite(v)))
        else:
            outside = int(np.count_nonzero((u < 0) | (u > self.W) | (v < 0) | (v > self.H)
                                           | ~np.isfinite(u) | ~np.isfinite(v)))
        u = np.nan_to_num(u, nan=-1e6)
        v = np.nan_to_num(v, nan=-1e6)
        x = u - 0.5
        y = v - 0.5
        x0 = np.floor(x)
        y0 = np.floor(y)
        tx = (x - x0).astype(np.float32)
        ty = (y - y0).astype(np.float32)
        P = self.PAD
        ix = np.clip(x0, -P + 1, self.W + P - 3).astype(np.int64) + (P - 1)
        iy = np.clip(y0, -P + 1, self.H + P - 3).astype(np.int64) + (P - 1)
        base = iy * self.Wp + ix
        del x, y, x0, y0, ix, iy
        wx = cubic_weights(tx)
        wy = cubic_weights(ty)
        out = np.zeros((u.shape[0], 3), np.float32)
        row = np.empty_like(out)
        tmp = np.empty_like(out)
        for j in range(4):
            row.fill(0.0)
            for i in range(4):
                np.take(self.flat, base + (j * self.Wp + i), axis=0, out=tmp)
                tmp *= wx[i][:, None]
                row += tmp
            row *= wy[j][:, None]
            out += row
        return out, outside


# ----------------------------------------------------------------------------
# geometry
# ----------------------------------------------------------------------------
def rot_matrix(yaw, pitch, roll):
    """Camera-to-world rotation, world axes X right, Y down, Z forward
    (yaw 0, pitch 0).  R = Ry(yaw) @ Rx(pitch) @ Rz(roll), angles in degrees."""
    y, p, r = (math.radians(a) for a in (yaw, pitch, roll))
    Ry = np.array([[math.cos(y), 0, math.sin(y)], [0, 1, 0], [-math.sin(y), 0, math.cos(y)]])
    Rx = np.array([[1, 0, 0], [0, math.cos(p), -math.sin(p)], [0, math.sin(p), math.cos(p)]])
    Rz = np.array([[math.cos(r), -math.sin(r), 0], [math.sin(r), math.cos(r), 0], [0, 0, 1]])
    return Ry @ Rx @ Rz


class Camera:
    def __init__(self, width, height, hfov, yaw, pitch, roll, dist=(0, 0, 0),
                 vig=(0, 0, 0), ev=0.0):
        self.W, self.H = width, height
        self.hfov, self.yaw, self.pitch, self.roll = hfov, yaw, pitch, roll
        self.f = (width / 2.0) / math.tan(math.radians(hfov) / 2.0)
        self.R = rot_matrix(yaw, pitch, roll)
        self.a, self.b, self.c = dist
        self.d = 1.0 - self.a - self.b - self.c
        self.has_dist = any(abs(x) > 0 for x in dist)
        self.rn = min(width, height) / 2.0          # distortion normalisation
        self.rv = math.hypot(width, height) / 2.0   # vignetting normalisation
        self.vig = vig
        self.ev = ev
        # The distortion polynomial is only meaningful near the frame (it folds
        # back far outside it): directions whose ideal radius exceeds 1.5x the
        # ideal radius of the frame corner are treated as not visible.
        self.r_valid = np.inf
        if self.has_dist:
            rs = np.array([math.hypot(width, height) / 2.0 / self.rn])
            r = rs.copy()
            for _ in range(30):
                r = rs / (((self.a * r + self.b) * r + self.c) * r + self.d)
            self.r_valid = 1.5 * float(r[0])

    def dist_poly(self, r):
        return r * (((self.a * r + self.b) * r + self.c) * r + self.d)

    def pix_to_dir(self, u, v):
        """continuous photo coords -> world direction (X, Y, Z), unnormalised."""
        dx = u - self.W / 2.0
        dy = v - self.H / 2.0
        if self.has_dist:
            rs = np.hypot(dx, dy) / self.rn
            r = rs.copy()
            for _ in range(12):   # Newton: dist_poly(r) = rs
                g = self.dist_poly(r) - rs
                dg = ((4 * self.a * r + 3 * self.b) * r + 2 * self.c) * r + self.d
                r -= g / dg
            s = np.where(rs > 1e-12, r / np.maximum(rs, 1e-12), 1.0 / self.d)
            dx = dx * s
            dy = dy * s
        x = dx / self.f
        y = dy / self.f
        R = self.R
        return (R[0, 0] * x + R[0, 1] * y + R[0, 2],
                R[1, 0] * x + R[1, 1] * y + R[1, 2],
                R[2, 0] * x + R[2, 1] * y + R[2, 2])

    def dir_to_pix(self, X, Y, Z):
        """world direction -> continuous photo coords (u, v, in_front)."""
        R = self.R
        cx = R[0, 0] * X + R[1, 0] * Y + R[2, 0] * Z
        cy = R[0, 1] * X + R[1, 1] * Y + R[2, 1] * Z
        cz = R[0, 2] * X + R[1, 2] * Y + R[2, 2] * Z
        front = cz > 1e-9
        czs = np.where(front, cz, 1.0)
        x = self.f * cx / czs
        y = self.f * cy / czs
        if self.has_dist:
            r = np.hypot(x, y) / self.rn
            front = front & (r <= self.r_valid)
            s = np.where(r > 1e-12, self.dist_poly(r) / np.maximum(r, 1e-12), self.d)
            x = x * s
            y = y * s
        return x + self.W / 2.0, y + self.H / 2.0, front

    def vignetting(self, u, v):
        r2 = ((u - self.W / 2.0) ** 2 + (v - self.H / 2.0) ** 2) / self.rv ** 2
        v1, v2, v3 = self.vig
        return 1.0 + r2 * (v1 + r2 * (v2 + r2 * v3))

    def border(self, step=4.0):
        W, H = self.W, self.H
        t = np.arange(0.0, W + 1e-9, step)
        s = np.arange(0.0, H + 1e-9, step)
        u = np.concatenate([t, t, np.zeros_like(s), np.full_like(s, W)])
        v = np.concatenate([np.zeros_like(t), np.full_like(t, H), s, s])
        return u, v


def dir_to_yaw_pitch(X, Y, Z):
    return np.arctan2(X, Z), np.arctan2(-Y, np.hypot(X, Z))


class EquirectScene:
    """the full sphere; source longitude = u/W*360 deg, latitude = 90 - v/H*180."""
    wrap = True

    def __init__(self, W, H):
        self.W, self.H = W, H

    def to_src(self, X, Y, Z):
        yaw, pitch = dir_to_yaw_pitch(X, Y, Z)
        return yaw / (2 * math.pi) * self.W, (0.5 - pitch / math.pi) * self.H

    def describe(self):
        return {'type': 'equirectangular_sphere',
                'mapping': 'yaw = u/W*360 deg (mod 360), pitch = 90 - v/H*180 deg; '
                           'u, v continuous source coords (pixel i covers [i,i+1))'}


class CylinderScene:
    """the source photo printed on a vertical cylinder of radius R (source
    pixels) centred on the camera: u = (yaw - yaw_left) * R,
    v = v_h - R * tan(pitch)."""
    wrap = False

    def __init__(self, yaw_left, R, v_h):
        self.yaw_left, self.R, self.v_h = yaw_left, R, v_h

    def to_src(self, X, Y, Z):
        yaw = np.arctan2(X, Z)
        return (yaw - self.yaw_left) * self.R, self.v_h + self.R * Y / np.hypot(X, Z)

    def describe(self):
        return {'type': 'cylinder',
                'yaw_left_deg': math.degrees(self.yaw_left), 'radius_px': self.R,
                'horizon_v': self.v_h,
                'mapping': 'u = (yaw - yaw_left) * radius_px (yaw in rad), '
                           'v = horizon_v - radius_px * tan(pitch); u, v continuous '
                           'source coords (pixel i covers [i,i+1))'}


class RingScene:
    """the source strip printed on a vertical cylinder all around the camera
    (source column u at yaw u / W * 360 degrees): u = yaw / (2 pi) * W,
    v = horizon_v - W / (2 pi) * tan(pitch)."""
    wrap = True

    def __init__(self, W, v_h):
        self.W, self.v_h = W, v_h
        self.R = W / (2 * math.pi)

    def to_src(self, X, Y, Z):
        return np.arctan2(X, Z) * self.R, self.v_h + self.R * Y / np.hypot(X, Z)

    def describe(self):
        return {'type': 'ring', 'horizon_v': self.v_h, 'radius_px': self.R,
                'mapping': 'u = yaw * radius_px (mod 2 pi radius_px), v = horizon_v - radius_px * '
                           'tan(pitch); u, v continuous source coords (pixel i covers [i,i+1))'}


class PlaneScene:
    """the source photo as a flat poster facing the camera at yaw 0, pitch 0,
    at distance D (source pixels): u = u_c + D*X/Z, v = v_h + D*Y/Z."""
    wrap = False

    def __init__(self, u_c, v_h, D):
        self.u_c, self.v_h, self.D = u_c, v_h, D

    def to_src(self, X, Y, Z):
        Zs = np.where(Z > 1e-9, Z, np.nan)
        return self.u_c + self.D * X / Zs, self.v_h + self.D * Y / Zs

    def describe(self):
        return {'type': 'plane', 'center_u': self.u_c, 'horizon_v': self.v_h,
                'distance_px': self.D,
                'mapping': 'world dir (X,Y,Z) with Z>0 -> u = center_u + distance_px*X/Z, '
                           'v = horizon_v + distance_px*Y/Z (a homography of the poster)'}


# ----------------------------------------------------------------------------
# rendering
# ----------------------------------------------------------------------------
def sample_grid(W, y0, y1, ss):
    offs = (np.arange(ss) + 0.5) / ss
    xs = (np.arange(W)[:, None] + offs[None, :]).ravel()
    ys = (np.arange(y0, y1)[:, None] + offs[None, :]).ravel()
    U, V = np.meshgrid(xs, ys)
    return U.ravel(), V.ravel()


def render_linear(W, y0, y1, to_src, source, ss, chunk=1 << 20):
    """Render rows [y0, y1) of a W-wide target.  to_src maps continuous target
    coords (U, V) to continuous source coords.  ss x ss supersampling
    (box-averaged, i.e. pixel-area integration).  Returns float32 linear."""
    out = np.empty((y1 - y0, W, 3), np.float32)
    rows = max(1, chunk // (W * ss * ss))
    outside = 0
    for ya in range(y0, y1, rows):
        yb = min(y1, ya + rows)
        U, V = sample_grid(W, ya, yb, ss)
        us, vs = to_src(U, V)
        vals, o = source.sample(us, vs)
        outside += o
        out[ya - y0:yb - y0] = vals.reshape(yb - ya, ss, W, ss, 3).mean(axis=(1, 3))
    return out, outside


def max_scale_ratio(W, H, to_src, wrapW=None, n=24):
    """largest source-pixels-per-target-pixel (max singular value of the
    mapping Jacobian) over a coarse grid."""
    u = np.linspace(1.0, W - 1.0, n)
    v = np.linspace(1.0, H - 1.0, n)
    U, V = np.meshgrid(u, v)
    U, V = U.ravel(), V.ravel()
    u0, v0 = to_src(U, V)
    u1, v1 = to_src(U + 1.0, V)
    u2, v2 = to_src(U, V + 1.0)
    a, c = u1 - u0, v1 - v0
    b, d = u2 - u0, v2 - v0
    if wrapW:
        a = (a + wrapW / 2) % wrapW - wrapW / 2
        b = (b + wrapW / 2) % wrapW - wrapW / 2
    # max singular value of [[a, b], [c, d]]
    s1 = a * a + b * b + c * c + d * d
    s2 = np.sqrt(np.maximum(s1 * s1 - 4 * (a * d - b * c) ** 2, 0.0))
    return float(np.nanmax(np.sqrt((s1 + s2) / 2.0)))


def choose_sampling(source, W, H, to_src):
    """supersampling factor and (pre-filtered) source: 2x2 supersampling unless
    the target magnifies the source by > 2x; if a supersample would still
    minify the source, sample a Lanczos-reduced copy instead."""
    ratio = max_scale_ratio(W, H, to_src, source.W if source.wrap else None)
    ss = 1 if ratio < 0.5 else 2
    if ratio / ss > 1.0:
        k = ratio / ss
        small, (sx, sy) = source.downscaled(k)
        return ss, small, (lambda U, V: _scaled(to_src, U, V, sx, sy)), ratio
    return ss, source, to_src, ratio


def _scaled(to_src, U, V, sx, sy):
    u, v = to_src(U, V)
    return u * sx, v * sy


# globals shared with forked workers
G = {}


def photo_to_src(cam, scene):
    def f(U, V):
        return scene.to_src(*cam.pix_to_dir(U, V))
    return f


def finish_photo(lin, cam, rng, extra_gain=None):
    H, W = lin.shape[:2]
    uu = (np.arange(W, dtype=np.float64) + 0.5)[None, :]
    vv = (np.arange(H, dtype=np.float64) + 0.5)[:, None]
    gain = (2.0 ** cam.ev) * cam.vignetting(uu, vv)
    lin *= gain.astype(np.float32)[..., None]
    out = linear_to_srgb(lin)
    out *= np.float32(255.0)
    out += rng.standard_normal(out.shape, dtype=np.float32) * np.float32(NOISE_SIGMA)
    np.rint(out, out=out)
    np.clip(out, 0, 255, out=out)
    return out.astype(np.uint8)


def exif_bytes(W, H, hfov, with_focal=True):
    """plausible EXIF: sensor long side 23.6 mm (APS-C), exact focal length
    (left out, with its 35 mm equivalent, when with_focal is false)."""
    pitch_mm = 23.6 / max(W, H)
    f_mm = (W * pitch_mm / 2.0) / math.tan(math.radians(hfov) / 2.0)
    f35 = int(round(f_mm * 43.2666 / (math.hypot(W, H) * pitch_mm)))
    px_per_cm = 10.0 / pitch_mm
    ex = Image.Exif()
    ex[0x010F] = 'bench-synthetic'
    ex[0x0110] = 'ideal pinhole'
    sub = {0xA20E: IFDRational(int(round(px_per_cm * 1000)), 1000),
           0xA20F: IFDRational(int(round(px_per_cm * 1000)), 1000),
           0xA210: 3}
    if with_focal:
        sub[0x920A] = IFDRational(int(round(f_mm * 1000)), 1000)
        sub[0xA405] = f35
    ex[0x8769] = sub
    return ex.tobytes(), f_mm, f35


def work_photo(k):
    t0 = time.time()
    cfg, cam, scene, outdir, seed = G['cfg'], G['cams'][k], G['scene'], G['outdir'], G['seed']
    source = G['source']
    to_src = photo_to_src(cam, scene)
    ss, src, to_src2, ratio = choose_sampling(source, cam.W, cam.H, to_src)
    lin, outside = render_linear(cam.W, 0, cam.H, to_src2, src, ss)
    rng = np.random.default_rng([seed, 100 + k])
    img = finish_photo(lin, cam, rng)
    del lin
    ex, _, _ = exif_bytes(cam.W, cam.H, cam.hfov, cfg.get('exif_focal', True))
    name = 'img%02d.jpg' % (k + 1)
    Image.fromarray(img).save(os.path.join(outdir, name), quality=JPEG_QUALITY,
                              subsampling=2, exif=ex)
    return dict(k=k, outside=outside, ss=ss, ratio=ratio, seconds=time.time() - t0)


def work_pano_strip(args):
    y0, y1 = args
    lin, outside = render_linear(G['pano_W'], y0, y1, G['pano_to_src'], G['pano_source'],
                                 G['pano_ss'])
    img = np.clip(np.rint(linear_to_srgb(lin) * 255.0), 0, 255).astype(np.uint8)
    return y0, img, outside


def work_doc_piece(k):
    t0 = time.time()
    piece = G['pieces'][k]
    source, scale = G['source'], G['page_scale']
    A = piece['A']   # piece continuous coords -> page coords

    def to_src(U, V):
        return ((A[0][0] * U + A[0][1] * V + A[0][2]) / scale,
                (A[1][0] * U + A[1][1] * V + A[1][2]) / scale)
    W = H = piece['size']
    ss, src, to_src2, ratio = choose_sampling(source, W, H, to_src)
    lin, outside = render_linear(W, 0, H, to_src2, src, ss)
    lin *= np.float32(2.0 ** piece['ev'])
    out = linear_to_srgb(lin) * np.float32(255.0)
    rng = np.random.default_rng([G['seed'], 100 + k])
    out += rng.standard_normal(out.shape, dtype=np.float32) * np.float32(NOISE_SIGMA)
    img = np.clip(np.rint(out), 0, 255).astype(np.uint8)
    Image.fromarray(img).save(os.path.join(G['outdir'], 'img%02d.jpg' % (k + 1)),
                              quality=JPEG_QUALITY, subsampling=2)
    return dict(k=k, outside=outside, ss=ss, ratio=ratio, seconds=time.time() - t0)


def overlap_step(hfov, overlap):
    """yaw step giving the requested horizontal pixel overlap on the centre row."""
    h = math.radians(hfov) / 2.0
    return math.degrees(math.atan(math.tan(h) * (1.0 - 2.0 * overlap)) + h)


def pool_map(func, items, jobs):
    if jobs <= 1 or len(items) <= 1:
        return [func(x) for x in items]
    ctx = mp.get_context('fork')
    with ctx.Pool(min(jobs, len(items))) as pool:
        return pool.map(func, items, chunksize=1)


def render_pano(W, H, to_src, source, jobs):
    ss, src, to_src2, ratio = choose_sampling(source, W, H, to_src)
    G.update(pano_W=W, pano_to_src=to_src2, pano_source=src, pano_ss=ss)
    nstrips = max(1, min(4 * jobs, H // 64))
    bounds = np.linspace(0, H, nstrips + 1).astype(int)
    strips = [(int(bounds[i]), int(bounds[i + 1])) for i in range(nstrips) if bounds[i + 1] > bounds[i]]
    res = pool_map(work_pano_strip, strips, jobs)
    img = np.empty((H, W, 3), np.uint8)
    outside = 0
    for y0, strip, o in res:
        img[y0:y0 + strip.shape[0]] = strip
        outside += o
    return img, outside, ss, ratio


def pair_overlap(ci, cj, step=4.0):
    """fraction of photo ci's pixels that are visible in photo cj."""
    U, V = np.meshgrid(np.arange(step / 2, ci.W, step), np.arange(step / 2, ci.H, step))
    u, v, front = cj.dir_to_pix(*ci.pix_to_dir(U.ravel(), V.ravel()))
    inside = front & (u >= 0) & (u < cj.W) & (v >= 0) & (v < cj.H)
    return float(inside.mean())


def r6(x):
    return float(round(float(x), 6))


def dump_json(obj):
    """indented JSON with lists of numbers kept on one line."""
    txt = json.dumps(obj, indent=1)
    num = r'-?[0-9.eE+-]+'
    pat = re.compile(r'\[\s*(%s(?:,\s*%s)*)\s*\]' % (num, num))
    return pat.sub(lambda m: '[' + ', '.join(x.strip() for x in m.group(1).split(',')) + ']', txt) + '\n'


# ----------------------------------------------------------------------------
# rows
# ----------------------------------------------------------------------------
def make_rot_row(name, cfg, outdir, jobs):
    rng = np.random.default_rng(cfg['seed'])
    n, W, H, hfov = cfg['n'], cfg['width'], cfg['height'], cfg['hfov']
    if cfg['closed']:
        step = cfg['yaw_step']
        yaws = [cfg['yaw0'] + step * k for k in range(n)]
    else:
        # A partial row is centred on yaw 0, its step given or derived from the overlap.
        step = cfg['yaw_step'] if 'yaw_step' in cfg else overlap_step(hfov, cfg['overlap'])
        yaws = [(k - (n - 1) / 2.0) * step for k in range(n)]
    pitches = cfg.get('pitch0', 0.0) + rng.uniform(-cfg['pitch_jitter'], cfg['pitch_jitter'], n)
    rolls = rng.uniform(-cfg['roll_jitter'], cfg['roll_jitter'], n)
    evs = rng.uniform(-cfg['ev_jitter'], cfg['ev_jitter'], n)
    cams = [Camera(W, H, hfov, yaws[k], float(pitches[k]), float(rolls[k]), cfg['dist'],
                   cfg['vig'], float(evs[k])) for k in range(n)]

    # covered directions (photo borders)
    all_yaw, all_pitch, all_tan = [], [], []
    for c in cams:
        X, Y, Z = c.pix_to_dir(*c.border())
        yw, pt = dir_to_yaw_pitch(X, Y, Z)
        all_yaw.append(yw)
        all_pitch.append(pt)
        all_tan.append(-Y / np.hypot(X, Z))
    all_yaw = np.concatenate(all_yaw)
    all_pitch = np.concatenate(all_pitch)
    all_tan = np.concatenate(all_tan)

    src8 = load_source_srgb8(cfg['source'], cfg)
    Hs, Ws = src8.shape[:2]
    if cfg['scene'] == 'equirect':
        scene = EquirectScene(Ws, Hs)
    elif cfg['scene'] == 'cylinder':
        margin = math.radians(1.5)
        yl, yr = all_yaw.min() - margin, all_yaw.max() + margin
        R = Ws / (yr - yl)
        scene = CylinderScene(yl, R, cfg['horizon_v'])
        vmin = scene.v_h - R * all_tan.max()
        vmax = scene.v_h - R * all_tan.min()
        if vmin < 4 or vmax > Hs - 4:
            sys.exit('%s: photos leave the source vertically (v %.0f..%.0f)' % (name, vmin, vmax))
    elif cfg['scene'] == 'ring':
        scene = RingScene(Ws, cfg['horizon_v'])
        R = scene.R
        vmin = scene.v_h - R * all_tan.max()
        vmax = scene.v_h - R * all_tan.min()
        if vmin < 4 or vmax > Hs - 4:
            sys.exit('%s: photos leave the source vertically (v %.0f..%.0f)' % (name, vmin, vmax))
    elif cfg['scene'] == 'plane':
        m = 24.0
        u_c, v_h = Ws / 2.0, cfg['horizon_v']
        xs, ys = [], []
        for c in cams:
            X, Y, Z = c.pix_to_dir(*c.border())
            xs.append(X / Z)
            ys.append(Y / Z)
        xs, ys = np.concatenate(xs), np.concatenate(ys)
        D = min((u_c - m) / -xs.min(), (Ws - u_c - m) / xs.max(),
                (v_h - m) / -ys.min(), (Hs - v_h - m) / ys.max())
        scene = PlaneScene(u_c, v_h, D)
    source = Source(srgb8_to_linear(src8), scene.wrap)
    del src8

    G.clear()
    G.update(cfg=cfg, cams=cams, scene=scene, outdir=outdir, seed=cfg['seed'], source=source)
    stats = pool_map(work_photo, list(range(n)), jobs)

    # truth panorama
    pano_scale = cfg.get('pano_scale', 1.0)
    s = cams[0].f * pano_scale          # pixels per radian
    if cfg['scene'] == 'equirect' or cfg['closed']:
        PW = int(round(2 * math.pi * s))
        s = PW / (2 * math.pi)
        yaw_left = -math.pi
        p_top, p_bot = all_pitch.max(), all_pitch.min()
        PH = int(math.ceil((p_top - p_bot) * s))
        proj = 'equirectangular'

        def pano_dir(U, V):
            yaw = yaw_left + U / s
            pitch = p_top - V / s
            return np.cos(pitch) * np.sin(yaw), -np.sin(pitch), np.cos(pitch) * np.cos(yaw)
        pano_info = dict(projection=proj, px_per_rad=s, yaw_left_deg=math.degrees(yaw_left),
                         yaw_right_deg=math.degrees(yaw_left + PW / s),
                         pitch_top_deg=math.degrees(p_top),
                         pitch_bottom_deg=math.degrees(p_top - PH / s),
                         formula='yaw = yaw_left + x/px_per_rad ; pitch = pitch_top - y/px_per_rad '
                                 '(x, y continuous pano coords, pixel i covers [i,i+1), angles in rad)')
    else:
        yaw_left = all_yaw.min()
        PW = int(math.ceil((all_yaw.max() - yaw_left) * s))
        t_top, t_bot = all_tan.max(), all_tan.min()
        PH = int(math.ceil((t_top - t_bot) * s))
        proj = 'cylindrical'

        def pano_dir(U, V):
            yaw = yaw_left + U / s
            return np.sin(yaw), -(t_top - V / s), np.cos(yaw)
        pano_info = dict(projection=proj, px_per_rad=s, yaw_left_deg=math.degrees(yaw_left),
                         yaw_right_deg=math.degrees(yaw_left + PW / s),
                         pitch_top_deg=math.degrees(math.atan(t_top)),
                         pitch_bottom_deg=math.degrees(math.atan(t_top - PH / s)),
                         formula='yaw = yaw_left + x/px_per_rad ; tan(pitch) = tan(pitch_top) - '
                                 'y/px_per_rad (x, y continuous pano coords, pixel i covers '
                                 '[i,i+1), angles in rad)')

    def pano_to_src(U, V):
        return scene.to_src(*pano_dir(U, V))
    pimg, poutside, pss, pratio = render_pano(PW, PH, pano_to_src, source, jobs)
    Image.fromarray(pimg).save(os.path.join(outdir, 'truth_pano.png'))

    # coverage mask (pixel centres covered by >= 1 photo)
    count = np.zeros((PH, PW), np.uint8)
    U, V = np.meshgrid(np.arange(PW) + 0.5, np.arange(PH) + 0.5)
    Xd, Yd, Zd = pano_dir(U, V)
    for c in cams:
        u, v, front = c.dir_to_pix(Xd, Yd, Zd)
        count += (front & (u >= 0) & (u < c.W) & (v >= 0) & (v < c.H)).astype(np.uint8)
    del Xd, Yd, Zd, U, V
    Image.fromarray(np.where(count > 0, 255, 0).astype(np.uint8)).save(
        os.path.join(outdir, 'truth_mask.png'))

    pairs = []
    for k in range(n - 1 + (1 if cfg['closed'] else 0)):
        j = (k + 1) % n
        pairs.append(dict(a=k + 1, b=j + 1, frac_a_in_b=r6(pair_overlap(cams[k], cams[j])),
                          frac_b_in_a=r6(pair_overlap(cams[j], cams[k]))))

    photos = []
    for k, c in enumerate(cams):
        _, f_mm, f35 = exif_bytes(c.W, c.H, c.hfov)
        photos.append(dict(
            file='img%02d.jpg' % (k + 1), width=c.W, height=c.H,
            yaw_deg=r6(c.yaw), pitch_deg=r6(c.pitch), roll_deg=r6(c.roll),
            hfov_deg=r6(c.hfov), focal_px=r6(c.f),
            distortion=dict(a=c.a, b=c.b, c=c.c, d=r6(c.d), norm_radius_px=c.rn),
            vignetting=dict(v1=c.vig[0], v2=c.vig[1], v3=c.vig[2], norm_radius_px=r6(c.rv)),
            exposure_ev=r6(c.ev),
            R_cam_to_world=[[r6(x) for x in row] for row in c.R],
            exif=(dict(focal_length_mm=round(f_mm, 3), focal_length_35mm=f35,
                       sensor_long_side_mm=23.6) if cfg.get('exif_focal', True)
                  else dict(focal_length_mm=None, focal_length_35mm=None, sensor_long_side_mm=23.6)),
            render=dict(supersampling=stats[k]['ss'], max_src_px_per_px=r6(stats[k]['ratio']),
                        samples_outside_source=stats[k]['outside'])))
    truth = dict(
        format='bench-row-truth/1', row=name, about=cfg['about'], kind='rotation',
        closed_360=bool(cfg['closed']), n_photos=n,
        yaw_step_deg=r6(step), nominal_overlap=cfg.get('overlap'),
        source=dict(package=SOURCE_DEBS[cfg['source']], path=SOURCE_FILES[cfg['source']], size=[Ws, Hs]), scene=scene.describe(),
        seed=cfg['seed'],
        jitter=dict(pitch_offset_deg=cfg.get('pitch0', 0.0), pitch_deg=cfg['pitch_jitter'], roll_deg=cfg['roll_jitter'],
                    exposure_ev=cfg['ev_jitter'], distribution='uniform'),
        noise_sigma_levels=NOISE_SIGMA, jpeg_quality=JPEG_QUALITY,
        photos=photos, pairs=pairs,
        truth_pano=dict(file='truth_pano.png', mask_file='truth_mask.png', width=PW, height=PH,
                        supersampling=pss, samples_outside_source=poutside,
                        covered_fraction=r6((count > 0).mean()), **{k: (r6(v) if isinstance(v, float) else v)
                                                                     for k, v in pano_info.items()}),
    )
    if isinstance(SOURCES[cfg['source']], list):
        truth['source']['sky_fill'] = ('panels side by side over a sky gradient, %d rows of sky added '
                                       'above, the lowest %d rows mirrored below, columns %s kept'
                                       % (cfg.get('sky_rows', 0), cfg.get('ground_rows', 0),
                                          list(cfg.get('src_cols', (0.0, 1.0)))))
    if cfg['source'] == 'mars':
        truth['source']['sky_fill'] = ('transparent sky composited over a latitude-only gradient: '
                                       'rgb = horizon*(1-t) + zenith*t, t = clip(sin(lat),0,1)^0.6, '
                                       'horizon=%s zenith=%s' % (MARS_SKY_HORIZON.tolist(),
                                                                 MARS_SKY_ZENITH.tolist()))
    return truth, stats


def make_doc_row(name, cfg, outdir, jobs):
    rng = np.random.default_rng(cfg['seed'])
    n, S = cfg['n'], cfg['width']
    scale = cfg['page_scale']
    src8 = load_source_srgb8(cfg['source'])
    Hs, Ws = src8.shape[:2]
    PWp, PHp = Ws * scale, Hs * scale          # page size in page pixels
    step = S * (1.0 - cfg['overlap'])
    total = S + (n - 1) * step
    x_first = (PWp - total) / 2.0 + S / 2.0
    jx = rng.uniform(-cfg['x_jitter'], cfg['x_jitter'], n)
    jy = rng.uniform(-cfg['y_jitter'], cfg['y_jitter'], n)
    th = rng.uniform(-cfg['rot_jitter'], cfg['rot_jitter'], n)
    evs = rng.uniform(-cfg['ev_jitter'], cfg['ev_jitter'], n)
    pieces = []
    corners = []
    for k in range(n):
        cx, cy = x_first + k * step + jx[k], PHp / 2.0 + jy[k]
        t = math.radians(th[k])
        c, s_ = math.cos(t), math.sin(t)
        # page = C + Rot(t) @ (p - S/2),  Rot = [[c,-s],[s,c]]  (x right, y down)
        A = [[c, -s_, cx - c * S / 2 + s_ * S / 2], [s_, c, cy - s_ * S / 2 - c * S / 2]]
        pieces.append(dict(A=A, size=S, ev=float(evs[k]), rot=float(th[k]), center=(cx, cy)))
        for (u, v) in [(0, 0), (S, 0), (0, S), (S, S)]:
            corners.append((A[0][0] * u + A[0][1] * v + A[0][2], A[1][0] * u + A[1][1] * v + A[1][2]))
    corners = np.array(corners)
    x0, y0 = math.floor(corners[:, 0].min()), math.floor(corners[:, 1].min())
    x1, y1 = math.ceil(corners[:, 0].max()), math.ceil(corners[:, 1].max())
    if x0 < 4 or y0 < 4 or x1 > PWp - 4 or y1 > PHp - 4:
        sys.exit('%s: pieces leave the page' % name)
    source = Source(srgb8_to_linear(src8), False)
    del src8
    G.clear()
    G.update(pieces=pieces, source=source, page_scale=scale, seed=cfg['seed'], outdir=outdir)
    stats = pool_map(work_doc_piece, list(range(n)), jobs)

    PW, PH = x1 - x0, y1 - y0

    def pano_to_src(U, V):
        return (U + x0) / scale, (V + y0) / scale
    pimg, poutside, pss, pratio = render_pano(PW, PH, pano_to_src, source, jobs)
    Image.fromarray(pimg).save(os.path.join(outdir, 'truth_pano.png'))
    # coverage mask
    U, V = np.meshgrid(np.arange(PW) + 0.5 + x0, np.arange(PH) + 0.5 + y0)
    cover = np.zeros((PH, PW), bool)
    photos = []
    for k, p in enumerate(pieces):
        A = np.array(p['A'])
        Ai = np.linalg.inv(np.vstack([A, [0, 0, 1]]))
        pu = Ai[0, 0] * U + Ai[0, 1] * V + Ai[0, 2]
        pv = Ai[1, 0] * U + Ai[1, 1] * V + Ai[1, 2]
        cover |= (pu >= 0) & (pu < S) & (pv >= 0) & (pv < S)
        Ap = [[A[0, 0], A[0, 1], A[0, 2] - x0], [A[1, 0], A[1, 1], A[1, 2] - y0]]
        photos.append(dict(
            file='img%02d.jpg' % (k + 1), width=S, height=S,
            rotation_deg=r6(p['rot']),
            center_in_pano=[r6(p['center'][0] - x0), r6(p['center'][1] - y0)],
            offset_in_pano=[r6(Ap[0][2]), r6(Ap[1][2])],
            affine_piece_to_pano=[[r6(x) for x in row] for row in Ap],
            exposure_ev=r6(p['ev']),
            distortion=dict(a=0.0, b=0.0, c=0.0), vignetting=dict(v1=0.0, v2=0.0, v3=0.0),
            render=dict(supersampling=stats[k]['ss'], max_src_px_per_px=r6(stats[k]['ratio']),
                        samples_outside_source=stats[k]['outside'])))
    Image.fromarray(np.where(cover, 255, 0).astype(np.uint8)).save(os.path.join(outdir, 'truth_mask.png'))
    truth = dict(
        format='bench-row-truth/1', row=name, about=cfg['about'], kind='document',
        closed_360=False, n_photos=n, nominal_overlap=cfg['overlap'],
        source=dict(package=SOURCE_DEBS[cfg['source']], path=SOURCE_FILES[cfg['source']], size=[Ws, Hs]),
        scene=dict(type='flat_page', page_scale=scale,
                   mapping='page = source * page_scale (continuous coords); '
                           'pano (x, y) = page (x + %d, y + %d)' % (x0, y0),
                   pano_origin_in_page=[x0, y0]),
        seed=cfg['seed'],
        jitter=dict(x_px=cfg['x_jitter'], y_px=cfg['y_jitter'], rotation_deg=cfg['rot_jitter'],
                    exposure_ev=cfg['ev_jitter'], distribution='uniform'),
        noise_sigma_levels=NOISE_SIGMA, jpeg_quality=JPEG_QUALITY,
        photos=photos,
        truth_pano=dict(file='truth_pano.png', mask_file='truth_mask.png', width=PW, height=PH,
                        projection='flat (page pixels, same scale as the pieces)',
                        supersampling=pss, samples_outside_source=poutside,
                        covered_fraction=r6(cover.mean())),
    )
    return truth, stats


def make_row(name, out_root, jobs):
    cfg = ROWS[name]
    outdir = os.path.join(out_root, name)
    os.makedirs(outdir, exist_ok=True)
    for f in glob.glob(os.path.join(outdir, 'img*.jpg')):
        os.remove(f)
    t0 = time.time()
    if cfg['kind'] == 'doc':
        truth, stats = make_doc_row(name, cfg, outdir, jobs)
    else:
        truth, stats = make_rot_row(name, cfg, outdir, jobs)
    dt = time.time() - t0
    with open(os.path.join(outdir, 'truth.json'), 'w') as fh:
        fh.write(dump_json(truth))
    bad = [s for s in stats if s['outside']] + ([1] if truth['truth_pano']['samples_outside_source'] else [])
    print('%-16s %2d photos  %6.1f s%s' % (name, len(stats), dt,
                                           '  WARNING: samples outside source' if bad else ''),
          flush=True)
    return dt


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('rows', nargs='*', help='row names (see --list)')
    ap.add_argument('--all', action='store_true', help='generate every row')
    ap.add_argument('--list', action='store_true')
    ap.add_argument('--out', default=DEFAULT_OUT, help='output root (default: ../samples)')
    ap.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1),
                    help='worker processes (output does not depend on it)')
    ap.add_argument('--seed', type=int, action='append', default=[],
                    help='make another draw of each row (its jitter, exposures, noise and coding) '
                         'with this seed, as ROW_sSEED; may be given more than once')
    args = ap.parse_args()
    if args.list:
        for r in ROW_ORDER:
            print('%-16s %s' % (r, ROWS[r]['about']))
        return
    names = ROW_ORDER if args.all else args.rows
    if not names:
        ap.error('give row names or --all')
    for r in names:
        if r not in ROWS:
            ap.error('unknown row %r (see --list)' % r)
    ensure_sources(sorted({ROWS[r]['source'] for r in names}))
    os.makedirs(args.out, exist_ok=True)
    for r in names:
        if not args.seed:
            make_row(r, args.out, args.jobs)
        for seed in args.seed:
            draw = '%s_s%d' % (r, seed)
            ROWS[draw] = dict(ROWS[r], seed=seed)
            make_row(draw, args.out, args.jobs)

if __name__ == '__main__':
    main()
