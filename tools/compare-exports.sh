#!/usr/bin/env bash
# Exports every sample store, and pstgen's sample mailbox, with the brackwater of two builds in
# the main layouts and compares the whole trees: files, names, bytes, the log, the report and
# what brackwater printed and returned. A change that should alter no output proves it here.
#
#   tools/compare-exports.sh BUILD_A BUILD_B [WORK_DIR]
#
# BUILD_A and BUILD_B are build folders holding cli/brackwater (BUILD_A also tools/pstgen). The
# samples come from TESSALY_TESTDATA_DIR (default ../shared/testdata beside the source tree).
#
# What differs from run to run by design is the clock: the run identifier of the calendar
# references (in their subjects, notes and file names), the MIME boundaries and every DTSTAMP
# are taken from it, and the Date of a reference mail is the run's. Both builds therefore run
# under faketime with one frozen clock (two runs of one build are then identical); nothing
# else is normalised. Exits 1 when the trees differ.
#
# COMPARE_OPTIONS adds options to every export of BUILD_B, COMPARE_OPTIONS_A to those of
# BUILD_A: COMPARE_OPTIONS="--jobs 8" compares a run of one store on eight threads with the
# other build's, COMPARE_OPTIONS="--jobs 1" one on a single thread.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD_A BUILD_B [WORK_DIR]" >&2
  exit 2
fi
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_a="$(cd "$1" && pwd)"
build_b="$(cd "$2" && pwd)"
work="${3:-$(mktemp -d /tmp/tessaly-compare-XXXXXX)}"
testdata="${TESSALY_TESTDATA_DIR:-$source_dir/../shared/testdata}"
clock="2024-03-05 12:34:56"

command -v faketime >/dev/null || { echo "faketime is missing (apt-get install faketime)" >&2; exit 2; }
for build in "$build_a" "$build_b"; do
  [[ -x "$build/cli/brackwater" ]] || { echo "no $build/cli/brackwater" >&2; exit 2; }
done
[[ -x "$build_a/tools/pstgen" ]] || { echo "no $build_a/tools/pstgen" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work/stores"
"$build_a/tools/pstgen" sample "$work/stores/pstgen-sample.pst" >/dev/null
stores=("$work/stores/pstgen-sample.pst")
for store in "$testdata"/pst/*.pst "$testdata"/ost/*.ost; do
  [[ -f "$store" ]] && stores+=("$store")
done

# name and options of each layout
layouts=(
  "mbox|"
  "eml|--format eml"
  "flat|--flat"
  "entourage|--entourage"
  "merged|--merge-contacts --merge-events"
  "eml-merged|--format eml --merge-contacts --merge-events"
  "split-read|--split-read --format eml"
  "mbox-split-read|--split-read"
  "utf16-vcards|--utf16-vcards --merge-contacts"
  "rerun-mbox|--merge-contacts --merge-events"
  "rerun-eml|--format eml"
  "rerun-entourage|--entourage"
)

# Every run writes into the same path, so that the absolute paths in logs and reports agree;
# the tree is moved aside afterwards.
export_all() {
  local side="$1" build="$2" extra="$3"
  local out="$work/out"
  for store in "${stores[@]}"; do
    local name
    name="$(basename "$store")"
    for layout in "${layouts[@]}"; do
      local label="${layout%%|*}" options="${layout#*|}"
      rm -rf "$out"
      mkdir -p "$out"
      local runs=1 run
      # A rerun exports into the tree the first run left.
      [[ "$label" == rerun-* ]] && runs=2
      for ((run = 1; run <= runs; run++)); do
        local code=0
        # shellcheck disable=SC2086
        faketime -f "$clock" "$build/cli/brackwater" export "$store" -o "$out/tree" $options $extra \
          --log "$out/conversion-$run.log" --report "$out/conversion-$run.report" \
          </dev/null >"$out/stdout-$run.txt" 2>"$out/stderr-$run.txt" || code=$?
        echo "$code" >"$out/exit-code-$run.txt"
      done
      mkdir -p "$work/$side/$name"
      mv "$out" "$work/$side/$name/$label"
    done
  done
}

export_all a "$build_a" "${COMPARE_OPTIONS_A:-}"
export_all b "$build_b" "${COMPARE_OPTIONS:-}"

trees=$(( ${#stores[@]} * ${#layouts[@]} ))
files=$(find "$work/a" -type f | wc -l)
if diff -r "$work/a" "$work/b" >"$work/differences.txt"; then
  echo "identical: $trees export trees${COMPARE_OPTIONS:+ (B with $COMPARE_OPTIONS)} ($files files) of ${#stores[@]} stores in ${#layouts[@]} layouts"
  echo "trees kept in $work"
  exit 0
fi
echo "DIFFERENT: see $work/differences.txt" >&2
head -40 "$work/differences.txt" >&2
exit 1
