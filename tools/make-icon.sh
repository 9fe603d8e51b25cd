#!/usr/bin/env bash
# Draws the program icon, app/res/solvix.ico: a white magnifier on a blue
# rounded square, drawn afresh at every size Windows asks for (16 and 24 for
# lists and captions, 32 and 48 for the desktop and Explorer's icon views,
# 256 for Explorer's large views), so that none is a blurred scaling of
# another. Needs ImageMagick (tools/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pictures=()
for size in 16 24 32 48 256; do
  s=$size
  # Proportions of the picture; coordinates in pixels of this size.
  corner=$(awk "BEGIN { print $s * 0.19 }")
  cx=$(awk "BEGIN { print $s * 0.42 }")
  edge=$(awk "BEGIN { print $s * 0.64 }")
  lens=$(awk "BEGIN { print $s * 0.10 }")
  from=$(awk "BEGIN { print $s * 0.585 }")
  to=$(awk "BEGIN { print $s * 0.79 }")
  handle=$(awk "BEGIN { print $s * 0.13 }")
  last=$((s - 1))
  convert -size "${s}x${s}" xc:none \
    -fill 'rgb(31,95,168)' -draw "roundrectangle 0,0 $last,$last $corner,$corner" \
    -fill none -stroke white -strokewidth "$lens" -draw "circle $cx,$cx $edge,$cx" \
    -stroke white -strokewidth "$handle" -draw "stroke-linecap round line $from,$from $to,$to" \
    "PNG32:$work/$size.png"
  pictures+=("$work/$size.png")
done
convert "${pictures[@]}" app/res/solvix.ico
identify app/res/solvix.ico
