#!/usr/bin/env bash
# A long fuzzing session in one command: every fuzz target (or the ones named) for the given time, four at
# a time unless VERANTH_JOBS says otherwise, each growing its corpus in build-sanitize/corpus/ (outside the
# repository), then the table of targets, seconds, executions, runs a second and findings:
#   bench/fuzz_session.sh [seconds per target, default 600] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export VERANTH_JOBS=${VERANTH_JOBS:-4}
exec "$root/scripts/fuzz.sh" "${1:-600}" "${@:2}"
