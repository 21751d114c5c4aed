#!/usr/bin/env bash
# Builds what the sanitizer and fuzz passes run, in build-sanitize: the test binaries of the modules that read
# outside input and the fuzz targets, with the libraries they need, under the address and undefined-behaviour
# sanitizers. With clang, one build serves both passes: the libraries carry libFuzzer's coverage hooks and the
# fuzz targets link its driver; without clang the test binaries are built with g++ and there are no fuzz targets.
#   sanitize-build.sh [ninja targets..., default input_checks]
# -O1 with line tables only: a quicker build than a debug one, still with file and line in every report, and
# assertions stay on. The test programs' own sources are compiled at -O0: the code under test keeps -O1 (and the
# fuzz targets their speed), and the test sources, most of this build, compile in two thirds of the time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VERANTH_JOBS:-$(nproc)}
flags="-O1 -gline-tables-only"
args=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=$flags" "-DCMAKE_CXX_FLAGS_DEBUG=$flags" -DVERANTH_SANITIZE=ON
  -DVERANTH_BENCH=OFF -DVERANTH_TEST_OPTIONS=-O0)
if command -v clang++ >/dev/null; then
  export CC=clang CXX=clang++
  args+=(-DVERANTH_FUZZ=ON)
else
  echo "sanitize: clang++ is not installed; building with g++, without the fuzz targets" >&2
  args=(-DCMAKE_BUILD_TYPE=Debug -DVERANTH_SANITIZE=ON -DVERANTH_BENCH=OFF -DVERANTH_TEST_OPTIONS=)
fi
# VERANTH_WERROR=ON (the test command) makes every warning an error.
args+=("-DVERANTH_WERROR=${VERANTH_WERROR:-OFF}")
cmake -S "$root" -B "$root/build-sanitize" -G Ninja "${args[@]}" >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs" --target "${@:-input_checks}"
