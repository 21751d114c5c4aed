#!/usr/bin/python3
"""Writes the caffeine molecule the samples and the rendering tests share: RDKit 3D coordinates from a
seeded ETKDG embedding, relaxed with MMFF94, as a plain atom and bond table (Kekule bond orders).

Run with Debian's python3 (python3-rdkit): tools/samples/caffeine_geometry.py > tests/data/caffeine_rdkit.tsv
"""
import sys
from rdkit import Chem
from rdkit.Chem import AllChem

SMILES = "CN1C=NC2=C1C(=O)N(C(=O)N2C)C"

mol = Chem.AddHs(Chem.MolFromSmiles(SMILES))
params = AllChem.ETKDGv3()
params.randomSeed = 42
if AllChem.EmbedMolecule(mol, params) != 0:
    sys.exit("caffeine_geometry: embedding failed")
if AllChem.MMFFOptimizeMolecule(mol, maxIters=2000) != 0:
    sys.exit("caffeine_geometry: MMFF did not converge")
Chem.Kekulize(mol, clearAromaticFlags=True)
conf = mol.GetConformer()

out = sys.stdout
out.write("# caffeine %s; RDKit %s, ETKDGv3 seed 42, MMFF94; coordinates in angstrom\n"
          % (SMILES, Chem.rdBase.rdkitVersion))
out.write("atoms %d\n" % mol.GetNumAtoms())
for a in mol.GetAtoms():
    p = conf.GetAtomPosition(a.GetIdx())
    out.write("%d %s %d %.6f %.6f %.6f\n" % (a.GetIdx() + 1, a.GetSymbol(), a.GetFormalCharge(), p.x, p.y, p.z))
out.write("bonds %d\n" % mol.GetNumBonds())
for b in mol.GetBonds():
    out.write("%d %d %d\n" % (b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1, int(b.GetBondTypeAsDouble())))
