#!/usr/bin/env python3
"""Writes tests/data/molecules/typed_labels.txt: typed labels and RDKit's reading of the molecule each one
stands for, for the test of the label builder.

A label is built alone ("alone") or typed on the end atom of a methyl group ("methyl": a model CH3-C with the
second carbon selected; the label takes its place); "filled" is the methyl host with the model's automatic
rectification on, which fills the open valences of the label's atoms with hydrogens. Each line is
    <label> <host> <smiles> <atoms> <bonds>
where <atoms> is the sorted list of atom descriptors "element:heavy neighbours:hydrogens", followed by
":<formal charge>" (signed) for a charged atom, and <bonds> the
sorted list of bond descriptors "element-element:order" (elements in sorted order; aromatic rings in a
Kekule form) of the molecule with its hydrogens added (Chem.AddHs), both joined by ",". Hydrogens count as atoms of their own. Run from the source
tree with Debian's python3 (python3-rdkit): tools/peers/typed_label_fixtures.py [--out <file>]; with --check
the file is compared with what RDKit gives now and left as it is.
"""
import argparse
import pathlib
import sys

try:
    from rdkit import Chem
except ImportError:  # the check is skipped where RDKit is not installed
    print("typed_label_fixtures: RDKit is not installed", file=sys.stderr)
    sys.exit(77)

# (label, host, SMILES of the whole molecule)
LABELS = [
    ("CH3CH2OH", "alone", "CCO"),
    ("CH2CH2", "alone", "C=C"),
    ("CH3CH3", "alone", "CC"),
    ("CH3(CH2)3CH3", "alone", "CCCCC"),
    ("NH4+", "alone", "[NH4+]"),
    ("OH-", "alone", "[OH-]"),
    ("H2NCH2CH2OH", "alone", "NCCO"),
    ("C2H5", "methyl", "CCC"),
    ("CH3", "methyl", "CC"),
    ("OH", "methyl", "CO"),
    ("NH2", "methyl", "CN"),
    ("CH2OH", "methyl", "CCO"),
    ("(CH2)3CH3", "methyl", "CCCCC"),
    ("CH2Ph", "methyl", "CCc1ccccc1"),
    ("COOH", "methyl", "CC(=O)O"),
    ("Ph", "methyl", "Cc1ccccc1"),
    ("OMe", "methyl", "COC"),
    ("tBu", "methyl", "CC(C)(C)C"),
    ("CF3", "methyl", "CC(F)(F)F"),
    ("NO2", "methyl", "C[N+](=O)[O-]"),
    ("NH3+", "methyl", "C[NH3+]"),
    ("O-", "methyl", "C[O-]"),
    ("SO3H", "methyl", "CS(=O)(=O)O"),
    ("Me", "methyl", "CC"),
    ("Et", "methyl", "CCC"),
    ("iPr", "methyl", "CC(C)C"),
    ("CN", "methyl", "CC#N"),
    ("CHO", "methyl", "CC=O"),
    ("OAc", "methyl", "COC(C)=O"),
    ("NMe2", "methyl", "CN(C)C"),
    ("CCl3", "methyl", "CC(Cl)(Cl)Cl"),
    ("O", "filled", "CO"),
    ("N", "filled", "CN"),
    ("CH2", "filled", "CC"),
    ("OC", "filled", "COC"),
    ("SH", "filled", "CS"),
    ("CH2CH2CH3", "filled", "CCCC"),
]


def describe(smiles):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    Chem.Kekulize(mol, clearAromaticFlags=True)
    atoms = []
    for atom in mol.GetAtoms():
        heavy = sum(1 for n in atom.GetNeighbors() if n.GetAtomicNum() != 1)
        hydrogens = sum(1 for n in atom.GetNeighbors() if n.GetAtomicNum() == 1)
        charge = atom.GetFormalCharge()
        atoms.append(f"{atom.GetSymbol()}:{heavy}:{hydrogens}" + (f":{charge:+d}" if charge else ""))
    bonds = []
    for bond in mol.GetBonds():
        pair = sorted([bond.GetBeginAtom().GetSymbol(), bond.GetEndAtom().GetSymbol()])
        bonds.append("-".join(pair) + f":{int(bond.GetBondTypeAsDouble())}")
    return ",".join(sorted(atoms)), ",".join(sorted(bonds))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default="tests/data/molecules/typed_labels.txt")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    lines = ["# label host smiles atoms bonds (tools/peers/typed_label_fixtures.py)"]
    for label, host, smiles in LABELS:
        atoms, bonds = describe(smiles)
        lines.append(f"{label} {host} {smiles} {atoms} {bonds}")
    text = "\n".join(lines) + "\n"
    out = pathlib.Path(args.out)
    if args.check:
        if out.read_text() != text:
            print(f"{out} differs from what RDKit gives", file=sys.stderr)
            return 1
        return 0
    out.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
