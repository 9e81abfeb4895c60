#!/bin/sh
# Times `brackwater export` of many stores with growing --jobs: wall time, CPU time, the peak
# memory of the largest worker, and the speed-up and efficiency against one job. Beside each
# row, readpst run on the same stores by GNU parallel with as many jobs, and the floor: reading
# every input and writing as many bytes as our output holds, in as many streams. Where our
# speed-up stops growing while the floor's does not, the processors are the limit; where the
# floor stops growing too, the disk is.
#
#   bench/jobs_scale.sh <build folder> [stores] [messages per store] [job counts...]
#       (defaults: 64 stores of 10000 messages; jobs 1 2 4 8 and the number of processors)
#   JOBSCALE_COPIES=1 ...   real copies of the store instead of hard links, so that each
#                           input is read from disk as a fresh file (64 x 30 MB for the defaults)
#   PSTGEN_PLAIN=1 ...      an unencrypted store; by default it is written with compressible
#                           encryption, as Outlook writes nearly every store
set -eu

build=${1:?usage: jobs_scale.sh <build folder> [stores] [messages] [job counts...]}
stores=${2:-64}
messages=${3:-10000}
[ $# -ge 3 ] && shift 3 || shift $#
[ $# -gt 0 ] || set -- 1 2 4 8 "$(nproc)"
jobList="$*"
pstgen="$build/tools/pstgen"
brackwater="$build/cli/brackwater"
[ -x "$pstgen" ] && [ -x "$brackwater" ] || { echo "build pstgen and brackwater first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (package time) is not installed" >&2; exit 1; }
command -v parallel >/dev/null || { echo "GNU parallel (package parallel) is not installed" >&2; exit 1; }
command -v readpst >/dev/null || { echo "readpst (pst-utils) is not installed" >&2; exit 1; }
python=/usr/bin/python3
scratch=${JOBSCALE_DIR:-$(mktemp -d)}
trap 'rm -rf "$scratch"' EXIT INT TERM

mkdir -p "$scratch/in"
crypt=--permute
[ "${PSTGEN_PLAIN:-0}" = 0 ] || crypt=
"$pstgen" scale "$scratch/store.pst" --messages "$messages" $crypt >/dev/null
i=0
while [ "$i" -lt "$stores" ]; do
  if [ "${JOBSCALE_COPIES:-0}" = 1 ]; then cp "$scratch/store.pst" "$scratch/in/store-$i.pst"
  else ln "$scratch/store.pst" "$scratch/in/store-$i.pst"; fi
  i=$((i + 1))
done
inBytes=$(( $(stat -c %s "$scratch/store.pst") * stores ))

# "wall user+sys peak-KiB" of one command; a failing command is said so, not timed as a fast one.
measure() {
  status=0
  /usr/bin/time -o "$scratch/time" -f '%e %U %S %M' "$@" >/dev/null 2>"$scratch/stderr" || status=$?
  [ "$status" -eq 0 ] || { echo "jobs_scale: $1 failed (status $status):" >&2; tail -3 "$scratch/stderr" >&2; }
  tail -1 "$scratch/time" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }'
}

# The largest and the mean peak memory of the workers, from the summary.
workerMemory() {
  "$python" -c 'import json,sys
m=[i["peak_memory_kib"] for i in json.load(open(sys.argv[1]))["inputs"]]
print(max(m), sum(m)//len(m))' "$1"
}

echo "$stores stores of $messages messages, $((inBytes / 1048576)) MiB in all, $(nproc) processors"
printf '%5s %9s %9s %9s %9s %9s %8s %7s %11s %9s %9s\n' jobs "wall s" "cpu s" "worker KiB" "mean KiB" \
  "out MiB/s" speed-up "eff %" "readpst s" "floor s" "floor x"
# Today's one process over all the stores, for reference: no workers, no state file.
rm -rf "$scratch/out"
set -- $(measure "$brackwater" export -q --jobs 1 -o "$scratch/out" "$scratch"/in/*.pst)
printf '%5s %9.2f %9.2f %9d %9s\n' one "$1" "$2" "$3" "-"
base=""
floorBase=""
for jobs in $jobList; do
  rm -rf "$scratch/out" "$scratch/theirs"
  set -- $(measure "$brackwater" export -q --jobs "$jobs" --summary-json "$scratch/summary.json" -o "$scratch/out" \
    "$scratch"/in/*.pst)
  wall=$1 cpu=$2
  set -- $(workerMemory "$scratch/summary.json")
  peak=$1 mean=$2
  outBytes=$(du -sb "$scratch/out" | cut -f1)
  mkdir "$scratch/theirs"
  set -- $(measure parallel --will-cite -j "$jobs" 'mkdir -p {//}/../theirs/{/.} && readpst -q -r -D -o {//}/../theirs/{/.} {}' \
    ::: "$scratch"/in/*.pst)
  theirs=$1
  rm -rf "$scratch/theirs"
  # The floor: every input read, and our output's bytes written, in as many streams.
  share=$((outBytes / stores))
  start=$(date +%s%N)
  parallel --will-cite -j "$jobs" "cat {} >/dev/null && head -c $share /dev/zero >{}.floor && rm {}.floor" \
    ::: "$scratch"/in/*.pst
  end=$(date +%s%N)
  floor=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e9 }')
  [ -n "$base" ] || base=$wall
  [ -n "$floorBase" ] || floorBase=$floor
  awk -v j="$jobs" -v w="$wall" -v c="$cpu" -v p="$peak" -v m="$mean" -v o="$outBytes" -v b="$base" -v t="$theirs" \
      -v f="$floor" -v fb="$floorBase" \
    'BEGIN { s = (w > 0 ? b / w : 0); printf "%5d %9.2f %9.2f %9d %9d %9.1f %8.2f %7.0f %11.2f %9.2f %9.2f\n",
             j, w, c, p, m, (w > 0 ? o / 1048576 / w : 0), s, s / j * 100, t, f, (f > 0 ? fb / f : 0) }'
done
