#!/usr/bin/python3
"""score_stitch.py -- score a stitch of a sample row against its truth.json.

    /usr/bin/python3 score_stitch.py ROWDIR OUTDIR

OUTDIR holds pano.jpg and cams.txt in the report format of bench/stitch/README.md
(CAM lines and a PANO_MAP line). Prints one JSON line:
  rel_yaw_rms_deg / rel_yaw_max_deg  over neighbouring photos (and the closing pair
                   of a 360 row) of (found yaw step) - (true yaw step)
  hfov_err_deg     mean signed error of the field of view; hfov_abs_max_deg the largest
  rot_rms_deg      per-photo rotation error after the best global rotation
  photo_psnr_db / photo_mae / photo_coverage  the panorama against truth_pano.png seen
                   through the PANO_MAP geometry, after a per-channel gain (null
                   without a PANO_MAP line)
Needs numpy and PIL (python3-numpy, python3-pil).
"""
import json
import math
import os
import sys

import numpy as np

def Rx(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]], float)


def Ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]], float)


def Rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]], float)


def ypr_to_R(yaw, pitch, roll):
    """Camera-to-world rotation, degrees in (conventions: bench/stitch/README.md)."""
    return Ry(math.radians(yaw)) @ Rx(math.radians(pitch)) @ Rz(math.radians(roll))


def rot_angle_deg(R):
    c = (np.trace(R) - 1.0) / 2.0
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def best_global_rotation(R_found, R_truth):
    """G minimising sum ||G R_found_i - R_truth_i||_F (maps the found frame to the truth frame)."""
    M = sum(rt @ rp.T for rp, rt in zip(R_found, R_truth))
    U, _, Vt = np.linalg.svd(M)
    D = np.diag([1.0, 1.0, np.sign(np.linalg.det(U @ Vt))])
    return U @ D @ Vt


def wrap180(a):
    a = (a + 180.0) % 360.0 - 180.0
    return 180.0 if a == -180.0 else a


def load_truth(row):
    """Return (list of dicts with file, yaw, pitch, roll, hfov, width, height, closed flag, raw json)."""
    with open(os.path.join(row, "truth.json")) as f:
        tj = json.load(f)
    imgs = None
    if isinstance(tj, dict):
        for key in ("images", "cameras", "photos", "shots", "frames"):
            if isinstance(tj.get(key), list):
                imgs = tj[key]
                break
    elif isinstance(tj, list):
        imgs = tj
    if imgs is None:
        raise ValueError("truth.json: no per-image list found")
    if isinstance(tj, dict) and tj.get("kind") not in (None, "rotation"):
        return None, None, tj   # e.g. document/scan rows: no camera rotations to compare
    out = []
    for k, im in enumerate(imgs):
        def g(*names, default=None):
            for n in names:
                if n in im:
                    return im[n]
            return default
        rec = {
            "file": os.path.basename(g("file", "name", "image", "filename", default=f"img{k + 1:02d}.jpg")),
            "yaw": float(g("yaw", "yaw_deg", "y")),
            "pitch": float(g("pitch", "pitch_deg", "p", default=0.0)),
            "roll": float(g("roll", "roll_deg", "r", default=0.0)),
            "hfov": float(g("hfov", "hfov_deg", "v", "fov")),
            "width": g("width", "w"),
            "height": g("height", "h"),
            "R": (np.array(im["R_cam_to_world"], float) if "R_cam_to_world" in im else None),
            "dist_b": (im["distortion"].get("b") if isinstance(im.get("distortion"), dict) else None),
        }
        out.append(rec)
    out.sort(key=lambda r: r["file"])
    closed = None
    if isinstance(tj, dict):
        for key in ("closed_360", "closed", "full360", "is_360", "wraps"):
            if key in tj:
                closed = bool(tj[key])
    return out, closed, tj


def read_report(outdir, truth):
    path = os.path.join(outdir, "cams.txt")
    if not os.path.exists(path):
        return None, None
    cams_by_file, pmap = {}, None
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "CAM":
                fn = os.path.basename(parts[2])
                if parts[3] == "DROPPED":
                    cams_by_file[fn] = None
                else:
                    y, p, r, foc, hf = map(float, parts[3:8])
                    cams_by_file[fn] = {"yaw": y, "pitch": p, "roll": r, "focal": foc, "hfov": hf}
            elif parts[0] == "PANO_MAP":
                pmap = {"warp": parts[1], "scale": float(parts[2]), "x0": int(parts[3]),
                        "y0": int(parts[4]), "w": int(parts[5]), "h": int(parts[6])}
    return [cams_by_file.get(t["file"]) for t in truth], pmap


