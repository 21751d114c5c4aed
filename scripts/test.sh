#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests; then runs the tests of the modules that
# read outside input once more under the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VERANTH_JOBS:-$(nproc)}
"$root/scripts/setup.sh"

"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 300)

if [ "${VERANTH_SKIP_SANITIZE:-0}" != 1 ]; then
  "$root/scripts/build.sh" build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVERANTH_SANITIZE=ON
  (cd "$root/build-sanitize" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j "$jobs" --timeout 600 -L input)
fi
