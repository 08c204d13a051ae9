#!/usr/bin/python3
"""Helper of hugin_row.sh: reads and edits the peer's project file.
  canvas PTO      print WxH: a whole-circle equirectangular canvas at the photos' scale
                  (width a multiple of 4, height width/2 + 1)
  shift PTO       keep the poses in PTO.orig, then turn every photo by half a pixel
                  to the right so that pixel x shows longitude (x - w/2) / s exactly
  report PTO      print the stitch report (CAM and PANO_MAP lines) from PTO.orig
"""
import math
import re
import shutil
import sys


def fields(line):
    return dict((m.group(1), m.group(2)) for m in re.finditer(r'\b([a-zA-Z]+)([^ ]*)', line[2:]))


def images(lines):
    """Image lines; a value linked to another image ('v=0') is resolved."""
    out = []
    for ln in lines:
        if ln.startswith('i '):
            out.append(fields(ln))
    for im in out:
        for key, val in list(im.items()):
            if val.startswith('='):
                im[key] = out[int(val[1:])][key]
    return out


def main():
    cmd, pto = sys.argv[1], sys.argv[2]
    lines = open(pto).read().splitlines()
    if cmd == 'canvas':
        im = images(lines)[0]
        w, v = float(im['w']), float(im['v'])
        f = w / (2 * math.tan(math.radians(v) / 2))
        width = int(round(2 * math.pi * f / 4)) * 4
        print(f"{width}x{width // 2 + 1}")
    elif cmd == 'shift':
        shutil.copy(pto, pto + '.orig')
        p = [fields(ln) for ln in lines if ln.startswith('p ')][0]
        half = 0.5 * 360.0 / float(p['w'])
        out = []
        for ln in lines:
            if ln.startswith('i '):
                ln = re.sub(r'(?<= )y(-?[0-9.e+-]+)', lambda m: 'y%.10f' % (float(m.group(1)) + half), ln)
            out.append(ln)
        open(pto, 'w').write('\n'.join(out) + '\n')
    elif cmd == 'report':
        orig = open(pto + '.orig').read().splitlines()
        p = [fields(ln) for ln in lines if ln.startswith('p ')][0]
        names = []
        for k, im in enumerate(images(orig)):
            name = im['n'].strip('"').split('/')[-1]
            w, v = float(im['w']), float(im['v'])
            f = w / (2 * math.tan(math.radians(v) / 2))
            print(f"CAM {k} {name} {float(im['y']):.6f} {float(im['p']):.6f} {float(im['r']):.6f} {f:.4f} {v:.6f}")
        W, H = int(p['w']), int(p['h'])
        left, right, top, bottom = 0, W, 0, H
        if 'S' in p:
            left, right, top, bottom = (int(v) for v in p['S'].split(','))
        s = W / (2 * math.pi)
        print(f"PANO_MAP spherical {s:.9f} {left - W // 2} {top} {right - left} {bottom - top}")


main()
