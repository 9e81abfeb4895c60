#!/bin/sh
# Writes stores of growing size with pstgen and times, in the same run, `brackwater export`,
# `readpst -r -D` and a plain `cat` of the input into a file of the output's size, with the
# peak memory of each. Our time should grow linearly with the messages and the bytes: the last
# two columns, microseconds per message and input MiB per second, should stay level.
#
#   bench/pst_scale.sh <build folder> [message counts...]      (default: 10000 100000)
#   PSTSCALE_ATTACH_KB=1024 bench/pst_scale.sh build/release 5000   (a store of several GiB)
#   PSTSCALE_FORMAT="--ost --page-size 4096 --compress" bench/pst_scale.sh build/release 100000
#                                                      (a cache file as Outlook 2013 and later write)
#   PSTSCALE_THREADS="1 2 4 8" PSTSCALE_FOLDER_SIZE=125000 bench/pst_scale.sh build/release 1000000
#                    (then, for each store, one run of brackwater --jobs T for each T, with its
#                     time, its multiple of the floor and its speed-up over one thread)
#   PSTSCALE_READPST=0 bench/pst_scale.sh build/release 1000000
#                  (leaves readpst out: beyond 100k messages it takes many minutes; its columns read 0)
#   PSTSCALE_WALK=1 bench/pst_scale.sh build/release 1000000
#                  (two more columns: the reader alone walking the store, seconds and peak KiB)
#   PSTGEN_PLAIN=1 bench/pst_scale.sh build/release    (unencrypted stores; by default they are
#                  written with compressible encryption, as Outlook writes nearly every store)
#
# The first table's "ours" is one thread (--jobs 1) unless PSTSCALE_JOBS says otherwise.
set -eu

build=${1:?usage: pst_scale.sh <build folder> [message counts...]}
shift
[ $# -gt 0 ] || set -- 10000 100000
attachKiB=${PSTSCALE_ATTACH_KB:-0}
walk=${PSTSCALE_WALK:-0}
withReadpst=${PSTSCALE_READPST:-1}
walker="$build/bench/tessaly_pst_reader_bench"
format=${PSTSCALE_FORMAT:-}
jobs=${PSTSCALE_JOBS:-1}
threads=${PSTSCALE_THREADS:-}
folderSize=${PSTSCALE_FOLDER_SIZE:-10000}
crypt=--permute
[ "${PSTGEN_PLAIN:-0}" = 0 ] || crypt=
case " $format " in *" --ost "*) suffix=ost ;; *) suffix=pst ;; esac
pstgen="$build/tools/pstgen"
brackwater="$build/cli/brackwater"
[ -x "$pstgen" ] && [ -x "$brackwater" ] || { echo "build pstgen and brackwater first" >&2; exit 1; }
[ "$withReadpst" = 0 ] || command -v readpst >/dev/null || { echo "readpst (pst-utils) is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed" >&2; exit 1; }
[ "$walk" = 0 ] || [ -x "$walker" ] || { echo "PSTSCALE_WALK needs $walker (TESSALY_BUILD_BENCHMARKS)" >&2; exit 1; }
scratch=${PSTSCALE_DIR:-$(mktemp -d)}
trap 'rm -rf "$scratch"' EXIT INT TERM

# Wall seconds and peak KiB of one command, as "seconds kib". A command that fails is still
# timed, but said so on standard error, so that a broken run does not pass for a fast one.
measure() {
  status=0
  /usr/bin/time -o "$scratch/time" -f '%e %M' "$@" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || echo "pst_scale: $1 failed (status $status) on $store" >&2
  tail -1 "$scratch/time"
}

printf '%10s %10s %10s %10s %10s %10s %10s %10s %10s %10s %10s %10s' messages "pst MiB" "out MiB" "ours s" "ours KiB" \
  "readpst s" "readpst KiB" "cat s" "/readpst" "/cat" "us/msg" "MiB/s"
[ "$walk" = 0 ] || printf ' %10s %10s' "walk s" "walk KiB"
echo
for n in "$@"; do
  store="$scratch/scale-$n.$suffix"
  # $format is a list of options, split on purpose.
  # shellcheck disable=SC2086
  "$pstgen" scale "$store" --messages "$n" --attachment-kb "$attachKiB" --folder-size "$folderSize" $crypt $format >/dev/null
  rm -rf "$scratch/ours" "$scratch/theirs" && mkdir "$scratch/theirs"
  set -- $(measure "$brackwater" export -q --jobs "$jobs" -o "$scratch/ours" "$store")
  ours=$1 oursKiB=$2
  theirs=0 theirsKiB=0
  if [ "$withReadpst" != 0 ]; then
    set -- $(measure readpst -q -r -D -o "$scratch/theirs" "$store")
    theirs=$1 theirsKiB=$2
  fi
  outBytes=$(du -sb "$scratch/ours" | cut -f1)
  inBytes=$(stat -c %s "$store")
  # The floor: reading the input and writing as many bytes as our output holds.
  start=$(date +%s%N)
  cat "$store" >/dev/null
  head -c "$outBytes" /dev/zero >"$scratch/cat.out"
  end=$(date +%s%N)
  rm -f "$scratch/cat.out"
  cat=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e9 }')
  awk -v n="$n" -v i="$inBytes" -v o="$outBytes" -v a="$ours" -v ak="$oursKiB" -v b="$theirs" -v bk="$theirsKiB" -v c="$cat" \
    'BEGIN { printf "%10d %10.1f %10.1f %10.2f %10d %10.2f %10d %10.2f %10.2f %10.2f %10.2f %10.1f", n, i / 1048576, o / 1048576, a, ak, b, bk, c,
             (b > 0 ? a / b : 0), (c > 0 ? a / c : 0), a * 1e6 / n, (a > 0 ? i / 1048576 / a : 0) }'
  if [ "$walk" != 0 ]; then
    # The scratch folder holds this one store; the walker reads every store of its folder once.
    set -- $(TESSALY_PST_DIR="$scratch" measure "$walker" --benchmark_min_time=0.001)
    printf ' %10.2f %10d' "$1" "$2"
  fi
  echo
  for t in $threads; do
    rm -rf "$scratch/ours"
    set -- $(measure "$brackwater" export -q --jobs "$t" -o "$scratch/ours" "$store")
    [ "$t" = "$(echo "$threads" | awk '{ print $1 }')" ] && one=$1
    awk -v n="$n" -v t="$t" -v s="$1" -v k="$2" -v c="$cat" -v o="$one" -v b="$theirs" \
      'BEGIN { printf "%10d messages, %3d threads: %8.2f s %8d KiB %6.2f x floor %6.2f x readpst, %5.2f x the first\n", n, t, s, k,
               (c > 0 ? s / c : 0), (b > 0 ? s / b : 0), (s > 0 ? o / s : 0) }'
  done
  rm -rf "$scratch/ours" "$scratch/theirs" "$store"
done
