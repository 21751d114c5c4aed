#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests; then runs the tests of the modules that
# read outside input once more under the address and undefined-behaviour sanitizers, and fuzzes every reader
# of outside input for a short time. Prints how long each phase took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VERANTH_JOBS:-$(nproc)}
# Keeps in $cpu the processor time of the commands run so far, in seconds (user and system, of the finished
# children); `times` runs in this shell, as a subshell would count only its own children.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_seconds() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { split($1 " " $2, t, /[ms ]+/); printf "%d", t[1] * 60 + t[2] + t[3] * 60 + t[4] }' "$times_file")
}
cpu_seconds
start=$SECONDS start_cpu=$cpu phases=()
# Ends a phase: prints and keeps its duration, and the processor time it took (on a busy machine the
# processor time divided by the cores is what the phase takes on a quiet one).
phase() {
  cpu_seconds
  local took=$((SECONDS - start)) used=$((cpu - start_cpu))
  phases+=("$(printf '%-16s %3dm%02ds  (processor %3dm%02ds)' "$1" $((took / 60)) $((took % 60)) $((used / 60)) \
    $((used % 60)))")
  echo "time: ${phases[-1]}"
  start=$SECONDS start_cpu=$cpu
}
"$root/scripts/setup.sh"
phase setup

# The tests keep their settings in a registry folder of the build, never in the user's own.
export VERANTH_REGISTRY_DIR=$root/build/registry
# The test pass builds no benchmarks (scripts/bench.sh builds them), and no replay drivers of the fuzz targets
# when the fuzz pass below runs: each libFuzzer run starts with the seeds the replays would run.
replay=ON
if [ "${VERANTH_SKIP_FUZZ:-0}" != 1 ] && command -v clang++ >/dev/null; then replay=OFF; fi
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERANTH_BENCH=OFF -DVERANTH_FUZZ_REPLAY=$replay -DVERANTH_WERROR=ON
phase build
# One slot more than the cores: the window tests run one at a time (one display starts at a time) and mostly
# wait for their windows, so the slot they hold would otherwise leave a core idle for the whole pass.
# Warnings are errors in the sanitizer build too, for the test pass and for the fuzz pass's build of its
# targets alike: a build of the fuzz targets configured without it would compile the whole tree again.
export VERANTH_WERROR=ON
# The sanitizer build runs beside the main test run, at the lowest priority, in a process group of its own
# (stopped with the script): the window tests mostly wait for their windows, and the compiler takes the
# processor time they leave. Its output goes to build/sanitize-build.log, shown when it fails. (Job control
# gives it the group; a session of its own would make it a scheduling group of its own too, as busy as the tests.)
sanitize_pid=
sanitize_log=$root/build/sanitize-build.log
if [ "${VERANTH_SKIP_SANITIZE:-0}" != 1 ] || [ "${VERANTH_SKIP_FUZZ:-0}" != 1 ]; then
  set -m
  nice -n 19 "$root/scripts/sanitize-build.sh" >"$sanitize_log" 2>&1 &
  sanitize_pid=$!
  set +m
  trap 'rm -f "$times_file"; [ -z "$sanitize_pid" ] || kill -- -"$sanitize_pid" 2>/dev/null || true' EXIT
fi

(cd "$root/build" && ctest --output-on-failure -j $((jobs + 1)) --timeout 300) | tee "$root/build/ctest.log"
summary=$(grep -E "tests passed|tests failed" "$root/build/ctest.log" | tail -1)
phase tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
if [ -n "$sanitize_pid" ]; then
  status=0
  wait "$sanitize_pid" || status=$?
  sanitize_pid=
  [ $status -eq 0 ] || { tail -n 200 "$sanitize_log"; echo "sanitize: the sanitizer build failed" >&2; exit 1; }
  phase sanitize-build
fi

if [ "${VERANTH_SKIP_SANITIZE:-0}" != 1 ]; then
  export VERANTH_REGISTRY_DIR=$root/build-sanitize/registry
  logs=$root/build-sanitize/logs
  rm -rf "$logs" && mkdir -p "$logs"
  # Each binary runs as one share of its tests per core (GoogleTest's sharding), the shares side by side, one
  # per core; each one's output is shown when it fails. The largest binaries start first (they hold the longest
  # runs), so the small ones fill in beside them rather than trail at the end, and no one binary sets the
  # phase's length. Each line of input-tests.txt is a binary and the filter of the tests it runs here. Each
  # share's test times are kept in build-sanitize/logs/<binary>.<share>.json.
  status=0
  while read -r binary filter; do echo "$(stat -c %s "$binary") $binary $filter"; done \
    <"$root/build-sanitize/input-tests.txt" | sort -rn | while read -r _ binary filter; do
    for ((shard = 0; shard < jobs; shard++)); do echo "$binary $shard $jobs $filter"; done
  done | xargs -r -n 4 -P "$jobs" sh -c \
    'name="$(basename "$1").$(($2 + 1))of$3"; log="$0/$name.log"; echo "sanitize: $name"
     GTEST_TOTAL_SHARDS=$3 GTEST_SHARD_INDEX=$2 "$1" --gtest_brief=1 --gtest_filter="$4" \
       --gtest_output="json:$0/$name.json" >"$log" 2>&1 ||
       { cat "$log"; echo "sanitize: $name failed"; exit 1; }' \
    "$logs" || status=1
  phase sanitize-tests
  [ $status -eq 0 ] || { echo "sanitize: failures above" >&2; exit 1; }
fi

# A short libFuzzer run of every fuzz target.
if [ "${VERANTH_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/scripts/fuzz.sh" "${VERANTH_FUZZ_SECONDS:-3}"
  phase fuzz
fi

printf 'time: %s\n' "${phases[@]}"
# The main test run's summary, last, for whoever reads only the closing line.
echo "$summary"
