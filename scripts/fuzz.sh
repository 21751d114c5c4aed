#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a short time:
#   fuzz.sh [seconds per target, default 20]
# Each target starts from its seeds in tests/data/fuzz/<target>/ with -max_len=4096; a file
# tests/data/fuzz/<target>.options adds libFuzzer flags of its own, one per line ('#' starts a comment),
# which override the defaults (for example -max_len=65536 for a reader whose costs grow with the input).
# A crash is saved by libFuzzer as crash-* in build-fuzz/findings/<target>/; copy it to
# tests/data/fuzz/<target>/ so the replay test keeps it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; skipping the libFuzzer runs" >&2
  exit 0
fi
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERANTH_FUZZ=ON \
  -DVERANTH_TESTS=OFF
# Font and GL libraries keep caches for the life of the process; the leak check leaves them out.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
status=0
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target"); name=${name#fuzz_}
  findings="$root/build-fuzz/findings/$name"; corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$findings" "$corpus"
  flags=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048)
  options="$root/tests/data/fuzz/$name.options"
  if [ -f "$options" ]; then
    while read -r flag; do
      case "$flag" in ''|'#'*) continue ;; esac
      flags+=("$flag")
    done < "$options"
  fi
  seeds=()
  [ -d "$root/tests/data/fuzz/$name" ] && seeds=("$root/tests/data/fuzz/$name")
  echo "fuzz: $name for ${seconds}s (${flags[*]:1})"
  if ! "$target" "${flags[@]}" -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$findings/log.txt" 2>&1; then
    tail -40 "$findings/log.txt" >&2
    status=1
  fi
done
exit $status
