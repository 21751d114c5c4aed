#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (in build-sanitize, the build the sanitizer pass shares) and
# runs each for a short time, one per core side by side:
#   fuzz.sh [seconds per target, default 20]
# Each target starts from its seeds in tests/data/fuzz/<target>/ with -max_len=4096; a file
# tests/data/fuzz/<target>.options adds libFuzzer flags of its own, one per line ('#' starts a comment),
# which override the defaults (for example -max_len=65536 for a reader whose costs grow with the input).
# A crash is saved by libFuzzer as crash-* in build-sanitize/findings/<target>/; copy it to
# tests/data/fuzz/<target>/ so the replay test keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
jobs=${VERANTH_JOBS:-$(nproc)}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the libFuzzer runs" >&2
  exit 0
fi
build=$root/build-sanitize
"$root/scripts/sanitize-build.sh" fuzz_targets
# Font and GL libraries keep caches for the life of the process; the leak check leaves them out.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export VERANTH_REGISTRY_DIR=${VERANTH_REGISTRY_DIR:-$build/registry}

# Runs one target; its log is shown when it fails.
run() {
  local name=$1 findings="$build/findings/$1" corpus="$build/corpus/$1"
  mkdir -p "$findings" "$corpus"
  local flags=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048)
  local options="$root/tests/data/fuzz/$name.options"
  if [ -f "$options" ]; then
    while read -r flag; do
      case "$flag" in ''|'#'*) continue ;; esac
      flags+=("$flag")
    done < "$options"
  fi
  local seeds=()
  [ -d "$root/tests/data/fuzz/$name" ] && seeds=("$root/tests/data/fuzz/$name")
  echo "fuzz: $name for ${seconds}s (${flags[*]:1})"
  if ! "$build/fuzz/fuzz_$name" "${flags[@]}" -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" </dev/null \
      >"$findings/log.txt" 2>&1; then
    { echo "fuzz: $name failed"; tail -40 "$findings/log.txt"; } >&2
    return 1
  fi
}

status=0 running=0
while read -r name; do
  [ -n "$name" ] || continue
  if [ $running -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run "$name" &
  running=$((running + 1))
done < "$build/fuzz-targets.txt"
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
