#!/usr/bin/python3
"""Writes a protected glycine, Boc-Gly-OMe, as a SYBYL Mol2 file of three substructures in chain A: BOC1
(the tert-butoxycarbonyl group), GLY2 and OME3 (the methyl ester's methoxy group), with hydrogens. BOC and
OME are the names of two entries of the substructure table. RDKit 3D coordinates from a seeded ETKDG
embedding, relaxed with MMFF94; Kekule bond orders, SYBYL types from the element and the bonds.

Run with Debian's python3 (python3-rdkit): tools/samples/protected_peptide.py > tests/data/host/boc_gly_ome.mol2
"""
import sys
from rdkit import Chem
from rdkit.Chem import AllChem

# Heavy atoms in SMILES order: BOC (carbonyl C, O, ester O, quaternary C, three methyls), GLY (N, CA, C, O),
# OME (O, CH3).
SMILES = "C(=O)(OC(C)(C)C)NCC(=O)OC"
RESIDUES = [("BOC", ["C", "O", "O1", "CT", "C1", "C2", "C3"]),
            ("GLY", ["N", "CA", "C", "O"]),
            ("OME", ["O", "CH3"])]
SYBYL = {"C": "C.3", "N": "N.am", "O": "O.3", "H": "H"}

mol = Chem.MolFromSmiles(SMILES)
heavy = [(number, name) for number, (_, atoms) in enumerate(RESIDUES, 1) for name in atoms]
if len(heavy) != mol.GetNumAtoms():
    sys.exit("protected_peptide: the residue table does not cover the atoms")
mol = Chem.AddHs(mol)
params = AllChem.ETKDGv3()
params.randomSeed = 42
if AllChem.EmbedMolecule(mol, params) != 0:
    sys.exit("protected_peptide: embedding failed")
if AllChem.MMFFOptimizeMolecule(mol, maxIters=2000) != 0:
    sys.exit("protected_peptide: MMFF did not converge")
Chem.Kekulize(mol, clearAromaticFlags=True)
position = mol.GetConformer().GetPositions()


def residue_of(atom):
    index = atom.GetIdx() if atom.GetAtomicNum() != 1 else atom.GetNeighbors()[0].GetIdx()
    return heavy[index][0]


out = ["@<TRIPOS>MOLECULE", "Boc-Gly-OMe", "%d %d %d 0 0" % (mol.GetNumAtoms(), mol.GetNumBonds(), len(RESIDUES)),
       "SMALL", "NO_CHARGES", "", "@<TRIPOS>ATOM"]
hydrogens = 0
for atom in mol.GetAtoms():
    i = atom.GetIdx()
    number = residue_of(atom)
    if atom.GetAtomicNum() == 1:
        hydrogens += 1
        name = "H%d" % hydrogens
    else:
        name = heavy[i][1]
    kind = SYBYL[atom.GetSymbol()]
    if atom.GetSymbol() in ("C", "O") and any(b.GetBondType() == Chem.BondType.DOUBLE for b in atom.GetBonds()):
        kind = atom.GetSymbol() + ".2"
    x, y, z = position[i]
    out.append("%7d %-6s %9.4f %9.4f %9.4f %-6s %3d %s%d 0.0000" % (i + 1, name, x, y, z, kind, number,
                                                                   RESIDUES[number - 1][0], number))
out.append("@<TRIPOS>BOND")
for bond in mol.GetBonds():
    order = "2" if bond.GetBondType() == Chem.BondType.DOUBLE else "1"
    ends = sorted((bond.GetBeginAtom(), bond.GetEndAtom()), key=lambda a: a.GetSymbol())
    if [a.GetSymbol() for a in ends] == ["C", "N"] and any(
            b.GetBondType() == Chem.BondType.DOUBLE and b.GetOtherAtom(ends[0]).GetSymbol() == "O"
            for b in ends[0].GetBonds()):
        order = "am"  # the amide bond
    out.append("%6d %5d %5d %s" % (bond.GetIdx() + 1, bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1, order))
out.append("@<TRIPOS>SUBSTRUCTURE")
for number, (name, _) in enumerate(RESIDUES, 1):
    root = next(a.GetIdx() + 1 for a in mol.GetAtoms() if a.GetAtomicNum() != 1 and residue_of(a) == number)
    out.append("%6d %-7s %5d %-8s 1 A     %s" % (number, "%s%d" % (name, number), root,
                                                 "RESIDUE" if name == "GLY" else "GROUP", name))
sys.stdout.write("\n".join(out) + "\n")
