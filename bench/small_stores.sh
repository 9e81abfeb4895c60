#!/usr/bin/env bash
# Times a whole default export of each small sample store against readpst on the same store,
# process start and output files included, the way a user runs either once per store.
#
#   bench/small_stores.sh BRACKWATER [BEFORE_BRACKWATER] [STORE...]
#
# Every round runs, pinned to one core (TASKSET_CPU, default 7), our export, readpst
# (-q -r -D -j 0) and the floor (cp -r of our own export tree: the same files, directories and
# bytes written by one process start), alternated so that load on a shared machine falls on
# all of them alike; ROUNDS (default 15) rounds, medians printed. Given a second brackwater
# (an older build), it runs in the same rounds and its ratio is printed too. Stores default to
# the samples under TESSALY_TESTDATA_DIR (../shared/testdata beside the source tree).
set -euo pipefail

ours=${1:?usage: small_stores.sh BRACKWATER [BEFORE_BRACKWATER] [STORE...]}
before=${2:-}
shift $(( $# < 2 ? $# : 2 ))
rounds=${ROUNDS:-15}
cpu=${TASKSET_CPU:-7}
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
testdata="${TESSALY_TESTDATA_DIR:-$source_dir/../shared/testdata}"
command -v readpst >/dev/null || { echo "readpst (pst-utils) is not installed" >&2; exit 1; }
stores=("$@")
if [[ ${#stores[@]} -eq 0 ]]; then
  stores=("$testdata"/pst/*.pst "$testdata"/ost/*.ost)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

# Prints the wall milliseconds of one pinned run of the command; its output goes nowhere.
time_ms() {
  local start=$EPOCHREALTIME
  taskset -c "$cpu" "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-30s %9s %9s %9s %8s %8s' store "ours ms" "readpst" "floor" "ours/rp" "ours/fl"
[[ -n "$before" ]] && printf ' %9s %9s' "before ms" "bef/rp"
printf '\n'
ratios=()
for store in "${stores[@]}"; do
  [[ -f "$store" ]] || continue
  name=$(basename "$store")
  : >"$scratch/ours" && : >"$scratch/theirs" && : >"$scratch/floor" && : >"$scratch/before"
  # One export kept aside is what the floor copies.
  rm -rf "$scratch/kept" && "$ours" export -q "$store" -o "$scratch/kept" >/dev/null 2>&1 || true
  for ((round = 0; round < rounds; round++)); do
    rm -rf "$scratch/out" && time_ms "$ours" export -q "$store" -o "$scratch/out" >>"$scratch/ours"
    rm -rf "$scratch/out" && mkdir "$scratch/out"
    time_ms readpst -q -r -D -j 0 -o "$scratch/out" "$store" >>"$scratch/theirs"
    rm -rf "$scratch/out" && time_ms cp -r "$scratch/kept" "$scratch/out" >>"$scratch/floor"
    if [[ -n "$before" ]]; then
      rm -rf "$scratch/out" && time_ms "$before" export -q "$store" -o "$scratch/out" >>"$scratch/before"
    fi
  done
  o=$(median <"$scratch/ours"); t=$(median <"$scratch/theirs"); f=$(median <"$scratch/floor")
  ratio=$(awk -v a="$o" -v b="$t" 'BEGIN { printf "%.2f", a / b }')
  ratios+=("$ratio")
  printf '%-30s %9s %9s %9s %8s %8s' "$name" "$o" "$t" "$f" "$ratio" \
    "$(awk -v a="$o" -v b="$f" 'BEGIN { printf "%.2f", a / b }')"
  if [[ -n "$before" ]]; then
    b=$(median <"$scratch/before")
    printf ' %9s %9s' "$b" "$(awk -v a="$b" -v c="$t" 'BEGIN { printf "%.2f", a / c }')"
  fi
  printf '\n'
done
printf 'median ours/readpst: %s (worst %s)\n' "$(printf '%s\n' "${ratios[@]}" | median)" \
  "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)"
