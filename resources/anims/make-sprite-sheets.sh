#!/bin/sh
# Writes the built-in sprite sheets of animated hotspots: each sheet is one
# row of frames (left to right), with the frame sizes and counts the hotspot
# code expects for these names. Needs ImageMagick. Run from this folder:
#   sh make-sprite-sheets.sh
set -e
out=BMPS/animations
mkdir -p "$out/1x" "$out/2x"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# sheet NAME WIDTH HEIGHT FRAMES SCALE KIND
sheet() {
  name=$1 w=$2 h=$3 n=$4 s=$5 kind=$6
  i=0
  files=""
  while [ $i -lt $n ]; do
    f="$tmp/f$(printf %02d $i).png"
    t=$(awk "BEGIN{print $i/$n}")
    case $kind in
      circles)
        r=$(awk "BEGIN{print (4 + 26*$t)*$s}")
        a=$(awk "BEGIN{print 1 - 0.85*$t}")
        cx=$((w / 2)); cy=$((h / 2))
        convert -size ${w}x${h} xc:none -fill "rgba(255,255,255,$a)" \
          -draw "circle $cx,$cy $(awk "BEGIN{print $cx+$r}"),$cy" "$f" ;;
      rings)
        r=$(awk "BEGIN{print (6 + 24*$t)*$s}")
        a=$(awk "BEGIN{print 1 - 0.9*$t}")
        cx=$((w / 2)); cy=$((h / 2))
        convert -size ${w}x${h} xc:none -fill none -stroke "rgba(255,255,255,$a)" -strokewidth $((3 * s)) \
          -draw "circle $cx,$cy $(awk "BEGIN{print $cx+$r}"),$cy" "$f" ;;
      perspective)
        # A chevron that comes closer: it grows and brightens.
        k=$(awk "BEGIN{print 0.4 + 0.6*$t}")
        a=$(awk "BEGIN{print 0.3 + 0.7*$t}")
        cx=$(awk "BEGIN{print $w/2}"); top=$(awk "BEGIN{print $h/2 - $h*0.45*$k}")
        bot=$(awk "BEGIN{print $h/2 + $h*0.45*$k}"); half=$(awk "BEGIN{print $w*0.45*$k}")
        convert -size ${w}x${h} xc:none -fill "rgba(255,255,255,$a)" \
          -draw "polygon $(awk "BEGIN{print $cx-$half}"),$bot $cx,$top $(awk "BEGIN{print $cx+$half}"),$bot $cx,$(awk "BEGIN{print $bot-($bot-$top)*0.35}")" "$f" ;;
      left|right)
        # An arrow running across the frame and wrapping around.
        x=$(awk "BEGIN{print ($w + 20*$s)*$t - 10*$s}")
        [ $kind = left ] && x=$(awk "BEGIN{print $w - $x}")
        tip=$(awk "BEGIN{print ($kind == \"left\") ? $x - 12*$s : $x + 12*$s}")
        cy=$(awk "BEGIN{print $h/2}")
        convert -size ${w}x${h} xc:none -fill white \
          -draw "polygon $x,$(awk "BEGIN{print $cy-$h*0.4}") $tip,$cy $x,$(awk "BEGIN{print $cy+$h*0.4}")" "$f" ;;
    esac
    files="$files $f"
    i=$((i + 1))
  done
  convert $files +append -strip -define png:compression-level=9 "$out/$name"
}

sheet 1x/circles.png 64 64 23 1 circles
sheet 2x/circles_2x.png 128 128 23 2 circles
sheet 1x/rings.png 64 64 32 1 rings
sheet 2x/rings_2x.png 128 128 32 2 rings
sheet 1x/perspectiveArrow.png 102 42 32 1 perspective
sheet 2x/perspectiveArrow2x.png 204 84 32 2 perspective
sheet 1x/runningArrowLeft.png 72 34 32 1 left
sheet 2x/runningArrowLeft2x.png 144 68 32 2 left
sheet 1x/runningArrowRight.png 72 34 32 1 right
sheet 2x/runningArrowRight2x.png 144 68 32 2 right
