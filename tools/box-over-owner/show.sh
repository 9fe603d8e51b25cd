#!/usr/bin/env bash
# Builds box_over_owner.exe with MinGW and runs it twice on the display the
# GUI tests use (cmake/xvfb-run-wine.sh), saving box-inside.png and
# box-outside.png in the folder given (default: the current one).
#
# Seen on Wine 8.0 with Xvfb and Wine's virtual desktop: the box that sticks
# out of its window is drawn; the box that lies wholly over its window is a
# black rectangle, as are Solvix's end-of-run message, find dialog and About
# box over its main window. The display is at fault, not the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath "${1:-.}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++ -O1 -municode -mwindows -static "$here/box_over_owner.cpp" -o "$work/box_over_owner.exe"
for placement in inside outside; do
  SX_RUN_FOR=6 SX_SHOT_NAME="box-$placement" SX_SCREENSHOT_DIR="$out" \
    "$here/../../cmake/xvfb-run-wine.sh" "$work/box_over_owner.exe" "$placement"
done
