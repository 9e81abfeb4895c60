#!/usr/bin/env bash
# Writes the stores pstgen can make into a seed folder for the store reader's fuzz target: a
# PST, and OSTs with 512-byte pages, 4 KiB pages and 4 KiB pages with compressed blocks. A
# kind this pstgen cannot write yet is said so and left out; the others still seed the run.
#   tools/fuzz_seeds.sh PSTGEN SEED_FOLDER
set -uo pipefail

pstgen=$1
seeds=$2
mkdir -p "$seeds"
"$pstgen" sample "$seeds/sample.pst" >/dev/null || { echo "fuzz seeds: pstgen failed" >&2; exit 1; }
kinds=(
  "sample-cache.ost:--ost"
  "sample-4k.ost:--ost --page-size 4096"
  "sample-4k-compressed.ost:--ost --page-size 4096 --compress"
)
for kind in "${kinds[@]}"; do
  name=${kind%%:*}
  # shellcheck disable=SC2086
  "$pstgen" sample "$seeds/$name" ${kind#*:} >/dev/null 2>&1 ||
    { rm -f "$seeds/$name"; echo "fuzz seeds: this pstgen cannot write ${kind#*:}; $name left out" >&2; }
done
exit 0
