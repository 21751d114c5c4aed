#!/usr/bin/python3
# Writes superatoms.sdf: RDKit's molfiles, V2000 then V3000, of molecules whose groups are superatom
# S-groups (type SUP with a label), for the contraction of S-groups into core superatoms. The last molecule's
# group is joined twice by one outer atom, which no single superatom bond can stand for.
# Run with Debian's python3: /usr/bin/python3 make_superatom_files.py
import os

from rdkit import Chem
from rdkit.Chem import AllChem

HERE = os.path.dirname(os.path.abspath(__file__))
# SMILES, then per group its label and atom indices.
MOLECULES = [
    ("chlorobenzene", "Clc1ccccc1", [("Ph", [1, 2, 3, 4, 5, 6])]),
    ("ethyl benzoate", "c1ccccc1C(=O)OCC", [("CO2Et", [6, 7, 8, 9, 10])]),
    ("anisole and phenyl", "COc1ccc(cc1)-c1ccccc1", [("OMe", [0, 1]), ("Ph", [8, 9, 10, 11, 12, 13])]),
    ("acetyl on nitrogen", "CC(=O)N1CCCC1", [("Ac", [0, 1, 2])]),
    ("bridged group", "C1CC2CCC1C2", [("X", [0, 1, 2, 3, 4, 5])]),
]


def main():
    blocks = []
    for version in (2000, 3000):
        for name, smiles, groups in MOLECULES:
            mol = Chem.MolFromSmiles(smiles)
            AllChem.Compute2DCoords(mol)
            mol.SetProp("_Name", name)
            for label, atoms in groups:
                group = Chem.CreateMolSubstanceGroup(mol, "SUP")
                for a in atoms:
                    group.AddAtomWithIdx(a)
                group.SetProp("LABEL", label)
            block = Chem.MolToV3KMolBlock(mol) if version == 3000 else Chem.MolToMolBlock(mol)
            blocks.append(block + "$$$$\n")
    with open(os.path.join(HERE, "superatoms.sdf"), "w") as out:
        out.write("".join(blocks))


if __name__ == "__main__":
    main()
