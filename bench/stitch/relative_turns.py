#!/usr/bin/python3
"""Splits the scorer's relative yaw error of a stitch into the part its
levelling adds and the part in the cameras' turns themselves.

  relative_turns.py ROWDIR OUTDIR

The shared scorer reads each neighbour step from the reported yaw angles,
so a panorama whose up direction is tilted against the truth's by a tenth
of a degree gets steps that wander along the row (the tilt turns each
photo's yaw by about tilt x tan(pitch) x the sine of its yaw), even when the
cameras' turns against each other are right. Here the reported cameras are
first turned by the scorer's best global rotation onto the truth, and the
yaw steps read again: what is left is the turns' own error (on a partial
row mostly the field of view: a scale error e turns each step s by s x e).

Prints one line per measure: the raw steps' errors as the scorer gives
them, the same after the best global rotation, and the angle of each
neighbour pair's relative rotation against the truth's (degrees).
"""
import math
import os
import sys

import numpy as np

# The scorer lives beside this script.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score_stitch as S  # noqa: E402


def yaw_of(r):
    """The yaw of a camera-to-world rotation Ry(yaw) Rx(pitch) Rz(roll), degrees."""
    return math.degrees(math.atan2(r[0, 2], r[2, 2]))


def angle_of(r):
    """The angle of a rotation, degrees, precise also near 0 (where acos of
    the trace loses about a hundredth of a degree)."""
    skew = np.array([r[2, 1] - r[1, 2], r[0, 2] - r[2, 0], r[1, 0] - r[0, 1]])
    return math.degrees(math.atan2(np.linalg.norm(skew), np.trace(r) - 1.0))


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else float("nan")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[0])
        print("usage: relative_turns.py ROWDIR OUTDIR")
        return 2
    row, out = sys.argv[1], sys.argv[2]
    truth, closed, _ = S.load_truth(row)
    cams, _ = S.read_report(out, truth)
    if cams is None or any(c is None for c in cams):
        print("relative_turns.py: no cams.txt, or a photo left out")
        return 1
    acc = S.accuracy(truth, cams, closed)
    g = np.array(acc["G"])
    found = [S.ypr_to_R(c["yaw"], c["pitch"], c["roll"]) for c in cams]
    true = [t["R"] if t.get("R") is not None else S.ypr_to_R(t["yaw"], t["pitch"], t["roll"]) for t in truth]
    n = len(truth)
    pairs = [(i, i + 1) for i in range(n - 1)] + ([(n - 1, 0)] if closed and n > 2 else [])
    raw, turned, relative = [], [], []
    for i, j in pairs:
        raw.append(S.wrap180((cams[j]["yaw"] - cams[i]["yaw"]) - (truth[j]["yaw"] - truth[i]["yaw"])))
        step = yaw_of(g @ found[j]) - yaw_of(g @ found[i])
        turned.append(S.wrap180(step - (yaw_of(true[j]) - yaw_of(true[i]))))
        relative.append(angle_of((found[i].T @ found[j]) @ (true[i].T @ true[j]).T))
    print("raw steps      rms %.4f  " % rms(raw) + " ".join("%+.4f" % v for v in raw))
    print("after rotation rms %.4f  " % rms(turned) + " ".join("%+.4f" % v for v in turned))
    print("relative turn  rms %.4f  " % rms(relative) + " ".join("%.4f" % v for v in relative))
    print("hfov error %+.4f, rotation rms %.4f" % (acc["hfov_err_deg"], acc["rot_rms_deg"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
