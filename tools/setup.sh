#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the benchmarks need and is
# not there yet. Runs as root or through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libicu-dev libcli11-dev zlib1g-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgmime-3.0-dev libical-dev libpff-dev pff-tools python3-pypff pst-utils python3 python3-vobject
  python3-icalendar python3-recurring-ical-events
  clang libclang-rt-14-dev
  parallel time
  # tools/compare-exports.sh runs two builds on one frozen clock
  faketime
)
# Node.js runs ical.js, a reader the tests check cards and calendars with; a machine that has
# node and npm from elsewhere keeps them.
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

# The npm readers, at the versions of tools/readers/package-lock.json, into
# tools/readers/node_modules; installed again only when the lock file changed.
readers="$(dirname "$0")/readers"
if ! cmp -s "$readers/package-lock.json" "$readers/node_modules/.installed-lock.json" 2>/dev/null; then
  echo "Installing the npm readers of $readers" >&2
  (cd "$readers" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$readers/package-lock.json" "$readers/node_modules/.installed-lock.json"
fi
