#!/usr/bin/env bash
# The main job: build the command line and the bundled data, then run Solvix
# over the bundled sample rules: a verify run of every rule file, a find, and
# a report scan of the sample report that lists its troubles.
# Arguments, if any, are passed to the find as its search text (default "vaultline").
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target solvix-cli sx_data >/dev/null

cli=build/release/bin/solvix-cli
data=build/release/bin/Data

echo "== verify: bad lines in the rule files of $data"
status=0
"$cli" verify --data "$data" || status=$?
[ "$status" -le 1 ] || exit "$status"

echo "== find: troubles whose id or description contains \"${1:-vaultline}\""
"$cli" find "${1:-vaultline}" --data "$data"

echo "== report scan: troubles of the sample report data/sample/sample.qrp"
status=0
"$cli" scan --report data/sample/sample.qrp --data "$data" || status=$?
[ "$status" -le 1 ] || exit "$status"
