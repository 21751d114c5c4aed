#!/usr/bin/python3
# Writes peptide_3d.mol: RDKit's molfile of PyMOL's test peptide (pymol-data, test/dat/pept.pdb; 107 heavy
# atoms with their crystal coordinates), read with RDKit's residue templates, for the symmetry perception of
# many identical copies of one molecule with stereo from coordinates.
# Run with Debian's python3: /usr/bin/python3 make_peptide_3d.py
import os

from rdkit import Chem

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = "/usr/share/pymol/test/dat/pept.pdb"


def main():
    mol = Chem.MolFromPDBFile(SOURCE, removeHs=False)
    mol.SetProp("_Name", "pept.pdb of pymol-data")
    Chem.MolToMolFile(mol, os.path.join(HERE, "peptide_3d.mol"))


if __name__ == "__main__":
    main()
