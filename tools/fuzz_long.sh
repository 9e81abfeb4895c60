#!/usr/bin/env bash
# The long fuzz run: every target for ten minutes (or the seconds given), then each target's
# figures from its last libFuzzer status line: runs, coverage, corpus and speed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash tools/fuzz.sh "$seconds"
printf '%-36s %10s %8s %8s %8s %10s\n' target runs cov ft corpus exec/s
for log in build/fuzz/*_fuzz.log; do
  target=$(basename "$log" .log)
  line=$(grep -E '^#[0-9]+' "$log" | tail -1)
  field() { sed -n "s|.*$1: *\([^ ]*\).*|\1|p" <<<"$line"; }
  printf '%-36s %10s %8s %8s %8s %10s\n' "$target" "$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$line")" \
    "$(field cov)" "$(field ft)" "$(field corp)" "$(field exec/s)"
done
