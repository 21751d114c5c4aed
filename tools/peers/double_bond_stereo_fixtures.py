#!/usr/bin/python3
"""Writes tests/data/molecules/double_bond_stereo_2d.sdf: structures of the stereo set whose conversion left a
double bond on the side opposite its drawn configuration, as RDKit 2D depictions with wedges (the drawings
tools/peers/check_3d.py hands the converter), for the test that each conversion keeps every double bond's
descriptor: an iminium conjugated with an enamine (its C=N+ drawn with a configuration the line notation
leaves open), an azoxy group beside a C=C, and a rifamycin-like ansa macrolactam whose ring closes beside
its trisubstituted C=C.

Run from the source tree: tools/peers/double_bond_stereo_fixtures.py [OUT], OUT by default
tests/data/molecules/double_bond_stereo_2d.sdf.
"""
import pathlib
import sys

from rdkit import RDLogger

from open_cage_fixtures import write  # the same drawings, with wedges

RDLogger.DisableLog("rdApp.*")

MOLECULES = [
    ("enaminoiminium perchlorate", "CC(/C=C(\\C)Nc1ccccc1)=[NH+]c1ccccc1.[O-][Cl+3]([O-])([O-])[O-]"),
    ("alkenyl azoxy ketone", "C(C)(C(=O)C)N=[N+](/C=C/CCCC)[O-]"),
    ("ansa macrolactam",
     "Oc1c2c3c(nc4cc(C)ccn43)c3c4c(c(C)c(O)c13)O[C@@](C)(C4=O)O/C=C/[C@H](OC)[C@@H](C)[C@@H](OC(C)=O)[C@H](C)"
     "[C@H](O)[C@H](C)[C@@H](O)[C@@H](C)/C=C/C=C(/C)C(=O)N2"),
]


if __name__ == "__main__":
    default = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "molecules" / "double_bond_stereo_2d.sdf"
    write(sys.argv[1] if len(sys.argv) > 1 else str(default), MOLECULES)
