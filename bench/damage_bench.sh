#!/bin/sh
# How much of a damaged store comes out: damaged copies of each sample store (truncations, bit
# flips, zeroed runs, and B-tree cycles where a tree has a branch page) are exported by
# brackwater, readpst and pffexport, and the items each writes are counted against brackwater's
# export of the undamaged store. Crashes (a signal, or a sanitizer report for an instrumented
# brackwater) and runs over the time limit are counted per tool.
#
#   bench/damage_bench.sh <brackwater> [store folder] [copies per random kind]
#
# Items: mails, contacts, events, tasks, journal entries and notes, from brackwater's summary;
# readpst's mbox separators and vCard/iCalendar components; pffexport's item folders outside
# attachments. The copies are made from fixed seeds, so runs compare.
set -eu

brackwater=${1:?usage: damage_bench.sh <brackwater> [store folder] [copies per random kind]}
folder=${2:-$(dirname "$0")/../../shared/testdata/pst}
copies=${3:-8}
limit=${TESSALY_DAMAGE_TIMEOUT:-60}
for tool in readpst pffexport; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/setup.sh installs it)" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM

# Writes the damaged copies of $1 into $2 as <kind>-<n>.<ext>.
damage() {
  /usr/bin/python3 - "$1" "$2" "$copies" <<'PY'
import os, random, struct, sys, zlib
src, out, copies = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, "rb").read()
ext = os.path.splitext(src)[1]
def write(kind, n, body):
    open(os.path.join(out, f"{kind}-{n}{ext}"), "wb").write(body)
