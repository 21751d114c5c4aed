#!/usr/bin/env bash
# Builds what the sanitizer and fuzz passes run, in build-sanitize: the test binaries of the modules that read
# outside input and the fuzz targets, with the libraries they need, under the address and undefined-behaviour
# sanitizers. With clang, one build serves both passes: the libraries carry libFuzzer's coverage hooks and the
# fuzz targets link its driver; without clang the test binaries are built with g++ and there are no fuzz targets.
#   sanitize-build.sh [ninja targets..., default input_checks]
# The build type is the main build's, so that the test programs' own sources compile with the main build's
# flags, unoptimised and unchecked, to the main build's objects, which the compiler cache then gives back (no
# precompiled header, which would differ between the builds). The code under test compiles at -O1 with its
# assertions on under the sanitizers (CMakeLists.txt), and the fuzz targets with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VERANTH_JOBS:-$(nproc)}
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERANTH_SANITIZE=ON -DVERANTH_BENCH=OFF -DVERANTH_PCH=OFF)
if command -v clang++ >/dev/null; then
  export CC=clang CXX=clang++
  args+=(-DVERANTH_FUZZ=ON)
else
  echo "sanitize: clang++ is not installed; building with g++, without the fuzz targets" >&2
fi
# VERANTH_WERROR=ON (the test command) makes every warning an error.
args+=("-DVERANTH_WERROR=${VERANTH_WERROR:-OFF}")
cmake -S "$root" -B "$root/build-sanitize" -G Ninja "${args[@]}" >/dev/null
cmake --build "$root/build-sanitize" -j "$jobs" --target "${@:-input_checks}"
