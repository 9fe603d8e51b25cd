#!/usr/bin/env bash
# Runs a command in a network namespace of its own where only loopback is up,
# so a test can reach the peers it starts on 127.0.0.1 and nothing else: a
# name the bundled rules spell out (update.quorin.example, time.quorin.example)
# is never sent to a resolver, and a slip in a test cannot reach the internet.
# Root makes the namespace directly; another user through a user namespace.
# Where neither is allowed the command runs as it is, and says so.
set -euo pipefail
inner='ip link set lo up && exec "$@"'
if unshare -n true 2>/dev/null; then
  exec unshare -n bash -c "$inner" bash "$@"
elif unshare -rn true 2>/dev/null; then
  exec unshare -rn bash -c "$inner" bash "$@"
fi
echo "offline.sh: no network namespace can be made here; the tests run with this machine's network" >&2
exec "$@"
