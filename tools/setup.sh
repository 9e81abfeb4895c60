#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the benchmarks need and is
# not there yet. Runs as root or through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libicu-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgmime-3.0-dev libical-dev libpff-dev pff-tools pst-utils python3-vobject
  python3-icalendar python3-recurring-ical-events
  clang libclang-rt-14-dev
)
# Node and npm for the readers of tools/readers; a Node that came with its own npm stays.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm readers, at the versions of the lock file; again only once the lock file changed.
readers="$(dirname "$0")/readers"
installed="$readers/node_modules/.package-lock.json"
if [ ! -f "$installed" ] || [ "$readers/package-lock.json" -nt "$installed" ]; then
  npm ci --prefix "$readers" --no-audit --no-fund --loglevel=error
fi
