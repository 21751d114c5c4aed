#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests; then runs the tests of the modules that
# read outside input once more under the address and undefined-behaviour sanitizers, and fuzzes every reader
# of outside input for a short time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VERANTH_JOBS:-$(nproc)}
"$root/scripts/setup.sh"

"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 300) | tee "$root/build/ctest.log"
summary=$(grep -E "tests passed|tests failed" "$root/build/ctest.log" | tail -1)

if [ "${VERANTH_SKIP_SANITIZE:-0}" != 1 ]; then
  "$root/scripts/build.sh" build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVERANTH_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
  status=0
  while read -r binary; do
    [ -n "$binary" ] || continue
    echo "sanitize: $(basename "$binary")"
    "$binary" --gtest_brief=1 || status=1
  done < "$root/build-sanitize/input-tests.txt"
  [ $status -eq 0 ] || { echo "sanitize: failures above" >&2; exit 1; }
fi

# A short libFuzzer run of every fuzz target.
if [ "${VERANTH_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/scripts/fuzz.sh" "${VERANTH_FUZZ_SECONDS:-10}"
fi

# The main test run's summary, last, for whoever reads only the closing line.
echo "$summary"
