#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix.
# CTest uses this as the cross-compiling emulator; tools and tests call it too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${SX_WINEPREFIX:=${WINEPREFIX:-$here/../build/wineprefix}}"
export WINEPREFIX="$SX_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Serialise the first start when CTest runs tests in parallel.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  flock -u 9
fi
exec wine "$@"
