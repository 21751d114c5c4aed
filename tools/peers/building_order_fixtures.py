#!/usr/bin/env python3
"""Writes tests/data/building_order_peer.txt: four-atom chains A-B-C-D given by Cartesian coordinates and the
z-matrix values Open Babel gives them (obabel -ixyz -ogzmat), for the test of the building order's internal
coordinates.

Each chain is a block:
    chain <name>
    xyz <symbol> <x> <y> <z>     (four lines, A to D)
    zmat <r2> <r3> <a3> <r4> <a4> <d4>
    end
r2 = |AB|, r3 = |BC|, a3 = angle C-B-A, r4 = |CD|, a4 = angle D-C-B, d4 = dihedral D-C-B-A (degrees).
Run from the source tree: tools/peers/building_order_fixtures.py [--out tests/data/building_order_peer.txt];
with --check the file is compared with what Open Babel gives now and left as it is.
"""
import argparse
import pathlib
import re
import subprocess
import sys

CHAINS = {
    "aminoethanol": [("N", 0.0, 0.0, 0.0), ("C", 1.47, 0.0, 0.0), ("C", 2.0, 1.42, 0.0), ("O", 3.4, 1.5, 0.7)],
    "butane_gauche": [("C", 0.0, 0.0, 0.0), ("C", 1.53, 0.0, 0.0), ("C", 2.04, 1.44, 0.0),
                      ("C", 1.45, 2.2, 1.18)],
    "negative_turn": [("O", 0.2, -0.1, 0.3), ("C", 1.6, 0.1, 0.2), ("S", 2.3, 1.8, -0.1),
                      ("C", 4.0, 1.6, -0.9)],
}


def zmatrix(atoms):
    text = f"{len(atoms)}\nchain\n" + "".join(f"{s} {x} {y} {z}\n" for s, x, y, z in atoms)
    out = subprocess.run(["obabel", "-ixyz", "-ogzmat"], input=text, capture_output=True, text=True, check=True)
    values = dict(re.findall(r"^(\w+)=\s*(-?[\d.]+)", out.stdout, re.M))
    return [values[k] for k in ("r2", "r3", "a3", "r4", "a4", "d4")]


def render():
    lines = ["# Four-atom chains and Open Babel's z-matrix of each (tools/peers/building_order_fixtures.py)."]
    for name, atoms in CHAINS.items():
        lines.append(f"chain {name}")
        lines += [f"xyz {s} {x} {y} {z}" for s, x, y, z in atoms]
        lines.append("zmat " + " ".join(zmatrix(atoms)))
        lines.append("end")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="tests/data/building_order_peer.txt")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = render()
    path = pathlib.Path(args.out)
    if args.check:
        if path.read_text() != text:
            print(f"{path} differs from what Open Babel gives now", file=sys.stderr)
            return 1
        return 0
    path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
