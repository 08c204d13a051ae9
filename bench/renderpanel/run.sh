#!/usr/bin/env bash
# The render panel's direct output beside the peer's remap and blend, on the
# large timing row enlarged three times (12 photos of 12000 x 9000), all in
# one run, each under /usr/bin/time -v, and one table at the end.
#   run.sh [WORK_FOLDER]
# WORK_FOLDER (default renderpanel in the system's temporary folder; keep it
# out of the repository) receives the row, its enlargement, the outputs and the logs.
# Ours: renderpanel_bench (stitch at working scale 1/3, then the panel's OK
# at factor 1.0 into a BigTIFF and a web page) at each stream budget of
# BUDGETS_MB (default "1024 4096"). The peer: nona (one layer per photo) and
# enblend (seams without the optimiser, as bench/stitch/hugin_row.sh runs
# it), fed the row's true poses and lens, writing a canvas of our output's
# size. Environment: BUILD_DIR (default build), TOOLS (default "ours peer").
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$here/build}"
work="${1:-${TMPDIR:-/tmp}/renderpanel}"
budgets="${BUDGETS_MB:-1024 4096}"
tools="${TOOLS:-ours peer}"
maker="$here/bench/stitch/make_sample_rows.py"
row="$work/moon12_big"
big="$work/moon12_big_x3"
mkdir -p "$work" "$big"

[ -f "$row/truth.json" ] || /usr/bin/python3 "$maker" --out "$work" moon12_big || exit 1
for photo in "$row"/img*.jpg; do
    name="$(basename "$photo")"
    [ -s "$big/$name" ] || vips resize "$photo" "$big/$name[Q=92]" 3 || exit 1
done
cp -f "$row/truth.json" "$big/"
photos=("$big"/img*.jpg)

results="$work/results.txt"
echo "# run $(date -u +%FT%TZ) on $(nproc) cores" >> "$results"
load() { cut -d' ' -f1-3 /proc/loadavg; }

# timed NAME LOG COMMAND...: /usr/bin/time -v into LOG.time; appends
# "NAME wall_s peak_kb status load_before load_after" (the load averages
# over 1, 5 and 15 minutes) to the results.
timed() {
    local name="$1" log="$2"
    shift 2
    local before; before="$(load | tr ' ' /)"
    /usr/bin/time -v -o "$log.time" "$@" > "$log" 2>&1
    local status=$?
    local wall peak
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s}' "$log.time")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log.time")
    echo "$name $wall $peak $status $before $(load | tr ' ' /)" >> "$results"
    echo "$name: ${wall} s, peak ${peak} KB, exit $status" >&2
}

size=""
if [[ " $tools " == *" ours "* ]]; then
    for b in $budgets; do
        out="$work/ours_$b"
        mkdir -p "$out"
        QT_QPA_PLATFORM=offscreen timed "ours_$b" "$out/log.txt" "$build/bin/renderpanel_bench" "$out" "$b" "${photos[@]}"
        grep '^RESULT' "$out/log.txt" | sed "s/^RESULT/ours_$b/" >> "$results"
        size="$(awk '/^RESULT/ {print $5 "x" $7}' "$out/log.txt")"
        rm -f "$out/pano.tif"
    done
fi
# The peer writes our output's size; without a run of ours, SIZE=WxH.
size="${SIZE:-$size}"
if [[ " $tools " == *" peer "* && -n "$size" ]]; then
    out="$work/peer"
    rm -rf "$out"
    mkdir -p "$out"
    /usr/bin/python3 "$(dirname "$0")/truth_pto.py" "$big/truth.json" "$big" "${size%x*}" "${size#*x}" > "$out/row.pto" || exit 1
    timed peer_nona "$out/nona.txt" nona -m TIFF_m -o "$out/layer" "$out/row.pto"
    timed peer_enblend "$out/enblend.txt" enblend --no-optimize --wrap=horizontal -o "$out/pano.tif" "$out"/layer*.tif
    ls -l "$out/pano.tif" >&2
    rm -f "$out"/layer*.tif "$out/pano.tif"
fi
tail -n 8 "$results"
