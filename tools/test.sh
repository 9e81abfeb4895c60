#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With --sanitize the build runs under
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/test
flags=(-DTESSALY_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build=build/sanitize
  flags+=(-DTESSALY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTESSALY_BUILD_BENCHMARKS=OFF)
fi

bash tools/setup.sh
jobs=$(nproc)
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests name their scratch folders after themselves: a folder of this run's own keeps them
# apart from those of another run on the same machine (another build, another checkout).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-tests-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch" TEST_TMPDIR="$scratch/"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
[ "${1:-}" = "--sanitize" ] || bash tools/check-install.sh "$build"
