#!/bin/sh
# Instructions a message of the mail writer, under callgrind: a pstgen store is exported with
# `brackwater export -q --jobs 1` and bench/callgrind_writer_share.py splits the writer's own
# work from the reader calls it makes. Instruction counts do not depend on what else the
# machine runs, so that two builds compare on a shared machine.
#
#   bench/writer_instructions.sh <build folder> [messages] [store]   (default 10000, a pstgen store)
#   EXPORT_FORMAT="--format eml" bench/writer_instructions.sh build/release
#   PSTGEN_PLAIN=1 bench/writer_instructions.sh build/release   (an unencrypted pstgen store; by
#                  default it is written with compressible encryption, as Outlook writes most)
set -eu

build=${1:?usage: writer_instructions.sh <build folder> [messages] [store]}
messages=${2:-10000}
brackwater="$build/cli/brackwater"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

store=${3:-}
if [ -z "$store" ]; then
  store="$scratch/store.pst"
  crypt=--permute
  [ "${PSTGEN_PLAIN:-0}" = 0 ] || crypt=
  "$build/tools/pstgen" scale "$store" --messages "$messages" $crypt >/dev/null
fi
# shellcheck disable=SC2086
valgrind --tool=callgrind --callgrind-out-file="$scratch/profile" \
  "$brackwater" export -q --jobs 1 ${EXPORT_FORMAT:-} -o "$scratch/out" "$store" >/dev/null 2>&1
/usr/bin/python3 "$(dirname "$0")/callgrind_writer_share.py" "$scratch/profile" "$messages"
