#!/usr/bin/env bash
# The stitch benchmark: our headless stitch beside its peers on one row of
# photos, one after another in the same run, each under /usr/bin/time (wall
# time, peak resident memory of the largest process), each scored against
# the row's truth.json, and one table at the end.
#   compare.sh ROWDIR [OUT_FOLDER]
# ROWDIR holds img*.jpg and truth.json. A ROWDIR named after one of the rows
# of make_sample_rows.py beside this script (--list) that does not exist yet
# is made first (moon12_big: 12 photos of 12 MP, about 33 MB; keep the rows
# out of the repository, e.g. ~/rows/moon12_big).
# Tools: stitch (our stitch tool's default path, the program's own
# pipeline), features (its --features path), hugin (the panorama command-line
# tools), opencv (OpenCV's stitcher).
# Environment: BUILD_DIR (default build), TOOLS (default
# "stitch features hugin opencv"), START_FOV (the command-line peer's starting field
# of view in degrees; default "exif": the photos' EXIF focal length, as the
# tools start by default), CPFIND_OPTS (extra options of its detector, e.g.
# --fullscale; none by default).
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$here/build}"
tools="${TOOLS:-stitch features hugin opencv}"
fov="${START_FOV:-exif}"
score="$here/bench/stitch/score_stitch.py"
maker="$here/bench/stitch/make_sample_rows.py"

[ $# -ge 1 ] || { echo "usage: compare.sh ROWDIR [OUT_FOLDER]" >&2; exit 2; }
row="${1%/}"
name="$(basename "$row")"
out="${2:-$build/compare/$name}"

if [ ! -d "$row" ]; then
    if /usr/bin/python3 "$maker" --list | grep -q "^$name "; then
        echo "making $row" >&2
        /usr/bin/python3 "$maker" --out "$(dirname "$row")" "$name" || exit 1
    else
        echo "compare.sh: no row at $row" >&2
        exit 1
    fi
fi
shopt -s nullglob
photos=("$row"/img*.jpg)
[ ${#photos[@]} -ge 2 ] || { echo "compare.sh: fewer than two photos in $row" >&2; exit 1; }


mkdir -p "$out"
results="$out/results.txt"
: > "$results"

# run TOOL DIR COMMAND...: times the command, keeps its output in DIR/log.txt
# and appends "TOOL wall peakKB cpu status" to the results (cpu: user and
# system seconds of all its processes and threads, which say more than the
# wall time on a machine that others share).
run() {
    local tool="$1" dir="$2"
    shift 2
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "== $tool" >&2
    /usr/bin/time -o "$dir/time.txt" -f "%e %M %U %S" "$@" > "$dir/log.txt" 2>&1
    local status=$?
    read -r wall peak user system < <(tail -n 1 "$dir/time.txt")
    echo "$tool $wall $peak $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') $status" >> "$results"
    [ $status -eq 0 ] || tail -n 3 "$dir/log.txt" >&2
}

export QT_QPA_PLATFORM=offscreen
for tool in $tools; do
    case "$tool" in
    stitch)
        [ -x "$build/bin/stitch" ] || { echo "compare.sh: build the stitch target first" >&2; continue; }
        run stitch "$out/stitch" "$build/bin/stitch" "$out/stitch" "${photos[@]}" ;;
    features)
        [ -x "$build/bin/stitch" ] || { echo "compare.sh: build the stitch target first" >&2; continue; }
        run features "$out/features" "$build/bin/stitch" --features "$out/features" "${photos[@]}" ;;
    hugin)
        command -v cpfind > /dev/null || { echo "compare.sh: the panorama command-line tools are not installed" >&2; continue; }
        run hugin "$out/hugin" bash "$here/bench/stitch/hugin_row.sh" "$out/hugin" "$fov" "${photos[@]}" ;;
    opencv)
        [ -x "$build/bin/opencv_stitch" ] || { echo "compare.sh: opencv_stitch was not built (no OpenCV)" >&2; continue; }
        run opencv "$out/opencv" "$build/bin/opencv_stitch" "$out/opencv" "${photos[@]}" ;;
    *)
        echo "compare.sh: unknown tool $tool" >&2 ;;
    esac
done

# The table: one line per tool, its accuracy from the scorer when it wrote
# a report; "PSNR ts", "shift px", "tone dB" and "gain %" from
# truth_scale.py (the panorama at the truth's own scale, how far its content
# sits from where its report says, the PSNR with a tone curve forgiven, and
# the spread of the local brightness error).
/usr/bin/python3 - "$results" "$row" "$out" "$score" "$here/bench/stitch/truth_scale.py" << 'EOF'
import json, os, subprocess, sys
results, row, out, score, truth_scale = sys.argv[1:6]
def fmt(v, pattern):
    return "n/a" if v is None else format(v, pattern)
print("%-8s %8s %7s %9s %8s %8s %8s %9s %8s %8s %13s %8s %13s %6s  %s" % (
    "tool", "wall s", "cpu s", "peak MB", "yawRMS", "yawMax", "rotRMS", "hfovErr", "PSNR dB", "PSNR ts", "shift px",
    "tone dB", "gain %", "used", "note"))
for line in open(results):
    tool, wall, peak, cpu, status = line.split()
    s = {}
    note = "" if status == "0" else "failed (exit %s)" % status
    folder = os.path.join(out, tool)
    if status == "0" and os.path.exists(os.path.join(folder, "cams.txt")):
        r = subprocess.run(["/usr/bin/python3", score, row, folder], capture_output=True, text=True)
        try:
            s = json.loads(r.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            note = "not scored: " + (r.stderr.strip().splitlines() or ["?"])[-1]
        r = subprocess.run(["/usr/bin/python3", truth_scale, row, folder], capture_output=True, text=True)
        try:
            t = json.loads(r.stdout.strip().splitlines()[-1])
            s["psnr_ts"] = t.get("psnr_db")
            if t.get("shift_px"):
                s["shift"] = "%+.2f,%+.2f" % tuple(t["shift_px"])
            s["psnr_tone"] = t.get("psnr_tone_db")
            if t.get("gain_pct"):
                s["gain"] = "%+.1f,%+.1f" % tuple(t["gain_pct"])
        except (ValueError, IndexError):
            pass
    elif status == "0":
        note = "no cams.txt"
    used = "%s/%s" % (s["n_used"], s["n_images"]) if "n_used" in s else "n/a"
    print("%-8s %8.1f %7.1f %9.0f %8s %8s %8s %9s %8s %8s %13s %8s %13s %6s  %s" % (
        tool, float(wall), float(cpu), int(peak) / 1024.0, fmt(s.get("rel_yaw_rms_deg"), ".4f"),
        fmt(s.get("rel_yaw_max_deg"), ".4f"), fmt(s.get("rot_rms_deg"), ".4f"), fmt(s.get("hfov_err_deg"), "+.3f"),
        fmt(s.get("photo_psnr_db"), ".2f"), fmt(s.get("psnr_ts"), ".2f"), s.get("shift", "n/a"),
        fmt(s.get("psnr_tone"), ".2f"), s.get("gain", "n/a"), used, note))
EOF
