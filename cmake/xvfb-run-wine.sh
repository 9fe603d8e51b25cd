#!/usr/bin/env bash
# Runs a Windows program of the build under Wine on a private X display:
# starts Xvfb on a free display (xvfb-run -a), runs the program through
# wine-run.sh, and stops Xvfb when it ends. GUI tests use it as their
# launcher; tools use it to start Solvix.exe without a screen.
#
# The GUI runs in a Wine prefix of its own (the test prefix with "-gui"
# appended), prepared once: a virtual desktop (so that Wine draws the window
# frames and captions itself, with no window manager on the display) and font
# replacements that give the Korean and dialog fonts a face with Hangul.
#
# Screenshots: while the program runs, a file <name>.request appearing in
# $SX_SCREENSHOT_DIR makes this script save the whole display as <name>.png
# there (xwd | convert) and then write <name>.done.
#
# To show a program that waits for a user (Solvix.exe itself), set
# SX_RUN_FOR=<seconds>: the program runs that long, the display is saved as
# $SX_SHOT_NAME.png (default "screen"), and the program is ended. A
# SOLVARA_OPEN_QRP given as a Linux path is handed over as its Z: path.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != "--on-display" ]; then
  base_prefix="${SX_WINEPREFIX:-${WINEPREFIX:-$here/../build/wineprefix}}"
  export SX_WINEPREFIX="${SX_GUI_WINEPREFIX:-$base_prefix-gui}"
fi
export WINEPREFIX="$SX_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export SX_SCREENSHOT_DIR="${SX_SCREENSHOT_DIR:-$PWD/screenshots}"
mkdir -p "$SX_SCREENSHOT_DIR"

if [[ "${SOLVARA_OPEN_QRP:-}" == /* ]]; then
  export SOLVARA_OPEN_QRP="Z:${SOLVARA_OPEN_QRP//\//\\}"
fi

cjk_font="Noto Sans CJK KR"
if ! fc-list 2>/dev/null | grep "$cjk_font" >/dev/null; then
  echo "xvfb-run-wine: the font '$cjk_font' is missing (apt-get install fonts-noto-cjk); Korean text will not render" >&2
fi

prepare_prefix() {
  local marker="$WINEPREFIX/.solvix-gui-ready-2"
  [ -f "$marker" ] && return 0
  mkdir -p "$WINEPREFIX"
  exec 8>"$WINEPREFIX.prepare.lock"
  flock 8
  if [ ! -f "$marker" ]; then
    # The settings are written when the server ends (wineserver -w below):
    # it need not stay for programs to come.
    local -x SX_WINESERVER_LINGER=0
    "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
    "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
    # Captions (Tahoma) reach Hangul through Wine's own font links; the
    # dialog fonts are replaced outright.
    for face in Gulim GulimChe Dotum DotumChe Batang "Malgun Gothic" "MS Shell Dlg" "MS Shell Dlg 2" \
                "MS Sans Serif"; do
      "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "$cjk_font" /f >/dev/null
    done
    # The caption buttons are drawn with Marlett, which some Wine packages
    # keep where the prefix does not look.
    local marlett
    for marlett in /usr/share/wine/fonts/marlett.ttf /usr/local/share/wine/fonts/marlett.ttf; do
      if [ -f "$marlett" ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
        break
      fi
    done
    wineserver -w
    touch "$marker"
  fi
  flock -u 8
}

save_screen() {
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "$SX_SCREENSHOT_DIR/$1.png" || true
}

screenshot_watcher() {
  local dir="$SX_SCREENSHOT_DIR"
  while true; do
    for request in "$dir"/*.request; do
      [ -e "$request" ] || continue
      local name
      name=$(basename "$request" .request)
      save_screen "$name"
      rm -f "$request"
      touch "$dir/$name.done"
    done
    sleep 0.2
  done
}

run_on_display() {
  prepare_prefix
  screenshot_watcher &
  local watcher=$!
  local status=0
  if [ -n "${SX_RUN_FOR:-}" ]; then
    "$here/wine-run.sh" "$@" &
    local program=$!
    sleep "$SX_RUN_FOR"
    save_screen "${SX_SHOT_NAME:-screen}"
    echo "xvfb-run-wine: display saved as $SX_SCREENSHOT_DIR/${SX_SHOT_NAME:-screen}.png" >&2
    wineserver -k 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  else
    "$here/wine-run.sh" "$@" || status=$?
  fi
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  # The desktop and its programs belong to this display; they end with it.
  wineserver -k 2>/dev/null || true
  return $status
}

if [ "${1:-}" = "--on-display" ]; then
  shift
  run_on_display "$@"
  exit $?
fi

exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --on-display "$@"
