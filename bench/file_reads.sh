#!/bin/sh
# How many times an export reads its input: the bytes read (/proc/PID/io rchar) and the read
# calls (syscr) of `brackwater export`, of `readpst -r -D` and of the floor (`cat` of the store),
# each over the store's size. A reader whose page lookups evict the data it reads shows a
# multiple well above 1.
#
#   bench/file_reads.sh <build folder> <store>...          (one line per store and program)
#   bench/file_reads.sh <build folder>        (a pstgen store of FILEREADS_MESSAGES, default 10000,
#                                              written with compressible encryption as Outlook
#                                              writes nearly every store; PSTGEN_PLAIN=1: without)
#   FILEREADS_JOBS=8 bench/file_reads.sh build/release big.pst
#   FILEREADS_READPST=0 bench/file_reads.sh build/release big.pst  (leaves readpst out)
#   FILEREADS_BASE=/path/to/other/build bench/file_reads.sh build/release s.pst
#                                     (one more line: that build's brackwater on the same store)
set -eu

build=${1:?usage: file_reads.sh <build folder> [store...]}
shift
jobs=${FILEREADS_JOBS:-1}
withReadpst=${FILEREADS_READPST:-1}
base=${FILEREADS_BASE:-}
brackwater="$build/cli/brackwater"
[ -x "$brackwater" ] || { echo "build brackwater first" >&2; exit 1; }
[ "$withReadpst" = 0 ] || command -v readpst >/dev/null || { echo "readpst (pst-utils) is not installed" >&2; exit 1; }
python=/usr/bin/python3
[ -x "$python" ] || { echo "$python is needed to read a finished process's counters" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

if [ $# -eq 0 ]; then
  [ -x "$build/tools/pstgen" ] || { echo "build pstgen first, or name a store" >&2; exit 1; }
  crypt=--permute
  [ "${PSTGEN_PLAIN:-0}" = 0 ] || crypt=
  "$build/tools/pstgen" scale "$scratch/store.pst" --messages "${FILEREADS_MESSAGES:-10000}" $crypt >/dev/null
  set -- "$scratch/store.pst"
fi

# "rchar syscr" of a command, read from /proc once it has exited but before it is reaped: the
# counters of a process are gone once its parent has waited for it.
counters() {
  "$python" - "$@" <<'EOF'
import os, subprocess, sys
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
fields = dict(line.split(": ") for line in open(f"/proc/{child.pid}/io").read().splitlines())
status = child.wait()
if status != 0:
    print(f"file_reads: {sys.argv[1]} failed (status {status})", file=sys.stderr)
print(int(fields["rchar"]), int(fields["syscr"]))
EOF
}

line() {
  awk -v w="$1" -v r="$2" -v c="$3" -v s="$4" \
    'BEGIN { printf "%-12s %12.1f %10d %10.2f\n", w, r / 1048576, c, r / s }'
}

printf '%-12s %12s %10s %10s\n' program "read MiB" "reads" "x file"
for store in "$@"; do
  size=$(stat -c %s "$store")
  echo "$store ($(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }') MiB)"
  rm -rf "$scratch/ours"
  line ours $(counters "$brackwater" export -q --jobs "$jobs" -o "$scratch/ours" "$store") "$size"
  if [ -n "$base" ]; then
    rm -rf "$scratch/ours"
    line base $(counters "$base/cli/brackwater" export -q --jobs "$jobs" -o "$scratch/ours" "$store") "$size"
  fi
  rm -rf "$scratch/ours"
  if [ "$withReadpst" != 0 ]; then
    rm -rf "$scratch/theirs" && mkdir "$scratch/theirs"
    line readpst $(counters readpst -q -r -D -j 0 -o "$scratch/theirs" "$store") "$size"
    rm -rf "$scratch/theirs"
  fi
  line floor $(counters cat "$store") "$size"
done
