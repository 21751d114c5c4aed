#!/usr/bin/env bash
# Checks that every C++ source and header of the checkout is as clang-format (the committed .clang-format) lays
# it out; prints the places that differ. Exit 77 (skipped) where clang-format or git is missing.
#   tools/checks/format.sh        check;    tools/checks/format.sh --fix    lay them out
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v clang-format >/dev/null && command -v git >/dev/null || { echo "format: clang-format or git missing"; exit 77; }
cd "$root" || exit 1
mode=(--dry-run --Werror)
[ "${1:-}" = --fix ] && mode=(-i)
git ls-files -z '*.cpp' '*.h' ':!tests/data' | xargs -0 -r -n 100 -P 4 clang-format "${mode[@]}"
