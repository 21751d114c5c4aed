#!/usr/bin/python3
"""Writes tests/data/molecules/fanned_centres_2d.sdf: centres of four drawn bonds as RDKit's CoordGen layout
draws them, three plain bonds in a fan (60 and 90 degrees apart) and the marked one across from them, so
that the marked bond spans more than 175 degrees while no two bonds lie in a line. Each record carries
RDKit's new CIP labeller's reading of the molfile as the data item "labels" ("i:X", atoms numbered from 0).

The list is by hand: the aminofluoroethanol of an outside SD record in both configurations, and crowded
polyhalo alcohols.

Run from the source tree: tools/peers/fanned_centre_fixtures.py [--out tests/data/molecules/fanned_centres_2d.sdf]
"""
import argparse
import pathlib

from cage_centre_fixtures import drawn, write

FANNED = [
    ("1-amino-1-fluoroethanol", "C[C@@](F)(O)N"),
    ("1-amino-1-fluoroethanol, mirror image", "C[C@](F)(O)N"),
    ("tribromofluorochloroethanol", "O[C@](F)(Cl)C(Br)(Br)Br"),
    ("bromochloropentafluoropropanol", "O[C@@](Cl)(Br)C(F)(F)C(F)(F)F"),
    ("bromochlorodimethylethanediol", "C[C@](O)(Cl)[C@@](C)(O)Br"),
    ("bromochloroiodotrifluorobutanol", "O[C@@H](C(F)(F)F)[C@](Cl)(Br)I"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "molecules" / "fanned_centres_2d.sdf"))
    args = parser.parse_args()
    write(args.out, [(name, drawn(smiles, coordgen=True)) for name, smiles in FANNED])


if __name__ == "__main__":
    main()
