#!/usr/bin/python3
"""Writes typing_molecules.sdf: small molecules for the SYBYL atom-type checks, with their hydrogens and 3D
coordinates from Debian's RDKit (ETKDGv3 from a fixed seed, then MMFF94), so that bond angles are real.

    tests/data/fileio/sybyl/make_typing_fixture.py
"""
import os
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

MOLECULES = [
    ("methane", "C"),
    ("benzene", "c1ccccc1"),
    ("acetate", "CC(=O)[O-]"),
    ("acetic acid", "CC(=O)O"),
    ("guanidinium", "NC(=[NH2+])N"),
    ("dimethyl sulfoxide", "CS(C)=O"),
    ("dimethyl sulfone", "CS(C)(=O)=O"),
    ("dimethyl sulfide", "CSC"),
    ("aniline", "Nc1ccccc1"),
    ("N-methylaniline", "CNc1ccccc1"),
    ("nitromethane", "C[N+](=O)[O-]"),
    ("phosphate", "OP(=O)([O-])[O-]"),
    ("acetamide", "CC(=O)N"),
    ("pyridinium", "c1cc[nH+]cc1"),
    ("acetonitrile", "CC#N"),
    ("methylammonium", "C[NH3+]"),
    ("methanesulfonate", "CS(=O)(=O)[O-]"),
    ("methanesulfinate", "CS(=O)[O-]"),
    ("N-nitrosodimethylamine", "CN(C)N=O"),
    ("3-aminocrotononitrile", "CC(N)=CC#N"),
    ("acetaldehyde hydrazone", "CC=NN"),
    ("acetone oxime", "CC(C)=NO"),
]


def write_fixture(out, molecules):
    """Writes the (name, SMILES) molecules to the SD file `out`: 0, or 1 when one cannot be embedded."""
    writer = Chem.SDWriter(out)
    writer.SetKekulize(True)
    for name, smiles in molecules:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        params = AllChem.ETKDGv3()
        params.randomSeed = 42
        if AllChem.EmbedMolecule(mol, params) != 0:
            print("cannot embed %s" % name, file=sys.stderr)
            return 1
        AllChem.MMFFOptimizeMolecule(mol)
        mol.SetProp("_Name", name)
        writer.write(mol)
    writer.close()
    print("wrote %d molecules to %s" % (len(molecules), out))
    return 0


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typing_molecules.sdf")
    return write_fixture(out, MOLECULES)


if __name__ == "__main__":
    sys.exit(main())
