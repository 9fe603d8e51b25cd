#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing Solvix.
# Idempotent: installs nothing when everything is there. Needs root for apt-get.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libssl-dev openssl libxxhash-dev nlohmann-json3-dev libcli11-dev
  mingw-w64 wine wine64 xvfb x11-apps imagemagick xauth osslsigncode
  fonts-noto-cjk chromium
  python3 chrony iproute2 faketime
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  # No package may start its service while installing: chrony is here only for
  # the NTP server the tests start with a configuration of their own, and the
  # package's own daemon would set this machine's clock.
  policy=/usr/sbin/policy-rc.d
  own_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  status=0
  "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null || status=$?
  [ "$own_policy" -eq 1 ] && "${sudo_cmd[@]}" rm -f "$policy"
  [ "$status" -eq 0 ] || exit "$status"
fi
