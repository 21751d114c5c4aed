#!/usr/bin/python3
# Writes ring_bond_counts.sdf: RDKit's molfiles of a few ring systems with every atom's ring-bond count
# asked "as drawn" (M  RBC value -2), each with a data item "rdkit" holding the counts RDKit reads, one per
# atom in atom order. Run with Debian's python3: /usr/bin/python3 make_ring_bond_files.py
import os
import re

from rdkit import Chem

HERE = os.path.dirname(os.path.abspath(__file__))
SMILES = [
    ("methylcyclopropane", "CC1CC1"),
    ("bicyclohexylmethyl", "CC1CC1C2CCC3CC23"),
    ("spiro", "C1CCC2(C1)CCCC2"),
    ("norbornane", "C1CC2CCC1C2"),
    ("cubane", "C12C3C4C1C5C2C3C45"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("macrocycle with chain", "OCC1CCCCCCCCCCC1"),
    ("chain", "CCCCO"),
]


def main():
    blocks = []
    for name, text in SMILES:
        mol = Chem.MolFromSmiles(text)
        mol.SetProp("_Name", name)
        block = Chem.MolToMolBlock(mol, kekulize=True)
        atoms = list(range(1, mol.GetNumAtoms() + 1))
        lines = "".join("M  RBC%3d" % len(atoms[i:i + 8]) + "".join("%4d%4d" % (a, -2) for a in atoms[i:i + 8]) + "\n"
                        for i in range(0, len(atoms), 8))
        block = block.replace("M  END", lines + "M  END")
        query = Chem.MolFromMolBlock(block)
        counts = [re.search(r"AtomRingBondCount (-?\d+) = val", a.DescribeQuery()).group(1) for a in query.GetAtoms()]
        blocks.append(block + "> <rdkit>\n" + " ".join(counts) + "\n\n$$$$\n")
    with open(os.path.join(HERE, "ring_bond_counts.sdf"), "w") as out:
        out.write("".join(blocks))


if __name__ == "__main__":
    main()
