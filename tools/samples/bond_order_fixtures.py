#!/usr/bin/python3
"""Writes the molecules of the bond-order and Kekule tests as typed atom and bond tables: RDKit builds each
molecule from its SMILES with explicit hydrogens, and every atom gets the building atom type a chemist
would give it (rules below, from RDKit's aromaticity and hybridisation).

Run with Debian's python3 (python3-rdkit): tools/samples/bond_order_fixtures.py > tests/data/bond_orders.tsv

One block per molecule:
    molecule <name> <SMILES>
    atoms <n>        rows: <index from 0> <symbol> <charge> <building atom type name, spaces as _>
    bonds <m>        rows: <a> <b> <Kekule order of RDKit> <1 when RDKit reads the bond as aromatic>
    end
"""
import sys

from rdkit import Chem

MOLECULES = [
    ("benzene", "c1ccccc1"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("pyrene", "c1cc2ccc3cccc4ccc(c1)c2c34"),
    ("azulene", "c1ccc2cccc2cc1"),
    ("pyridine", "c1ccncc1"),
    ("indole", "c1ccc2[nH]ccc2c1"),
    ("caffeine", "CN1C=NC2=C1C(=O)N(C(=O)N2C)C"),
    ("acetate", "CC(=O)[O-]"),
    ("nitromethane", "C[N+](=O)[O-]"),
    ("cyclopentadienide", "[cH-]1cccc1"),
    ("hexatriene", "C=CC=CC=C"),
    ("propyne", "CC#C"),
    ("phenylthiophene", "c1ccc(cc1)-c1cccs1"),
    ("thienylpyrazole", "c1cc(-c2cccs2)[nH]n1"),
    ("imidazopyridine", "c1ccn2ccnc2c1"),
    ("porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3"),
    ("pyrrolopyrrole", "c1cc2[nH]ccc2[nH]1"),
]


def has_double_to(atom, symbol):
    for b in atom.GetBonds():
        if b.GetBondType() == Chem.BondType.DOUBLE and b.GetOtherAtom(atom).GetSymbol() == symbol:
            return True
    return False


def building_type(atom):
    s = atom.GetSymbol()
    hyb = atom.GetHybridization()
    if s == "H":
        return "H"
    if s == "O":
        if atom.GetFormalCharge() == -1 or (atom.GetDegree() == 1 and any(
                n.GetSymbol() == "N" and n.GetFormalCharge() == 1 for n in atom.GetNeighbors())):
            return "O Carboxylate"
        if atom.GetDegree() == 1:
            return "O Carboxylate" if any(
                n.GetSymbol() == "C" and any(o.GetFormalCharge() == -1 for o in n.GetNeighbors())
                for n in atom.GetNeighbors()) else "O Carbonyl"
        return "O Ether"
    if s == "N":
        if atom.GetFormalCharge() == 1 and any(n.GetSymbol() == "O" for n in atom.GetNeighbors()):
            return "N Nitro"
        if atom.GetIsAromatic() and atom.IsInRingSize(5):
            return "N Pyrrole" if atom.GetDegree() == 3 else "N Pyridine"
        if atom.GetIsAromatic() and atom.GetDegree() == 2:
            return "N Pyridine"
        return "N Amide" if hyb == Chem.HybridizationType.SP2 else "N Amine"
    if s == "C":
        if any(o.GetSymbol() == "O" and o.GetFormalCharge() == -1 for o in atom.GetNeighbors()):
            return "C Carboxylate"
        if has_double_to(atom, "O"):
            return "C Carbonyl"
        if atom.GetIsAromatic():
            return "C Benzene"
        if hyb == Chem.HybridizationType.SP:
            return "C Alkyne"
        if hyb == Chem.HybridizationType.SP2:
            return "C Alkene"
        return "C Alkane"
    if s == "S" and atom.GetIsAromatic():
        return "S Thiophene"
    sys.exit("bond_order_fixtures: no type rule for " + s)


def main():
    out = sys.stdout
    out.write("# Typed molecules for the bond-order tests; RDKit %s; written by tools/samples/bond_order_fixtures.py\n"
              % Chem.rdBase.rdkitVersion)
    for name, smiles in MOLECULES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        types = [building_type(a) for a in mol.GetAtoms()]
        kek = Chem.Mol(mol)
        Chem.Kekulize(kek, clearAromaticFlags=True)
        out.write("molecule %s %s\n" % (name, smiles))
        out.write("atoms %d\n" % mol.GetNumAtoms())
        for a, t in zip(mol.GetAtoms(), types):
            out.write("%d %s %d %s\n" % (a.GetIdx(), a.GetSymbol(), a.GetFormalCharge(), t.replace(" ", "_")))
        out.write("bonds %d\n" % mol.GetNumBonds())
        for b, kb in zip(mol.GetBonds(), kek.GetBonds()):
            out.write("%d %d %d %d\n" % (b.GetBeginAtomIdx(), b.GetEndAtomIdx(), int(kb.GetBondTypeAsDouble()),
                                         1 if b.GetIsAromatic() else 0))
        out.write("end\n")


if __name__ == "__main__":
    main()
