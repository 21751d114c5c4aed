#!/usr/bin/python3
"""Writes tests/data/molecules/cage_centres_2d.sdf: centres of cages drawn as RDKit 2D depictions with wedges,
the hydrogen implicit: ring atoms whose two ring bonds lie nearly in a line (175 to 185 degrees apart), the
mark on the bond out of the ring; and bridgeheads of bicyclo[2.2.2] systems whose rings RDKit's CoordGen
layout draws with the outline of chairs. Each record carries RDKit's new CIP labeller's reading of the molfile as the
data item "labels" ("i:X", atoms numbered from 0, blank separated).

The list is by hand: 3-quinuclidinyl benzilate from the stereo set in two atom orders, as RDKit lays it out
(the ester oxygen on the wide side of the line), and 3-quinuclidinyl acetate with the cage of that layout and
its two ring bonds at the centre each turned 4 degrees towards the ester oxygen (the narrow side, 175.5
degrees). The bridgeheads: a 9,10-dihydro-9,10-ethanoanthracene-1,4-dione with a dimethoxy ring and a
methyl on the quinone ring, cut down from a porphyrin conjugate of the stereo set.

Run from the source tree: tools/peers/cage_centre_fixtures.py [--out tests/data/molecules/cage_centres_2d.sdf]
"""
import argparse
import math
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler, rdDepictor
from rdkit.Geometry import Point3D

RDLogger.DisableLog("rdApp.*")

BENZILATE = [
    ("3-quinuclidinyl benzilate", "O=C(O[C@H]1CN2CCC1CC2)[C@](O)(c1ccccc1)c1ccc([125I])cc1"),
    ("3-quinuclidinyl benzilate, written from the carbinol", "[C@@](c1ccccc1)(c1ccc([125I])cc1)(O)C(O[C@H]1CN2CCC1CC2)=O"),
]
BRIDGEHEADS = [
    ("ethanoanthracenedione, methyl", "COc1ccc(OC)c2c1[C@@H]1C3=C(C(=O)C(C)=CC3=O)[C@H]2c2ccccc21"),
]


def drawn(smiles, coordgen=False):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.SetPreferCoordGen(coordgen)
    rdDepictor.Compute2DCoords(mol)
    rdDepictor.SetPreferCoordGen(False)
    return mol


def labels(mol):
    read = Chem.MolFromMolBlock(Chem.MolToMolBlock(mol))
    rdCIPLabeler.AssignCIPLabels(read)
    return " ".join("%d:%s" % (a.GetIdx(), a.GetProp("_CIPCode")) for a in read.GetAtoms() if a.HasProp("_CIPCode"))


def bent_acetate():
    """The acetate on the benzilate's cage, the ring bonds at the centre turned 4 degrees each towards the
    oxygen, so that the oxygen leaves the line on its narrow side."""
    benzilate = drawn(BENZILATE[0][1])
    conf = benzilate.GetConformer()
    # Benzilate atoms 0-10 are O=C(O-cage); the acetate keeps them and adds its methyl where the carbinol was.
    acetate = Chem.MolFromSmiles("O=C(O[C@H]1CN2CCC1CC2)C")
    out = Chem.Conformer(acetate.GetNumAtoms())
    for i in range(11):
        out.SetAtomPosition(i, conf.GetAtomPosition(i))
    out.SetAtomPosition(11, conf.GetAtomPosition(11))
    centre = out.GetAtomPosition(3)
    oxygen = out.GetAtomPosition(2)
    towards = math.atan2(oxygen.y - centre.y, oxygen.x - centre.x)
    for ring_neighbour in (4, 8):
        p = out.GetAtomPosition(ring_neighbour)
        angle = math.atan2(p.y - centre.y, p.x - centre.x)
        turn = math.radians(4.0) * (1 if math.sin(towards - angle) > 0 else -1)
        r = math.hypot(p.x - centre.x, p.y - centre.y)
        out.SetAtomPosition(ring_neighbour, Point3D(centre.x + r * math.cos(angle + turn),
                                                    centre.y + r * math.sin(angle + turn), 0.0))
    out.Set3D(False)
    acetate.AddConformer(out, assignId=True)
    return acetate


def write(path, records):
    """The (name, drawn molecule) records with wedges, each with RDKit's labels as the item "labels"."""
    with open(path, "w") as f:
        for name, mol in records:
            Chem.WedgeMolBonds(mol, mol.GetConformer())
            mol.SetProp("_Name", name)
            f.write(Chem.MolToMolBlock(mol) + "> <labels>\n%s\n\n$$$$\n" % labels(mol))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "molecules" / "cage_centres_2d.sdf"))
    args = parser.parse_args()
    records = [(name, drawn(smiles)) for name, smiles in BENZILATE]
    records.append(("3-quinuclidinyl acetate, ring bonds bent towards the ester oxygen", bent_acetate()))
    records += [(name + ", CoordGen layout", drawn(smiles, coordgen=True)) for name, smiles in BRIDGEHEADS]
    write(args.out, records)


if __name__ == "__main__":
    main()
