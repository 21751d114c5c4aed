#!/usr/bin/env python3
"""Prints the bond length, angle and dihedral that the view's hover popup shows for atoms of the shared
caffeine table (tests/data/caffeine_rdkit.tsv), measured by RDKit on the same coordinates; the view tests
hold these figures. Run with Debian's python3: /usr/bin/python3 tests/data/view/hover_measures.py"""
import os
from rdkit import Chem
from rdkit.Chem import rdMolTransforms as T
from rdkit.Geometry import Point3D

here = os.path.dirname(os.path.abspath(__file__))
lines = open(os.path.join(here, "..", "caffeine_rdkit.tsv")).read().split("\n")
n = int(lines[1].split()[1])
atoms = [l.split() for l in lines[2:2 + n]]
nb = int(lines[2 + n].split()[1])
bonds = [l.split() for l in lines[3 + n:3 + n + nb]]
mol = Chem.RWMol()
for a in atoms:
    mol.AddAtom(Chem.Atom(a[1]))
for b in bonds:
    mol.AddBond(int(b[0]) - 1, int(b[1]) - 1, Chem.BondType.SINGLE)
conf = Chem.Conformer(n)
for i, a in enumerate(atoms):
    conf.SetAtomPosition(i, Point3D(float(a[3]), float(a[4]), float(a[5])))
mol.AddConformer(conf)
c = mol.GetConformer()
print("bond 1-2 %.3f" % T.GetBondLength(c, 0, 1))
print("angle 1-2-3 %.1f" % T.GetAngleDeg(c, 0, 1, 2))
print("dihedral 16-1-2-3 %.1f" % T.GetDihedralDeg(c, 15, 0, 1, 2))
print("angle 15-1-2 %.1f" % T.GetAngleDeg(c, 14, 0, 1))
print("distance 1,3 %.3f" % T.GetBondLength(c, 0, 2))
