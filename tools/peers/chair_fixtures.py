#!/usr/bin/python3
"""Writes tests/data/molecules/chains_beside_chairs_2d.sdf: ring systems whose six-rings of sp3 carbons the
closure that frees a large ring's conjugated chains turned out of their chairs, as RDKit 2D depictions with
wedges (the way tools/peers/check_3d.py hands structures to the converter). The list is by hand: a
spirotetronate glycoside from the stereo set, whose macrocycle's dienes lay on each other as first closed and
whose decalin's saturated ring the freed chains twisted into a boat.

Run from the source tree: tools/peers/chair_fixtures.py [--out tests/data/molecules/chains_beside_chairs_2d.sdf]
"""
import argparse
import pathlib

from open_cage_fixtures import write

CHAINS_BESIDE_CHAIRS = [
    ("spirotetronate glycoside", "COC(=O)N[C@H]1[C@@H](C)O[C@@H](O[C@H]2C/C=C(/C)[C@@H]3C=C[C@@H]4[C@@H](O[C@H]5C[C@@H]"
     "(O[C@H]6C[C@@H](O)[C@@H](O[C@@H]7C[C@@H](O)[C@@H](OC)[C@H](C)O7)[C@H](C)O6)[C@@H](O)[C@H](C)O5)[C@@H](C)C[C@H](C)"
     "[C@H]4[C@]3(C)C(O)=C3C(=O)O[C@]4(C[C@@H](C)C(CO)=C[C@H]4/C=C\\2C)C3=O)C[C@]1(C)N"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "molecules" / "chains_beside_chairs_2d.sdf"))
    args = parser.parse_args()
    write(args.out, CHAINS_BESIDE_CHAIRS)


if __name__ == "__main__":
    main()
