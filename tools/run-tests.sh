#!/usr/bin/env bash
# Builds every target and runs every test:
#   native  - Linux, Debug, AddressSanitizer + UndefinedBehaviorSanitizer (plus fuzz corpus replays)
#   win64   - MinGW-w64 x86_64, tests run under Wine in a private prefix made by this run
#   win32   - MinGW-w64 i686, the release build: compiled, never run (no 32-bit execution here)
#   release - Linux, optimised: the command line and the benchmarks, compiled
# The tests run offline (tools/offline.sh): only loopback, where their own peers listen.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

jobs=$(nproc)
export SX_WINEPREFIX="$PWD/build/wineprefix-test"
rm -rf "$SX_WINEPREFIX" "$SX_WINEPREFIX.lock"

echo "== native (ASan+UBSan)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
tools/offline.sh ctest --preset native -j "$jobs"

echo "== release"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

echo "== win64 (Wine)"
cmake --preset win64 -DSX_HOST_TOOLS_DIR="$PWD/build/release" >/dev/null
cmake --build --preset win64 -j "$jobs"
# A test that fails is run once more before the run fails: the first program
# that a GUI test started in a new Wine prefix was once refused (CreateProcess
# failed; the cause is not known, the test now names its error). A test that
# fails twice fails the run.
tools/offline.sh ctest --preset win64 --repeat until-pass:2

echo "== win32 (compile only)"
cmake --preset win32 -DSX_HOST_TOOLS_DIR="$PWD/build/release" >/dev/null
cmake --build --preset win32 -j "$jobs"

echo "all targets built; native and win64 tests passed"
