#!/bin/sh
# Draws the seven 16 x 16 icons that KML documents written without an icon base refer to
# (resources/kml). Needs ImageMagick; the PNG files are kept in the repository.
set -eu
out="$(dirname "$0")/../resources/kml"
mkdir -p "$out"
draw() {
    name=$1
    shift
    convert -size 16x16 xc:none "$@" -define png:exclude-chunks=date,time -strip "PNG32:$out/$name"
}
# Report point: a yellow dot.
draw report.png -fill '#ffff40' -stroke '#404000' -draw 'circle 7.5,7.5 7.5,3'
# Report point inside the target: a teal dot in a white ring.
draw target.png -fill '#00a0a0' -stroke white -strokewidth 2 -draw 'circle 7.5,7.5 7.5,2'
# Receiver electrode: a cyan triangle.
draw kr.png -fill '#40ffff' -stroke '#004040' -draw 'polygon 7.5,2 13.5,13 1.5,13'
# Current electrode of a pole: an orange ring with a dark centre.
draw caonly.png -fill '#ff7300' -stroke '#402000' -draw 'circle 7.5,7.5 7.5,2' -fill '#402000' -draw 'circle 7.5,7.5 7.5,5.5'
# Current electrode of a dipole: an orange square.
draw cacb.png -fill '#ff7300' -stroke '#402000' -draw 'rectangle 3,3 12,12'
# Grid labels: a white tick across or along the line.
draw horizontal.png -fill white -stroke '#404040' -draw 'rectangle 1,6 14,9'
draw vertical.png -fill white -stroke '#404040' -draw 'rectangle 6,1 9,14'
