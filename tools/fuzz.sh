#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly (seconds per target as the
# first argument, 20 by default), seeded with the sample stores when they are there and with
# the stores pstgen writes (PST, and OST of both page sizes, compressed too); the RTF target
# with RTF values instead. A crash stops the
# script with the fuzzer's report and leaves the input in build/fuzz/<target>_crashes.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
bash tools/setup.sh
build=build/fuzz
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTESSALY_BUILD_FUZZERS=ON \
  -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCHMARKS=OFF -DTESSALY_BUILD_CLI=OFF >/dev/null
targets=$(find platform mapi encoding writers export api resources -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $targets pstgen

samples="$(cd .. && pwd)/shared/testdata"
generated="$build/pstgen_seeds"
rtf_seeds="$build/rtf_seeds"
bash tools/fuzz_seeds.sh "$build/tools/pstgen" "$generated"
bash tools/fuzz_rtf_seeds.sh "$rtf_seeds"
for target in $targets; do
  corpus="$build/${target}_corpus"
  crashes="$build/${target}_crashes"
  mkdir -p "$corpus" "$crashes"
  # The RTF target reads RTF values, not stores: whole stores only slow it down.
  if [ "$target" = pst_rtf_fuzz ]; then
    args=("$corpus" "$rtf_seeds")
  else
    args=("$corpus" "$generated")
    for kind in pst ost; do
      [ -d "$samples/$kind" ] && args+=("$samples/$kind")
    done
  fi
  echo "fuzzing $target for ${seconds}s"
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$crashes/" "${args[@]}" 2>"$build/$target.log" ||
    { tail -40 "$build/$target.log"; echo "$target: crash, input kept in $crashes" >&2; exit 1; }
  tail -1 "$build/$target.log"
done
echo "fuzz targets: no crash"
