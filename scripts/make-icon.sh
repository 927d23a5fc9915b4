#!/usr/bin/env bash
# Redraws the program's icon (resources/images/icon-<size>.png) with ImageMagick, in the logo's
# colours: a survey grid on a rounded square, a receiver's three electrodes and a current dipole
# with one of its current lines.
set -euo pipefail
cd "$(dirname "$0")/.."
grid=""
for v in 56 100 144 188; do grid="$grid line $v,40 $v,216 line 40,$v 216,$v"; done
# The current line: the upper half of an ellipse from one current electrode to the other.
# Drawn as short lines: ImageMagick closes an open path or polyline that it strokes.
arc=$(awk 'BEGIN { for (i = 0; i < 32; i++) { a = 3.14159265 * i / 32; b = 3.14159265 * (i + 1) / 32;
  printf " line %.1f,%.1f %.1f,%.1f", 122 - 66 * cos(a), 188 - 48 * sin(a), 122 - 66 * cos(b), 188 - 48 * sin(b) } }')
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 256x256 gradient:'#1d3b5a-#3f7a8c' \
  -stroke '#9fc6d0' -strokewidth 5 -fill none -draw "$grid" \
  -stroke '#ffffff' -strokewidth 8 -fill none -draw "stroke-linecap round $arc" \
  -stroke none -fill '#f2c14e' -draw "circle 100,56 100,72 circle 100,100 100,116 circle 144,100 144,116" \
  -fill '#e8594f' -draw "circle 56,188 56,206 circle 188,188 188,206" \
  \( -size 256x256 xc:none -fill white -draw "roundrectangle 6,6 249,249 44,44" \) \
  -compose DstIn -composite -strip PNG32:"$big"
for size in 16 24 32 48 64 128 256; do
  convert "$big" -filter Lanczos -resize "${size}x${size}" -strip PNG32:resources/images/icon-$size.png
done