for n, percent in enumerate((10, 25, 50, 75, 90, 95, 99)):
    write("cut", n, data[: len(data) * percent // 100])
for n in range(copies):
    rnd = random.Random(1000 + n)
    body = bytearray(data)
    for _ in range(16):
        at = rnd.randrange(1024, len(body))
        body[at] ^= 1 << rnd.randrange(8)
    write("flip", n, bytes(body))
for n in range(copies):
    rnd = random.Random(2000 + n)
    body = bytearray(data)
    at = rnd.randrange(1024, len(body) - 4096)
    body[at : at + 4096] = bytes(4096)
    write("zero", n, bytes(body))
# Cycles: the first child of each tree's root made the root itself, the page's checksum set
# right so that only the loop is wrong.
ansi = struct.unpack_from("<H", data, 10)[0] in (14, 15)
large = struct.unpack_from("<H", data, 10)[0] >= 36
if ansi:
    idsize, roots, page, trailer, crc_at, level_at = 4, (0xB8, 0xC0), 512, 500, 508, 499
elif large:
    idsize, roots, page, trailer, crc_at, level_at = 8, (0xD8, 0xE8), 4096, 4072, 4076, 4061
else:
    idsize, roots, page, trailer, crc_at, level_at = 8, (0xD8, 0xE8), 512, 496, 500, 491
fmt = "<I" if ansi else "<Q"
for n, bref in enumerate(roots):
    bid = struct.unpack_from(fmt, data, bref)[0]
    ib = struct.unpack_from(fmt, data, bref + idsize)[0]
    if ib + page > len(data) or data[ib + level_at] == 0:
        continue  # a root that is a leaf has no child to loop through
    body = bytearray(data)
    struct.pack_into(fmt, body, ib + idsize, bid)
    struct.pack_into(fmt, body, ib + 2 * idsize, ib)
    crc = ~zlib.crc32(bytes(body[ib : ib + trailer]), 0xFFFFFFFF) & 0xFFFFFFFF
    struct.pack_into("<I", body, ib + crc_at, crc)
    write("cycle", n, bytes(body))
PY
}

# Runs a tool with the time limit; prints "crash", "timeout" or nothing.
run() {
  log=$1
  shift
  set +e
  timeout "$limit" "$@" >"$log" 2>&1
  rc=$?
  set -e
  if [ "$rc" = 124 ]; then echo timeout
  elif [ "$rc" -ge 128 ] || grep -q 'Sanitizer' "$log"; then echo crash
  fi
}

ours() {  # store, output folder: items written, and a failure word when there is one
  rm -rf "$2"
  fault=$(run "$2.log" "$brackwater" export -q -j1 --format eml "$1" -o "$2" --summary-json "$2.json")
  items=$(/usr/bin/python3 -c 'import json,sys
try: t=json.load(open(sys.argv[1]))["totals"]; print(sum(t[k] for k in ("mails","contacts","events","tasks","journal_entries","notes")))
except Exception: print(0)' "$2.json" 2>/dev/null)
  echo "$items $fault"
}

readpst_items() {
  rm -rf "$2" && mkdir -p "$2"
  fault=$(run "$2.log" readpst -q -D -o "$2" "$1")
  items=$(find "$2" -type f -exec cat {} + 2>/dev/null |
          grep -a -c -E '^(From |BEGIN:(VCARD|VEVENT|VTODO|VJOURNAL))' || true)
  echo "${items:-0} $fault"
}

pff_items() {
  rm -rf "$2.export" "$2.orphans" "$2.recovered"
  fault=$(run "$2.log" pffexport -q -t "$2" "$1")
  items=$(find "$2.export" -type d -regextype posix-extended \
            -regex '.*/(Message|Contact|Appointment|Meeting|Task|Note|Activity|Distribution list)[0-9]{5}' \
            -not -path '*/Attachment*' 2>/dev/null | wc -l)
  echo "$items $fault"
}

totals="$scratch/totals"
: >"$totals"
for store in "$folder"/*.pst "$folder"/*.ost; do
  [ -f "$store" ] || continue
  case $(basename "$store") in password-protected.pst) continue ;; esac
  set -- $(ours "$store" "$scratch/whole")
  whole=$1
  [ "$whole" -gt 0 ] || continue
  copiesDir="$scratch/copies"
  rm -rf "$copiesDir" && mkdir -p "$copiesDir"
  damage "$store" "$copiesDir"
  # TESSALY_DAMAGE_KEEP=FOLDER keeps the damaged copies, one folder a store, to look into afterwards.
  if [ -n "${TESSALY_DAMAGE_KEEP:-}" ]; then
    mkdir -p "$TESSALY_DAMAGE_KEEP/$(basename "$store")" && cp "$copiesDir"/* "$TESSALY_DAMAGE_KEEP/$(basename "$store")/"
  fi
  for copy in "$copiesDir"/*; do
    kind=$(basename "$copy" | sed 's/-.*//')
    set -- $(ours "$copy" "$scratch/ours"); o=$1; of=${2:-}
    set -- $(readpst_items "$copy" "$scratch/readpst"); r=$1; rf=${2:-}
    set -- $(pff_items "$copy" "$scratch/pff"); p=$1; pf=${2:-}
    echo "$kind $whole $o $r $p ${of:-ok} ${rf:-ok} ${pf:-ok} $(basename "$store")/$(basename "$copy")" >>"$totals"
  done
done

# TESSALY_DAMAGE_DETAIL=FILE keeps one line a copy: kind, items undamaged, each tool's, faults.
[ -n "${TESSALY_DAMAGE_DETAIL:-}" ] && cp "$totals" "$TESSALY_DAMAGE_DETAIL"
awk '
function pct(a, b) { return b > 0 ? sprintf("%.1f%%", 100 * a / b) : "-" }
{ k = $1; n[k]++; w[k] += $2; o[k] += ($3 < $2 ? $3 : $2); r[k] += ($4 < $2 ? $4 : $2); p[k] += ($5 < $2 ? $5 : $2)
  if ($6 != "ok") of[k]++; if ($7 != "ok") rf[k]++; if ($8 != "ok") pf[k]++
  k = "all"; n[k]++; w[k] += $2; o[k] += ($3 < $2 ? $3 : $2); r[k] += ($4 < $2 ? $4 : $2); p[k] += ($5 < $2 ? $5 : $2)
  if ($6 != "ok") of[k]++; if ($7 != "ok") rf[k]++; if ($8 != "ok") pf[k]++ }
END {
  printf "%-6s %6s %8s %11s %9s %11s   %s\n", "kind", "copies", "items", "brackwater", "readpst", "pffexport", "crashes or timeouts (ours/readpst/pffexport)"
  split("cut flip zero cycle all", kinds, " ")
  for (i = 1; i <= 5; i++) { k = kinds[i]; if (!n[k]) continue
    printf "%-6s %6d %8d %11s %9s %11s   %d/%d/%d\n", k, n[k], w[k], pct(o[k], w[k]), pct(r[k], w[k]), pct(p[k], w[k]), of[k], rf[k], pf[k] }
}' "$totals"
