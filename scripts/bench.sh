#!/usr/bin/env bash
# Builds everything and runs every benchmark program in turn: bench.sh [name...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERANTH_BENCH=ON
if [ $# -gt 0 ]; then
  for name in "$@"; do "$root/build/bench/bench_$name"; done
else
  for program in "$root"/build/bench/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program"
  done
fi
