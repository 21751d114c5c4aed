#!/bin/sh
# Compares what two builds' PDB filter make of the same files: every atom (element, name, serial, place,
# charge, ring marks, groups), every bond (atoms, type, order, ring flag, group) and every biopolymer chain
# with its residues' secondary structure, as `bench_pdb_read dump` prints them. For a change that must leave
# the reading as it was: keep the bench program of the build before it, then run
#   bench/pdb_model_check.sh OLD/bench_pdb_read build/bench/bench_pdb_read [more.pdb ...]
# It reads the outside PDB files, the outside protein copied 10 times (written by the newer program) and any
# files named after the two programs; it prints one line per file and ends with 1 when any differs.
set -u
old=$1
new=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
outside="$here/../shared/outside"
[ -d "$outside" ] || outside="$here/../../shared/outside"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$new" file 10 "$work/copies10.pdb" || exit 2
status=0
for file in "$outside"/pdb/*.pdb "$work/copies10.pdb" "$@"; do
    "$old" dump "$file" >"$work/old.txt" 2>/dev/null
    "$new" dump "$file" >"$work/new.txt" 2>/dev/null
    lines=$(wc -l <"$work/new.txt")
    if cmp -s "$work/old.txt" "$work/new.txt"; then
        echo "same       $(basename "$file") ($lines lines)"
    else
        echo "DIFFERENT  $(basename "$file")"
        diff "$work/old.txt" "$work/new.txt" | head -5
        status=1
    fi
done
exit $status
