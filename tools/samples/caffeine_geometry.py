#!/usr/bin/python3
"""Writes the caffeine molecule the samples and the rendering tests share: RDKit 3D coordinates from a
seeded ETKDG embedding, relaxed with MMFF94, as a plain atom and bond table (Kekule bond orders), or with
--pdb as a small-molecule PDB file whose CONECT records give each bond once (no bond orders).

Run with Debian's python3 (python3-rdkit): tools/samples/caffeine_geometry.py > tests/data/caffeine_rdkit.tsv
and tools/samples/caffeine_geometry.py --pdb > tests/data/host/caffeine.pdb
"""
import sys
from rdkit import Chem
from rdkit.Chem import AllChem

from atom_table import write_atom_table

SMILES = "CN1C=NC2=C1C(=O)N(C(=O)N2C)C"

mol = Chem.AddHs(Chem.MolFromSmiles(SMILES))
params = AllChem.ETKDGv3()
params.randomSeed = 42
if AllChem.EmbedMolecule(mol, params) != 0:
    sys.exit("caffeine_geometry: embedding failed")
if AllChem.MMFFOptimizeMolecule(mol, maxIters=2000) != 0:
    sys.exit("caffeine_geometry: MMFF did not converge")
if sys.argv[1:] == ["--pdb"]:
    mol.SetProp("_Name", "caffeine")
    sys.stdout.write(Chem.MolToPDBBlock(mol, flavor=8))
    sys.exit(0)
Chem.Kekulize(mol, clearAromaticFlags=True)
write_atom_table(sys.stdout, mol, "caffeine %s; RDKit %s, ETKDGv3 seed 42, MMFF94; coordinates in angstrom"
                 % (SMILES, Chem.rdBase.rdkitVersion))
