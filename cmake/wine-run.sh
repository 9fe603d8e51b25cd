#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own prefix.
# CTest uses this as the cross-compiling emulator; tools and tests call it too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${SX_WINEPREFIX:=${WINEPREFIX:-$here/../build/wineprefix}}"
export WINEPREFIX="$SX_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# DLLs (names with commas) that Wine is to look for the way Windows does,
# before its built-in copies: a test's setting without the ";" that CTest's
# lists would split.
if [ -n "${SX_WINE_NATIVE_FIRST:-}" ]; then
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$SX_WINE_NATIVE_FIRST=n,b"
fi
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
# One server for the prefix while programs come and go, started with no
# output of its own, as are the prefix's services (a first program started
# with none). Otherwise the first program of a server starts the services,
# they keep its output open until the server ends, a few seconds after the
# last program, and CTest waits for that output to end: every test would
# take those seconds more. The server stays SX_WINESERVER_LINGER seconds
# after the last program; where one is up, nothing is started.
exec 9>"$WINEPREFIX.lock"
flock 9
if wineserver -p"${SX_WINESERVER_LINGER:-30}" </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec wine "$@"
