#!/usr/bin/python3
"""Builds each SMILES of a table in 3D through bin/convert3d, from an RDKit 2D molfile with wedges (as
tools/peers/check_3d.py hands structures over), and judges the result by RDKit: the build succeeds, no two
atoms that no bond joins lie closer than 0.9 A, and the canonical isomeric SMILES of the output, its stereo
taken from the 3D coordinates (AssignStereochemistryFrom3D), equals the input's. Only the centres and double
bonds the input gives count: coordinates give every centre a hand, the input may leave some open.

  check_kept_stereo_3d.py --convert3d PATH TABLE

TABLE: one SMILES a line, a name after it. Prints one line per structure; exits 1 when any fails.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D  # noqa: F401  (wedging support is loaded with the drawing module)

RDLogger.DisableLog("rdApp.*")


def depiction(mol):
    mol = Chem.Mol(mol)
    AllChem.Compute2DCoords(mol)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    return Chem.MolToMolBlock(mol)


def closest_unbonded(mol):
    conf = mol.GetConformer()
    points = [conf.GetAtomPosition(i) for i in range(mol.GetNumAtoms())]
    best = (float("inf"), 0, 0)
    for i in range(len(points)):
        for k in range(i):
            if mol.GetBondBetweenAtoms(i, k) is None:
                best = min(best, ((points[i] - points[k]).Length(), k + 1, i + 1))
    return best


def stereo_smiles(built, given):
    """The canonical SMILES of `built` with the stereo its coordinates give, kept where `given` has some."""
    Chem.AssignStereochemistryFrom3D(built)
    heavy = Chem.RemoveHs(built)
    for atom in heavy.GetAtoms():
        if given.GetAtomWithIdx(atom.GetIdx()).GetChiralTag() == Chem.ChiralType.CHI_UNSPECIFIED:
            atom.SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
    for bond in heavy.GetBonds():
        was = given.GetBondBetweenAtoms(bond.GetBeginAtomIdx(), bond.GetEndAtomIdx())
        if was is None or was.GetStereo() == Chem.BondStereo.STEREONONE:
            bond.SetStereo(Chem.BondStereo.STEREONONE)
    return Chem.MolToSmiles(heavy)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--convert3d", required=True)
    parser.add_argument("table")
    args = parser.parse_args()
    rows = [line.split() for line in open(args.table) if line.split()]
    given = [Chem.MolFromSmiles(row[0]) for row in rows]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "input.sdf")
        with open(path, "w") as f:
            f.write("".join(depiction(m) + "$$$$\n" for m in given))
        result = subprocess.run([args.convert3d, path], capture_output=True, text=True, timeout=600)
        out = os.path.join(folder, "output.sdf")
        with open(out, "w") as f:
            f.write(result.stdout)
        built = list(Chem.SDMolSupplier(out, removeHs=False))
    failed = 0
    for row, want, got in zip(rows, given, built + [None] * (len(rows) - len(built))):
        name = row[1] if len(row) > 1 else row[0]
        status = got.GetProp("convert3d") if got is not None and got.HasProp("convert3d") else "no record"
        if status != "ok":
            failed += 1
            print("%s: %s" % (name, status))
            continue
        heavy = [a.GetAtomicNum() for a in got.GetAtoms() if a.GetAtomicNum() > 1]
        if heavy[: want.GetNumAtoms()] != [a.GetAtomicNum() for a in want.GetAtoms()]:
            failed += 1
            print("%s: the heavy atoms of the output are not those of the input, in order" % name)
            continue
        distance, first, second = closest_unbonded(got)
        expected, found = Chem.MolToSmiles(want), stereo_smiles(got, want)
        good = distance >= 0.9 and found == expected
        failed += not good
        print("%s: %s; closest unbonded atoms %d and %d, %.2f A; stereo %s" %
              (name, "ok" if good else "FAILED", first, second, distance,
               "kept" if found == expected else "changed: %s for %s" % (found, expected)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
