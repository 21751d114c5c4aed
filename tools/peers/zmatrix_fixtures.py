#!/usr/bin/env python3
"""Writes tests/data/zmatrix_peer.txt: small z-matrices and the Cartesian coordinates that Open Babel makes of
them (obabel -igzmat -oxyz), for the test of the z-matrix builder's placement of one atom.

Each molecule is a block:
    molecule <name>
    atom <symbol> <distance atom> <distance> <angle atom> <angle> <dihedral atom> <dihedral>   (1-based, 0 none)
    ...
    xyz <x> <y> <z>            (one line per atom, in the same order)
    end
Run from the source tree: tools/peers/zmatrix_fixtures.py [--out tests/data/zmatrix_peer.txt]; with --check
the file is compared with what Open Babel gives now and left as it is.
"""
import argparse
import pathlib
import subprocess
import sys

# name: rows of (symbol, distance atom, distance, angle atom, angle, dihedral atom, dihedral)
MOLECULES = {
    "water": [
        ("O", 0, 0, 0, 0, 0, 0),
        ("H", 1, 0.9572, 0, 0, 0, 0),
        ("H", 1, 0.9572, 2, 104.52, 0, 0),
    ],
    "ammonia": [
        ("N", 0, 0, 0, 0, 0, 0),
        ("H", 1, 1.0124, 0, 0, 0, 0),
        ("H", 1, 1.0124, 2, 106.67, 0, 0),
        ("H", 1, 1.0124, 2, 106.67, 3, 112.10),
    ],
    # Staggered: each methyl hydrogen 60 degrees from its neighbours across the C-C bond.
    "ethane": [
        ("C", 0, 0, 0, 0, 0, 0),
        ("C", 1, 1.5351, 0, 0, 0, 0),
        ("H", 1, 1.0940, 2, 111.17, 0, 0),
        ("H", 1, 1.0940, 2, 111.17, 3, 120.0),
        ("H", 1, 1.0940, 2, 111.17, 3, -120.0),
        ("H", 2, 1.0940, 1, 111.17, 3, 180.0),
        ("H", 2, 1.0940, 1, 111.17, 3, 60.0),
        ("H", 2, 1.0940, 1, 111.17, 3, -60.0),
    ],
}


def gzmat(rows):
    lines = ["#Put Keywords Here, check Charge and Multiplicity.", "", " zmatrix", "", "0  1"]
    variables = []
    for i, (symbol, d, r, a, angle, t, dihedral) in enumerate(rows, start=1):
        parts = [symbol]
        if d:
            parts += [str(d), f"r{i}"]
            variables.append(f"r{i}= {r:.6f}")
        if a:
            parts += [str(a), f"a{i}"]
            variables.append(f"a{i}= {angle:.6f}")
        if t:
            parts += [str(t), f"d{i}"]
            variables.append(f"d{i}= {dihedral:.6f}")
        lines.append("  ".join(parts))
    lines.append("Variables:")
    lines += variables
    lines.append("")
    return "\n".join(lines) + "\n"


def to_xyz(text):
    result = subprocess.run(["obabel", "-igzmat", "-oxyz"], input=text, capture_output=True, text=True,
                            check=True)
    lines = result.stdout.splitlines()
    count = int(lines[0])
    return [tuple(float(v) for v in line.split()[1:4]) for line in lines[2:2 + count]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="tests/data/zmatrix_peer.txt")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    out = ["# Z-matrices and Open Babel's Cartesian coordinates of them (tools/peers/zmatrix_fixtures.py)."]
    for name, rows in MOLECULES.items():
        xyz = to_xyz(gzmat(rows))
        if len(xyz) != len(rows):
            sys.exit(f"{name}: {len(xyz)} atoms from obabel, {len(rows)} in the z-matrix")
        out.append(f"molecule {name}")
        for symbol, d, r, a, angle, t, dihedral in rows:
            out.append(f"atom {symbol} {d} {r:.6f} {a} {angle:.6f} {t} {dihedral:.6f}")
        for x, y, z in xyz:
            out.append(f"xyz {x:.6f} {y:.6f} {z:.6f}")
        out.append("end")
    text = "\n".join(out) + "\n"
    if args.check:
        if pathlib.Path(args.out).read_text() != text:
            sys.exit(f"{args.out} differs from what Open Babel gives now: run {sys.argv[0]} to rewrite it")
        return
    pathlib.Path(args.out).write_text(text)


if __name__ == "__main__":
    main()
