#!/usr/bin/env bash
# Redraws the about box's 135 x 150 logo (resources/images/logo.png) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
grid=""
for x in 22 45 68 91 114; do grid="$grid line $x,20 $x,100"; done
for y in 20 40 60 80 100; do grid="$grid line 22,$y 114,$y"; done
convert -size 135x150 gradient:'#1d3b5a-#3f7a8c' \
  -stroke '#9fc6d0' -strokewidth 1 -draw "$grid" \
  -stroke none -fill '#f2c14e' -draw "circle 45,40 45,45 circle 68,40 68,45 circle 68,60 68,65" \
  -fill '#e8594f' -draw "circle 22,80 22,85 circle 114,80 114,85" \
  -stroke '#ffffff' -strokewidth 2 -fill none -draw "arc 22,50 114,110 200,340" \
  -stroke none -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 22 -gravity south -annotate +0+18 "KELVE" \
  -font DejaVu-Sans -pointsize 11 -annotate +0+6 "RAVAZERU" \
  -strip PNG32:resources/images/logo.png
