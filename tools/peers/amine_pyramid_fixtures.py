#!/usr/bin/python3
"""Writes tests/data/molecules/amine_pyramids.txt: saturated amines, many of them crowded, with the sum of the
three angles at the nitrogen in RDKit's MMFF94 minimum (ETKDGv3, seed 42, then MMFF94), for the test that the
2D-to-3D build leaves them pyramidal (the sum below 340 degrees) and near MMFF94's pyramid. The list is by
hand: plain amines, and crowded chain amines of the NCI set that the build once laid nearly flat.

One line per saturated amine: the SMILES, the nitrogen's atom (0-based, in the SMILES's order), MMFF94's sum of its
three angles (degrees) and a name.

Run from the source tree: tools/peers/amine_pyramid_fixtures.py [--out tests/data/molecules/amine_pyramids.txt]
"""
import argparse
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdMolTransforms

RDLogger.DisableLog("rdApp.*")

AMINES = [
    ("trimethylamine", "CN(C)C"),
    ("triethylamine", "CCN(CC)CC"),
    ("diethylamine", "CCNCC"),
    ("N-methylpiperidine", "CN1CCCCC1"),
    ("2-(diethylamino)cyclohexanone oxime", "CCN(CC)C1CCCCC1=NO"),
    ("1-amino-2-(diethylamino)propan-2-ol", "CCN(CC)C(C)(O)CN"),
    ("4-(dimethylamino)-1,1-diphenylhexan-3-ol", "CCC(O)C(CC(C)N(C)C)(c1ccccc1)c1ccccc1"),
    ("4-(dimethylamino)-2,2-diphenylpentanoic acid", "CC(CC(C(=O)O)(c1ccccc1)c1ccccc1)N(C)C"),
    ("4-(dimethylamino)-2,2-diphenylvaleronitrile", "CC(CC(C#N)(c1ccccc1)c1ccccc1)N(C)C"),
    ("a benzylamino steroid", "CC(C)CCCC(C)C1CCC2C3CC(NCc4ccccc4)C45CC4CCC5(C)C3CCC12C"),
    ("2-amino-2-methylpropan-1-ol", "CC(C)(N)CO"),
]


def angle_sum(mol, centre):
    conf = mol.GetConformer()
    n = [a.GetIdx() for a in mol.GetAtomWithIdx(centre).GetNeighbors()]
    return sum(rdMolTransforms.GetAngleDeg(conf, n[x], centre, n[y]) for x in range(3) for y in range(x))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "amine_pyramids.txt"))
    args = parser.parse_args()
    lines = ["# SMILES, amine nitrogen (0-based), MMFF94's sum of its angles (degrees), name; written by "
             "tools/peers/amine_pyramid_fixtures.py"]
    for name, smiles in AMINES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        params = AllChem.ETKDGv3()
        params.randomSeed = 42
        if AllChem.EmbedMolecule(mol, params) != 0:
            raise SystemExit("cannot embed " + name)
        if AllChem.MMFFOptimizeMolecule(mol, maxIters=5000) != 0:
            raise SystemExit("MMFF94 did not converge on " + name)
        amines = [a.GetIdx() for a in mol.GetAtoms() if a.GetSymbol() == "N" and a.GetDegree() == 3 and
                  not a.GetIsAromatic() and a.GetFormalCharge() == 0 and
                  all(n.GetAtomicNum() == 1 or n.GetHybridization() == Chem.HybridizationType.SP3
                      for n in a.GetNeighbors())]
        if not amines:
            raise SystemExit(name + ": no saturated amine")
        lines += ["%s\t%d\t%.1f\t%s" % (smiles, n, angle_sum(mol, n), name) for n in amines]
    pathlib.Path(args.out).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