def accuracy(truth, cams, closed=None):
    res = {"n_images": len(truth), "n_used": 0, "rel_yaw_rms_deg": None, "rel_yaw_max_deg": None,
           "hfov_err_deg": None, "hfov_abs_max_deg": None, "rot_rms_deg": None,
           "rel_yaw_pairs": [], "G": None}
    if cams is None:
        return res
    used = [i for i, c in enumerate(cams) if c is not None]
    res["n_used"] = len(used)
    errs = []
    n = len(truth)
    pairs = [(i, i + 1) for i in range(n - 1)]
    if closed and n > 2:
        pairs.append((n - 1, 0))  # closing pair of a 360 row
    for i, j in pairs:
        a, b = cams[i], cams[j]
        if a is None or b is None:
            continue
        d_found = wrap180(b["yaw"] - a["yaw"])
        d_true = wrap180(truth[j]["yaw"] - truth[i]["yaw"])
        e = wrap180(d_found - d_true)
        errs.append(e)
        res["rel_yaw_pairs"].append([i, j, round(d_true, 4), round(d_found, 4), round(e, 4)])
    if errs:
        res["rel_yaw_rms_deg"] = math.sqrt(sum(e * e for e in errs) / len(errs))
        res["rel_yaw_max_deg"] = max(abs(e) for e in errs)
    bs = [cams[i]["b"] - truth[i]["dist_b"] for i in used
          if "b" in cams[i] and truth[i].get("dist_b") is not None]
    res["lens_b_err"] = (sum(bs) / len(bs)) if bs else None
    hf = [cams[i]["hfov"] - truth[i]["hfov"] for i in used]
    if hf:
        res["hfov_err_deg"] = sum(hf) / len(hf)
        res["hfov_abs_max_deg"] = max(abs(e) for e in hf)
    if len(used) >= 2:
        Rp = [ypr_to_R(cams[i]["yaw"], cams[i]["pitch"], cams[i]["roll"]) for i in used]
        Rt = [truth[i]["R"] if truth[i].get("R") is not None
              else ypr_to_R(truth[i]["yaw"], truth[i]["pitch"], truth[i]["roll"]) for i in used]
        G = best_global_rotation(Rp, Rt)
        angs = [rot_angle_deg(G @ rp @ rt.T) for rp, rt in zip(Rp, Rt)]
        res["rot_rms_deg"] = math.sqrt(sum(a * a for a in angs) / len(angs))
        res["G"] = G.tolist()
    return res


def _truth_pano_info(row, tj):
    """How truth_pano.png maps to rays. Returns dict or None when unknown."""
    info = tj.get("truth_pano") if isinstance(tj, dict) else None
    if isinstance(info, dict):
        return info
    return None


def photometric(row, outdir, tj, acc, pmap, max_width=1600):
    """Compare the stitched panorama with truth_pano.png, both seen through the
    stitch's own output geometry: every panorama pixel is turned into a ray in
    the stitch's frame (from its projection parameters), mapped to the truth
    frame by the best global rotation G found in accuracy(), and looked up in
    the truth panorama. PSNR and mean absolute error (0..255) are computed
    over pixels the stitch covered, after a per-channel least-squares gain (so
    exposure compensation differences do not count); coverage is the fraction
    of panorama pixels the stitch covered. Returns dict or None."""
    from PIL import Image
    Image.MAX_IMAGE_PIXELS = None
    tinfo = _truth_pano_info(row, tj)
    tpath = os.path.join(row, "truth_pano.png")
    if tinfo is None or not os.path.exists(tpath) or acc.get("G") is None or pmap is None:
        return None
    G = np.array(acc["G"])
    pano_path = os.path.join(outdir, "pano.jpg")
    if not os.path.exists(pano_path):
        return None
    im = Image.open(pano_path).convert("RGB")
    step = max(1, int(math.ceil(im.size[0] / max_width)))
    cover = Image.fromarray(((np.asarray(im).max(axis=-1) > 0) * 255).astype(np.uint8))
    red = np.asarray(im.reduce(step) if step > 1 else im).astype(np.float32)
    valid = np.asarray(cover.reduce(step) if step > 1 else cover) >= 254  # uncovered pixels are black
    ys, xs = np.mgrid[0:red.shape[0], 0:red.shape[1]]
    u = (xs * step + (step - 1) / 2.0 + pmap["x0"]) / pmap["scale"]
    v = (ys * step + (step - 1) / 2.0 + pmap["y0"]) / pmap["scale"]
    if pmap["warp"] == "spherical":
        sv = np.sin(np.pi - v)
        rays = np.stack([sv * np.sin(u), np.cos(np.pi - v), sv * np.cos(u)], -1)
    elif pmap["warp"] == "cylindrical":
        rays = np.stack([np.sin(u), v, np.cos(u)], -1)
    else:
        return None
    rgb = red
    pano_s = pmap["scale"] / step
    rays = rays / np.linalg.norm(rays, axis=-1, keepdims=True)
    rays_t = rays @ G.T
    # low-pass the truth to about the same angular resolution as the reduced panorama
    treduce = max(1, int(math.floor(float(tinfo["px_per_rad"]) / pano_s)))
    tref, tvalid = sample_truth_pano(tpath, tinfo, rays_t, treduce)
    if tref is None:
        return None
    m = valid & tvalid
    if os.environ.get("SCORE_DEBUG"):
        # side by side: the stitch (top) and truth seen through its geometry (bottom)
        both = np.concatenate([np.where(valid[..., None], rgb, 0), np.where(tvalid[..., None], tref, 0)], 0)
        Image.fromarray(np.clip(both, 0, 255).astype(np.uint8)).save(os.path.join(outdir, "photo_debug.png"))
    if m.sum() < 100:
        return None
    a = rgb[m]
    b = tref[m]
    gain = (a * b).sum(0) / np.maximum((a * a).sum(0), 1e-6)
    diff = a * gain - b
    mse = float((diff ** 2).mean())
    return {"photo_psnr_db": 10 * math.log10(255.0 ** 2 / max(mse, 1e-9)),
            "photo_mae": float(np.abs(diff).mean()),
            "photo_coverage": float(valid.mean()),
            "photo_step": step, "photo_truth_reduce": treduce}


