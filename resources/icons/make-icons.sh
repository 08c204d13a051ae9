#!/usr/bin/env bash
# Draws the program's plain icon set (menu and tool-bar icons at 16 and 32
# pixels, the nine mouse-tool cursors, the program icon, the task-type and
# tab icons, the task box's arrow and the about logo) with ImageMagick, and
# writes widgets/zentrel.qrc listing them. Run from anywhere; the PNGs are kept
# in the repository, so the build does not need ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$here"
font=DejaVu-Sans-Bold
mkdir -p ZentrelIcons/png ZentrelIcons/png2x cursors program taskTypes childwin treeBranch logo

# name:glyph:colour
icons=(
  document_plain:N:#3a7bd5 open:O:#d5a03a save:S:#3a8f5a import_img:+:#2f9e44 save_img:J:#1c7ed6
  vistrum:V:#7048e8 printer2:P:#495057 zoomin:+:#1971c2 zoomout:-:#1971c2 zoom11:1:#1971c2
  fit_to_size:F:#1971c2 number:#:#862e9c document_reverse:R:#e67700 rotate90:↻:#e67700
  rotate180:⟲:#e67700 rotate270:↺:#e67700 about:i:#1c7ed6 replace2:⇄:#5f3dc4 delete:×:#c92a2a
  lens:L:#0b7285 stitch:A:#2b8a3e stitch360:O:#2b8a3e crop:C:#d9480f resize:↔:#5c940d
  hotspots:H:#c2255c location_pin:⌖:#c92a2a help2:?:#1864ab manager_3:☰:#343a40
  arrow2_up_green:↑:#2f9e44 arrow2_down_green:↓:#2f9e44 edit:E:#e8590c optimize:★:#f08c00
  single_img:▣:#1098ad
)
for entry in "${icons[@]}"; do
  IFS=: read -r name glyph colour <<<"$entry"
  for size in 16 32; do
    dir=ZentrelIcons/png; [ "$size" = 32 ] && dir=ZentrelIcons/png2x
    r=$((size / 5))
    convert -size ${size}x${size} xc:none -fill "$colour" \
      -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $r,$r" \
      -fill white -font DejaVu-Sans-Bold -pointsize $((size * 3 / 4)) -gravity center \
      -annotate +0+0 "$glyph" "PNG32:$dir/$name.png"
  done
done
cat > ZentrelIcons/index.theme <<'THEME'
[Icon Theme]
Name=ZentrelIcons
Comment=Zentrel Icon Theme
Inherits=default
Directories=png,png2x

[png]
Size=16

[png2x]
Size=32
THEME

# Mouse-tool cursors: 32 x 32 with the hot spot in the centre.
arrow() { # file, rotation in degrees
  convert -size 32x32 xc:none -stroke black -strokewidth 3 -fill white \
    -draw "polygon 16,3 24,13 19,13 19,22 13,22 13,13 8,13" \
    -distort SRT "16,16 1 $2 16,16" "PNG32:cursors/$1"
}
arrow cursor_CRLEFT.png -90; arrow cursor_CRRIGHT.png 90; arrow cursors_CRUP.png 0; arrow cursor_CRDOWN.png 180
arrow cursor_CRLEFTUP.png -45; arrow cursor_CRRIGHTUP.png 45; arrow cursor_CRLEFTDOWN.png -135
arrow cursors_CRRIGHTDOWN.png 135
convert -size 32x32 xc:none -fill none -stroke black -strokewidth 4 -draw "arc 5,5 27,27 30,330" \
  -stroke white -strokewidth 2 -draw "arc 5,5 27,27 30,330" "PNG32:cursors/cursor_CRROTATE.png"

for size in 16 32; do
  convert -size ${size}x${size} xc:none -fill "#1864ab" \
    -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $((size / 4)),$((size / 4))" \
    -fill white -font $font -pointsize $((size * 3 / 4)) -gravity center -annotate +0+0 Z \
    "PNG32:program/zentrel$size.png"
