#!/usr/bin/python3
"""Reads a PDB file with gemmi, Open Babel and RDKit and prints, per reader, the number of atoms of the first
model: "<reader> <count>". Used by the macromolecule writer's test on what we write."""
import subprocess
import sys

import gemmi
from rdkit import Chem

path = sys.argv[1]
st = gemmi.read_structure(path)
print("gemmi", sum(1 for _ in st[0].all()))
mol = Chem.MolFromPDBFile(path, removeHs=False, sanitize=False)
print("rdkit", mol.GetNumAtoms() if mol else -1)
out = subprocess.run(["obabel", "-ipdb", path, "-oxyz", "-l", "1"], capture_output=True, text=True).stdout
print("openbabel", int(out.split("\n", 1)[0]) if out else -1)
