#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (in build-sanitize, the build the sanitizer pass shares) and
# runs each for a time, side by side, then prints a table of what each did:
#   fuzz.sh [seconds per target, default 20] [target...]
# Without names every target runs. VERANTH_JOBS targets run at once (default: one per core).
# Each target starts from its seeds in tests/data/fuzz/<target>/ and from the folders that
# tests/data/fuzz/<target>.corpora names (one a line, relative to the source root; missing ones are left
# out), with the corpus it grew before, in build-sanitize/corpus/<target>/ (outside the repository).
# The flags are -max_len=4096 -timeout=10 -rss_limit_mb=2048, -entropic_feature_frequency_threshold=16 and
# -entropic_scale_per_exec_time=1: under the default threshold (255) the power schedule kept every feature of
# these large programs rare and spent most of each run on its bookkeeping (39 runs a second for the SMILES
# reader), and without the scaling by time the grown seeds (tests/data/fuzz/grown/), a hundred times the
# usual size, took most of the mutations. A file
# tests/data/fuzz/<target>.options adds libFuzzer flags of its own, one per line ('#' starts a comment),
# which override the defaults (for example -max_len=65536 for a reader whose costs grow with the input).
# A finding (crash, leak, time-out, memory limit) is saved by libFuzzer in build-sanitize/findings/<target>/
# (emptied when the target starts); copy it to tests/data/fuzz/<target>/ so the replay test keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
jobs=${VERANTH_JOBS:-$(nproc)}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the libFuzzer runs" >&2
  exit 0
fi
build=$root/build-sanitize
main=$(dirname "$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || echo "$root/.git")")
"$root/scripts/sanitize-build.sh" fuzz_targets
# Font and GL libraries keep caches for the life of the process; the leak check leaves them out.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export VERANTH_REGISTRY_DIR=${VERANTH_REGISTRY_DIR:-$build/registry}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz-targets.txt")
fi

# Runs one target; its log is shown when it fails.
run() {
  local name=$1 findings="$build/findings/$1" corpus="$build/corpus/$1"
  rm -rf "$findings"
  mkdir -p "$findings" "$corpus"
  local flags=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -entropic_feature_frequency_threshold=16 -entropic_scale_per_exec_time=1)
  local options="$root/tests/data/fuzz/$name.options"
  if [ -f "$options" ]; then
    while read -r flag; do
      case "$flag" in ''|'#'*) continue ;; esac
      flags+=("$flag")
    done < "$options"
  fi
  local seeds=()
  [ -d "$root/tests/data/fuzz/$name" ] && seeds=("$root/tests/data/fuzz/$name")
  local more="$root/tests/data/fuzz/$name.corpora"
  if [ -f "$more" ]; then
    while read -r folder; do
      case "$folder" in
        ''|'#'*) continue ;;
        /*) ;;
        # A folder beside the source root (../shared/outside/...) is looked for beside the main checkout
        # too when the source root is a worktree elsewhere.
        *) if [ ! -d "$root/$folder" ] && [ -d "$main/$folder" ]; then folder="$main/$folder"; else folder="$root/$folder"; fi ;;
      esac
      [ -d "$folder" ] && seeds+=("$folder")
    done < "$more"
  fi
  echo "fuzz: $name for ${seconds}s (${flags[*]:1})"
  if ! "$build/fuzz/fuzz_$name" "${flags[@]}" -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" </dev/null \
      >"$findings/log.txt" 2>&1; then
    { echo "fuzz: $name failed"; tail -40 "$findings/log.txt"; } >&2
    return 1
  fi
}

status=0 running=0
for name in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run "$name" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

# The table: the seconds and runs of each target (from libFuzzer's last status line), its slowest input when
# libFuzzer reported one (an input of more than 10 s is kept as slow-unit-*), and its findings (crashes, leaks,
# time-outs, memory limits).
printf '%-24s %8s %12s %8s %9s %9s\n' target seconds executions 'runs/s' slowest findings
total_runs=0 total_findings=0
for name in "${targets[@]}"; do
  log="$build/findings/$name/log.txt"
  line=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1 || true)
  runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$line")
  rate=$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$line")
  spent=$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log" 2>/dev/null | tail -1 || true)
  slowest=$(sed -nE 's/^Slowest unit: ([0-9]+) s.*/\1 s/p' "$log" 2>/dev/null | tail -1 || true)
  found=$(find "$build/findings/$name" -maxdepth 1 -type f ! -name log.txt ! -name 'slow-unit-*' | wc -l)
  printf '%-24s %8s %12s %8s %9s %9s\n' "$name" "${spent:--}" "${runs:-0}" "${rate:--}" "${slowest:--}" "$found"
  total_runs=$((total_runs + ${runs:-0}))
  total_findings=$((total_findings + found))
done
printf '%-24s %8s %12s %8s %9s %9s\n' "${#targets[@]} targets" '' "$total_runs" '' '' "$total_findings"
exit $status
