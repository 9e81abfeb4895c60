#!/bin/sh
# Heap allocations and write(2) calls a message of `brackwater export -q`, in MBOX and EML:
# two pstgen stores of different sizes are exported with bench/malloc_count.cpp preloaded, and
# the difference between the runs, divided by the difference in messages, leaves out what a
# run spends once (opening the store, the index, the folders).
#
#   bench/export_allocations.sh <build folder> [small count] [large count]   (default 2000 12000)
#   EXPORT_FORMAT="--format eml" bench/export_allocations.sh build/release
#   PSTGEN_OPTIONS="--attachment-kb 4" bench/export_allocations.sh build/release   (one attachment a message)
#   PSTGEN_PLAIN=1 bench/export_allocations.sh build/release   (unencrypted stores; by default they
#                  are written with compressible encryption, as Outlook writes nearly every store)
#   MALLOC_COUNT_LIB=build/release/bench/libmalloc_count.so bench/export_allocations.sh OTHER_BUILD
set -eu

build=${1:?usage: export_allocations.sh <build folder> [small count] [large count]}
small=${2:-2000}
large=${3:-12000}
pstgen="$build/tools/pstgen"
brackwater="$build/cli/brackwater"
counter=${MALLOC_COUNT_LIB:-$build/bench/libmalloc_count.so}
[ -x "$pstgen" ] && [ -x "$brackwater" ] && [ -f "$counter" ] || {
  echo "build pstgen, brackwater and the bench folder first" >&2
  exit 1
}
crypt=--permute
[ "${PSTGEN_PLAIN:-0}" = 0 ] || crypt=
scratch=${EXPORTALLOC_DIR:-$(mktemp -d)}
trap 'rm -rf "$scratch"' EXIT INT TERM

# "allocations bytes writes" of one export of a store of $1 messages.
counts() {
  store="$scratch/store-$1.pst"
  # shellcheck disable=SC2086
  "$pstgen" scale "$store" --messages "$1" $crypt ${PSTGEN_OPTIONS:-} >/dev/null
  rm -rf "$scratch/out" "$scratch/count"
  # shellcheck disable=SC2086
  MALLOC_COUNT_OUT="$scratch/count" LD_PRELOAD="$counter" \
    "$brackwater" export -q ${EXPORT_FORMAT:-} -o "$scratch/out" "$store" >/dev/null 2>&1
  writes=0
  if command -v strace >/dev/null; then
    rm -rf "$scratch/out"
    # shellcheck disable=SC2086
    strace -f -c -e trace=write,writev,pwrite64 -o "$scratch/strace" \
      "$brackwater" export -q ${EXPORT_FORMAT:-} -o "$scratch/out" "$store" >/dev/null 2>&1
    writes=$(awk '$NF ~ /^(write|writev|pwrite64)$/ { n += $4 } END { print n + 0 }' \
      "$scratch/strace")
  fi
  rm -f "$store"
  echo "$(awk '{ a += $2; b += $4 } END { print a, b }' "$scratch/count") $writes"
}

set -- $(counts "$small") $(counts "$large")
awk -v s="$small" -v l="$large" -v a1="$1" -v b1="$2" -v w1="$3" -v a2="$4" -v b2="$5" -v w2="$6" 'BEGIN {
  n = l - s
  printf "%12s %12s %14s %14s %12s\n", "messages", "allocations", "allocs/msg", "bytes/msg", "writes/msg"
  printf "%12d %12d %14s %14s %12s\n", s, a1, "", "", ""
  printf "%12d %12d %14.1f %14.0f %12.2f\n", l, a2, (a2 - a1) / n, (b2 - b1) / n, (w2 - w1) / n
}'
