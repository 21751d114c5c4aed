#!/usr/bin/python3
"""Judges molfiles that the control wrote from its model through the core molecule beside their sources:
RDKit reads each of our records and the matching source record, and they must give the same canonical
SMILES (isotopes and charges in it) and the same element, charge and isotope mass atom by atom.

  check_core_molfiles.py OURS.sdf SOURCE [SOURCE...]

A SOURCE is an SD file (all its records) or a table in the form of tests/data/caffeine_rdkit.tsv ("atoms N",
N rows "index symbol charge x y z", "bonds M", M rows "a b order"; the symbol "D" is hydrogen of mass 2).
The sources' records are taken in order. Prints one line per disagreement and "N agreed, M differed"; exits
1 when any record differs. Run with Debian's python (python3-rdkit).
"""
import sys

from rdkit import Chem, RDLogger
from rdkit.Geometry import Point3D

RDLogger.DisableLog("rdApp.*")


def table_molecule(path):
    mol = Chem.RWMol()
    positions = []
    section = None
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] in ("atoms", "bonds"):
                section = words[0]
                continue
            if section == "atoms":
                symbol = words[1]
                atom = Chem.Atom("H" if symbol == "D" else symbol)
                if symbol == "D":
                    atom.SetIsotope(2)
                atom.SetFormalCharge(int(words[2]))
                mol.AddAtom(atom)
                positions.append(Point3D(*map(float, words[3:6])))
            else:
                order = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}[int(words[2])]
                mol.AddBond(int(words[0]) - 1, int(words[1]) - 1, order)
    conformer = Chem.Conformer(mol.GetNumAtoms())
    for i, p in enumerate(positions):
        conformer.SetAtomPosition(i, p)
    conformer.Set3D(True)
    mol.AddConformer(conformer)
    mol = mol.GetMol()
    Chem.SanitizeMol(mol)
    Chem.AssignStereochemistryFrom3D(mol)
    return mol


def sources(paths):
    for path in paths:
        if path.endswith(".sdf"):
            for mol in Chem.SDMolSupplier(path, removeHs=False):
                yield mol
        else:
            yield table_molecule(path)


def atoms(mol):
    return [(a.GetSymbol(), a.GetFormalCharge(), a.GetIsotope()) for a in mol.GetAtoms()]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    ours = list(Chem.SDMolSupplier(sys.argv[1], removeHs=False))
    reference = list(sources(sys.argv[2:]))
    agreed = differed = 0
    if len(ours) != len(reference):
        print("%d records of ours, %d of the sources" % (len(ours), len(reference)))
        differed += 1
    for n, (mine, theirs) in enumerate(zip(ours, reference), 1):
        if mine is None or theirs is None:
            print("record %d: %s cannot be read" % (n, "ours" if mine is None else "the source"))
            differed += 1
            continue
        a, b = Chem.MolToSmiles(mine), Chem.MolToSmiles(theirs)
        if a != b:
            print("record %d: SMILES %s, source %s" % (n, a, b))
            differed += 1
        elif atoms(mine) != atoms(theirs):
            print("record %d: atoms %s, source %s" % (n, atoms(mine), atoms(theirs)))
            differed += 1
        else:
            agreed += 1
    print("%d agreed, %d differed" % (agreed, differed))
    sys.exit(1 if differed else 0)


if __name__ == "__main__":
    main()
