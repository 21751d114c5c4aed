#!/usr/bin/python3
"""Writes tests/data/molecules/perception_rings.tsv: small ring systems with RDKit's ring answers, for the
tests of the perception bridge (tests/support/MoleculeTable.h reads the blocks; see molecule_tables.py for
the form).

Run with Debian's python3 (python3-rdkit):
    tools/samples/perception_fixtures.py tests/data/molecules/perception_rings.tsv

Per molecule: the heavy atoms (element, charge, x y z of RDKit's 2D depiction) and the bonds in a Kekule form
(order 1 to 3, arom 1 for RDKit's aromatic bonds). Answers: ring_size, per atom the size of its smallest
ring (0: in no ring); junctions, the atoms that are spiro atoms or bridgeheads (rdMolDescriptors) or ends of
a bond that is the only bond two of RDKit's smallest rings share.
"""
import sys

from rdkit import Chem
from rdkit.Chem import rdDepictor
from rdkit.Chem import rdMolDescriptors as descriptors

MOLECULES = [
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("decalin", "C1CCC2CCCCC2C1"),
    ("spiro[4.5]decane", "C1CCC2(C1)CCCCC2"),
    ("norbornane", "C1CC2CCC1C2"),
    ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("indole", "c1ccc2[nH]ccc2c1"),
]


def junctions(mol):
    atoms = set()
    for count in (descriptors.CalcNumSpiroAtoms, descriptors.CalcNumBridgeheadAtoms):
        found = []
        count(mol, atoms=found)
        atoms.update(found)
    rings = [set(r) for r in mol.GetRingInfo().BondRings()]
    for i in range(len(rings)):
        for j in range(i + 1, len(rings)):
            shared = rings[i] & rings[j]
            if len(shared) == 1:
                bond = mol.GetBondWithIdx(shared.pop())
                atoms.update((bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()))
    return sorted(atoms)


def block(name, smiles):
    mol = Chem.MolFromSmiles(smiles)
    rdDepictor.Compute2DCoords(mol)
    ring_info = mol.GetRingInfo()
    kekule = Chem.Mol(mol)
    Chem.Kekulize(kekule, clearAromaticFlags=True)
    conformer = mol.GetConformer()
    lines = ["molecule " + name, "source " + smiles,
             "atoms %d element charge x y z" % mol.GetNumAtoms()]
    for atom in mol.GetAtoms():
        p = conformer.GetAtomPosition(atom.GetIdx())
        lines.append("%d %d %.4f %.4f 0" % (atom.GetAtomicNum(), atom.GetFormalCharge(), p.x, p.y))
    lines.append("bonds %d a b order arom" % mol.GetNumBonds())
    for bond, plain in zip(mol.GetBonds(), kekule.GetBonds()):
        lines.append("%d %d %d %d" % (bond.GetBeginAtomIdx(), bond.GetEndAtomIdx(),
                                      int(plain.GetBondTypeAsDouble()), int(bond.GetIsAromatic())))
    sizes = [ring_info.MinAtomRingSize(a.GetIdx()) for a in mol.GetAtoms()]
    lines.append("ring_size " + " ".join(map(str, sizes)))
    lines.append("junctions " + " ".join(map(str, junctions(mol))))
    lines.append("end")
    return lines


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = ["# Written by tools/samples/perception_fixtures.py from RDKit's answers; do not edit."]
    for name, smiles in MOLECULES:
        out += block(name, smiles)
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
