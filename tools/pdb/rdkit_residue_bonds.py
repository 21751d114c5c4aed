#!/usr/bin/python3
"""The bonds RDKit gives inside the residues of the 20 amino acids, one line per bond:

  <residue name> <atom name> <atom name> <order>

atom names trimmed and the pair sorted, lines sorted. The macromolecule reader's test compares the bonds its
residue templates make with these (tests/fileio/PDBReaderTest.cpp).

  rdkit_residue_bonds.py FILE.pdb > table.tsv
      RDKit's PDB reader on a file, proximity bonding on (bond orders from RDKit's standard-residue table),
      the first residue of each amino acid. With proximity bonding off RDKit's reader makes only the bonds
      of CONECT records: no bond inside a standard residue, so there is nothing to compare.
  rdkit_residue_bonds.py --templates TABLE.tsv PEPTIDE.pdb
      RDKit's own residue templates, which know no geometry: the peptide ACDEFGHIKLMNPQRSTVWY built by
      MolFromSequence, in its Kekule form; the table of its bonds, and the peptide's heavy atoms placed by
      RDKit's embedding (random start, seed 7) as a PDB file without CONECT records, for our reader to read.
  rdkit_residue_bonds.py --check TABLE.tsv
      Builds the template table again and fails when it differs from TABLE.tsv.
"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

AMINO = "ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL".split()
ORDERS = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3}


def row(name, a, b, bond):
    pair = sorted([a.GetName().strip(), b.GetName().strip()])
    return "%s %s %s %d" % (name, pair[0], pair[1], ORDERS.get(bond.GetBondType(), 4))


def file_table(path):
    mol = Chem.MolFromPDBFile(path, removeHs=False, sanitize=False)
    first = {}
    for atom in mol.GetAtoms():
        info = atom.GetPDBResidueInfo()
        key = (info.GetChainId(), info.GetResidueNumber(), info.GetInsertionCode())
        if info.GetResidueName() in AMINO and info.GetAltLoc().strip() == "":
            first.setdefault(info.GetResidueName(), key)
    rows = []
    for bond in mol.GetBonds():
        ia, ib = bond.GetBeginAtom().GetPDBResidueInfo(), bond.GetEndAtom().GetPDBResidueInfo()
        name = ia.GetResidueName()
        ka = (ia.GetChainId(), ia.GetResidueNumber(), ia.GetInsertionCode())
        kb = (ib.GetChainId(), ib.GetResidueNumber(), ib.GetInsertionCode())
        if ka != kb or first.get(name) != ka or ia.GetAltLoc().strip() or ib.GetAltLoc().strip():
            continue
        rows.append(row(name, ia, ib, bond))
    missing = [n for n in AMINO if n not in first]
    if missing:
        sys.stderr.write("residues not in the file: %s\n" % " ".join(missing))
    return "".join(r + "\n" for r in sorted(rows))


def peptide():
    mol = Chem.MolFromSequence("ACDEFGHIKLMNPQRSTVWY")
    Chem.Kekulize(mol, clearAromaticFlags=True)
    return mol


def template_table(mol):
    rows = []
    for bond in mol.GetBonds():
        ia, ib = bond.GetBeginAtom().GetPDBResidueInfo(), bond.GetEndAtom().GetPDBResidueInfo()
        if ia.GetResidueNumber() == ib.GetResidueNumber():
            rows.append(row(ia.GetResidueName(), ia, ib, bond))
    return "".join(r + "\n" for r in sorted(rows))


def peptide_pdb(mol):
    with_h = Chem.AddHs(mol, addCoords=False, addResidueInfo=True)
    if AllChem.EmbedMolecule(with_h, randomSeed=7, useRandomCoords=True) != 0:
        raise SystemExit("the peptide could not be embedded")
    heavy = Chem.RemoveHs(with_h)
    # No CONECT records (RDKit writes them for double bonds), so that every bond our reader makes comes from
    # its templates.
    lines = Chem.MolToPDBBlock(heavy).splitlines(True)
    return "".join(line for line in lines if not line.startswith("CONECT"))


def main(argv):
    if len(argv) == 4 and argv[1] == "--templates":
        mol = peptide()
        with open(argv[2], "w") as out:
            out.write(template_table(mol))
        with open(argv[3], "w") as out:
            out.write(peptide_pdb(mol))
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2]) as f:
            stored = f.read()
        if stored != template_table(peptide()):
            sys.stderr.write("%s differs from RDKit's residue templates\n" % argv[2])
            return 1
        return 0
    if len(argv) == 2:
        sys.stdout.write(file_table(argv[1]))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
