#!/bin/sh
# Peak memory and time of `brackwater list` and `brackwater export` over stores whose folders nest
# ever deeper, one one-letter folder inside the other, as a damaged store may claim. Memory should
# grow with the number of folders, not with its square: KiB per level should stay level.
#
#   bench/deep_folders.sh <build folder> [depths...]      (default: 1000 5000 20000)
#   DEEP_BRACKWATER=/other/brackwater bench/deep_folders.sh build/release   (another build's host)
set -eu

build=${1:?usage: deep_folders.sh <build folder> [depths...]}
shift
[ $# -gt 0 ] || set -- 1000 5000 20000
pstgen="$build/tools/pstgen"
brackwater=${DEEP_BRACKWATER:-$build/cli/brackwater}
[ -x "$pstgen" ] && [ -x "$brackwater" ] || { echo "build pstgen and brackwater first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed" >&2; exit 1; }
scratch=${DEEP_DIR:-$(mktemp -d)}
trap 'rm -rf "$scratch"' EXIT INT TERM

# Wall seconds and peak KiB of one command, as "seconds kib"; a failure is said on standard error
# and still timed, so that a run that broke off does not pass for a lean one. Exit status 3
# (items lost) is what a tree cut at the path limit ends with.
measure() {
  status=0
  /usr/bin/time -o "$scratch/time" -f '%e %M' "$@" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || echo "deep_folders: $1 $2 failed (status $status) on $store" >&2
  tail -1 "$scratch/time"
}

printf '%8s %10s %12s %10s %12s %12s\n' depth "list s" "list KiB" "export s" "export KiB" "KiB/level"
for depth in "$@"; do
  store="$scratch/deep-$depth.pst"
  "$pstgen" scale "$store" --messages 1 --nesting "$depth" >/dev/null
  set -- $(measure "$brackwater" list "$store")
  listS=$1 listK=$2
  rm -rf "$scratch/out"
  set -- $(measure "$brackwater" export "$store" -o "$scratch/out" --log "$scratch/log.txt")
  exportS=$1 exportK=$2
  printf '%8s %10s %12s %10s %12s %12s\n' "$depth" "$listS" "$listK" "$exportS" "$exportK" \
    "$(awk -v k="$exportK" -v d="$depth" 'BEGIN { printf "%.2f", k / d }')"
  rm -f "$store"
done