done
for scale in 1 2; do
  size=$((32 * scale)); suffix=""; [ $scale = 2 ] && suffix="@2x"
  convert -size ${size}x${size} xc:none -fill "#1c7ed6" \
    -draw "rectangle $((2 * scale)),$((10 * scale)) $((9 * scale)),$((22 * scale))" \
    -draw "rectangle $((12 * scale)),$((10 * scale)) $((19 * scale)),$((22 * scale))" \
    -draw "rectangle $((22 * scale)),$((10 * scale)) $((29 * scale)),$((22 * scale))" \
    "PNG32:taskTypes/singlerow32$suffix.png"
  convert -size ${size}x${size} xc:none -fill "#f1f3f5" -stroke "#495057" -strokewidth $scale \
    -draw "rectangle $((6 * scale)),$((3 * scale)) $((26 * scale)),$((29 * scale))" \
    -draw "line $((10 * scale)),$((10 * scale)) $((22 * scale)),$((10 * scale))" \
    -draw "line $((10 * scale)),$((16 * scale)) $((22 * scale)),$((16 * scale))" \
    -draw "line $((10 * scale)),$((22 * scale)) $((22 * scale)),$((22 * scale))" \
    "PNG32:taskTypes/dokument32$suffix.png"
done
convert -size 12x22 xc:none -fill white -draw "polygon 2,9 10,9 6,3" -draw "polygon 2,13 10,13 6,19" \
  "PNG32:treeBranch/upDown.png"
convert -size 16x16 xc:none -fill "#1971c2" -draw "circle 8,8 8,1" "PNG32:childwin/tab_sphere.png"
convert -size 16x16 xc:none -fill "#2f9e44" -draw "rectangle 1,4 14,11" "PNG32:childwin/tab_flat.png"
convert -size 16x16 xc:none -fill "#e67700" -draw "rectangle 1,5 4,10 rectangle 6,5 9,10 rectangle 11,5 14,10" \
  "PNG32:childwin/tab_single.png"
convert -size 109x141 gradient:"#4dabf7-#1864ab" -fill white -font $font -pointsize 72 -gravity center \
  -annotate +0-8 Z -pointsize 14 -annotate +0+48 "ZENTREL" "PNG32:logo/about.png"

# The resource list: paths as the program names them.
{
  echo '<!DOCTYPE RCC><RCC version="1.0">'
  echo '<qresource prefix="/icons">'
  echo '  <file alias="icons/ZentrelIcons/index.theme">../resources/icons/ZentrelIcons/index.theme</file>'
  for f in ZentrelIcons/png/*.png ZentrelIcons/png2x/*.png; do
    echo "  <file alias=\"icons/$f\">../resources/icons/$f</file>"
  done
  echo '</qresource>'
  echo '<qresource prefix="/cursors/BMPS">'
  for f in cursors/*.png; do echo "  <file alias=\"$(basename "$f")\">../resources/icons/$f</file>"; done
  echo '</qresource>'
  echo '<qresource prefix="/ZentrelQT/ProgramIcons">'
  for f in program/*.png; do echo "  <file alias=\"$(basename "$f")\">../resources/icons/$f</file>"; done
  echo '</qresource>'
  echo '<qresource prefix="/taskTypes/BMPS/png">'
  for f in taskTypes/*.png; do echo "  <file alias=\"$(basename "$f")\">../resources/icons/$f</file>"; done
  echo '</qresource>'
  echo '<qresource prefix="/treeBranch/BMPS/png">'
  echo '  <file alias="upDown.png">../resources/icons/treeBranch/upDown.png</file>'
  echo '</qresource>'
  echo '<qresource prefix="/childwin/BMPS/png">'
  for f in childwin/*.png; do echo "  <file alias=\"$(basename "$f")\">../resources/icons/$f</file>"; done
  echo '</qresource>'
  echo '</RCC>'
} > "$root/widgets/zentrel.qrc"
{
  echo '<!DOCTYPE RCC><RCC version="1.0">'
  echo '<qresource prefix="/logos">'
  echo '  <file alias="about.png">../resources/icons/logo/about.png</file>'
  echo '</qresource>'
  echo '</RCC>'
} > "$root/widgets/logos.qrc"
