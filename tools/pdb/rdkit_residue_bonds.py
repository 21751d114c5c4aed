#!/usr/bin/python3
"""Writes the bonds RDKit's PDB reader gives inside the first residue of each of the 20 amino acids of a
PDB file (distance bonding, bond orders from RDKit's standard-residue table), one line per bond:

  <residue name> <atom name> <atom name> <order>

atom names trimmed and the pair sorted, lines sorted. The macromolecule reader's test compares the bonds its
residue templates make with these (tests/fileio/PDBReaderTest.cpp).

Usage: rdkit_residue_bonds.py FILE.pdb > table.tsv
"""
import sys

from rdkit import Chem

AMINO = "ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL".split()


def main(path):
    mol = Chem.MolFromPDBFile(path, removeHs=False, sanitize=False)
    first = {}
    for atom in mol.GetAtoms():
        info = atom.GetPDBResidueInfo()
        key = (info.GetChainId(), info.GetResidueNumber(), info.GetInsertionCode())
        if info.GetResidueName() in AMINO and info.GetAltLoc().strip() == "":
            first.setdefault(info.GetResidueName(), key)
    rows = []
    for bond in mol.GetBonds():
        a, b = bond.GetBeginAtom(), bond.GetEndAtom()
        ia, ib = a.GetPDBResidueInfo(), b.GetPDBResidueInfo()
        name = ia.GetResidueName()
        ka = (ia.GetChainId(), ia.GetResidueNumber(), ia.GetInsertionCode())
        kb = (ib.GetChainId(), ib.GetResidueNumber(), ib.GetInsertionCode())
        if ka != kb or first.get(name) != ka or ia.GetAltLoc().strip() or ib.GetAltLoc().strip():
            continue
        pair = sorted([ia.GetName().strip(), ib.GetName().strip()])
        order = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3}.get(bond.GetBondType(), 4)
        rows.append("%s %s %s %d" % (name, pair[0], pair[1], order))
    missing = [n for n in AMINO if n not in first]
    if missing:
        sys.stderr.write("residues not in the file: %s\n" % " ".join(missing))
    sys.stdout.write("".join(r + "\n" for r in sorted(rows)))


if __name__ == "__main__":
    main(sys.argv[1])