def sample_truth_pano(tpath, tinfo, rays, reduce=1):
    """Bilinear lookup of truth_pano.png along world rays (x right, y down, z fwd).

    truth.json's truth_pano block (bench/README.md): projection equirectangular
    or cylindrical, px_per_rad s, yaw_left_deg, pitch_top_deg; continuous pano
    coords (pixel i covers [i, i+1)):
      equirect:    yaw = yaw_left + x/s ; pitch = pitch_top - y/s
      cylindrical: yaw = yaw_left + x/s ; tan(pitch) = tan(pitch_top) - y/s
    Pixels outside truth_mask.png (not seen by any photo) are invalid."""
    from PIL import Image
    Image.MAX_IMAGE_PIXELS = None
    timg = Image.open(tpath).convert("RGB")
    mpath = os.path.join(os.path.dirname(tpath), tinfo.get("mask_file", "truth_mask.png"))
    tmask = (Image.open(mpath).convert("L") if os.path.exists(mpath)
             else Image.new("L", timg.size, 255))
    if reduce > 1:  # box filter; continuous coords scale by 1/reduce
        timg, tmask = timg.reduce(reduce), tmask.reduce(reduce)
    img = np.asarray(timg).astype(np.float32)
    H, W = img.shape[:2]
    mask = np.asarray(tmask) >= 254
    proj = str(tinfo.get("projection", "equirectangular")).lower()
    s = float(tinfo["px_per_rad"]) / reduce
    yaw_left = math.radians(float(tinfo["yaw_left_deg"]))
    p_top = math.radians(float(tinfo["pitch_top_deg"]))
    x, y, z = rays[..., 0], rays[..., 1], rays[..., 2]
    yaw = np.arctan2(x, z)
    U = np.mod(yaw - yaw_left, 2 * np.pi) * s
    horiz = np.sqrt(x * x + z * z)
    if proj.startswith("equirect"):
        V = (p_top - np.arctan2(-y, horiz)) * s
    elif proj.startswith("cyl"):
        V = (math.tan(p_top) - (-y / np.maximum(horiz, 1e-9))) * s
    else:
        return None, None
    fx = U - 0.5
    fy = V - 0.5
    valid = (fx >= 0) & (fx <= W - 1) & (fy >= 0) & (fy <= H - 1)
    fx = np.clip(fx, 0, W - 1)
    fy = np.clip(fy, 0, H - 1)
    x0 = np.floor(fx).astype(int)
    y0 = np.floor(fy).astype(int)
    x1 = np.minimum(x0 + 1, W - 1)
    y1 = np.minimum(y0 + 1, H - 1)
    ax = (fx - x0)[..., None]
    ay = (fy - y0)[..., None]
    out = (img[y0, x0] * (1 - ax) * (1 - ay) + img[y0, x1] * ax * (1 - ay)
           + img[y1, x0] * (1 - ax) * ay + img[y1, x1] * ax * ay)
    valid &= mask[np.rint(fy).astype(int), np.rint(fx).astype(int)]
    return out, valid


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    row, out = sys.argv[1], sys.argv[2]
    truth, closed, tj = load_truth(row)
    cams, pmap = read_report(out, truth)
    acc = accuracy(truth, cams, closed)
    res = {k: v for k, v in acc.items() if k not in ("G", "rel_yaw_pairs", "lens_b_err")}
    photo = photometric(row, out, tj, acc, pmap)
    res.update(photo or {"photo_psnr_db": None})
    print(json.dumps({k: (round(v, 4) if isinstance(v, float) else v) for k, v in res.items()}))


if __name__ == "__main__":
    main()
