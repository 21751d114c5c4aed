#!/usr/bin/python3
"""Writes tests/data/molecules/mmff_relaxed.sdf: a few molecules as RDKit builds them (ETKDGv3, seed 42) and
relaxes them (MMFF94), hydrogens included, for the test that the conversion report's close-contact rule passes
relaxed, correct geometry. The list is by hand: crowded alkanes (hydrogens three and four bonds apart), a
steroid, a sugar and molecules with an internal hydrogen bond.

Run from the source tree: tools/peers/mmff_relaxed_fixtures.py [--out tests/data/molecules/mmff_relaxed.sdf]
"""
import argparse
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

RDLogger.DisableLog("rdApp.*")

MOLECULES = [
    ("neopentane", "CC(C)(C)C"),
    ("2,2,3,3-tetramethylbutane", "CC(C)(C)C(C)(C)C"),
    ("hexane", "CCCCCC"),
    ("cyclohexane", "C1CCCCC1"),
    ("menthol", "CC(C)[C@@H]1CC[C@@H](C)C[C@H]1O"),
    ("beta-D-glucopyranose", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O"),
    ("cholesterol", "C[C@H](CCCC(C)C)[C@H]1CC[C@@H]2[C@@]1(CC[C@H]3[C@H]2CC=C4[C@@]3(CC[C@@H](C4)O)C)C"),
    ("biphenyl", "c1ccc(cc1)-c1ccccc1"),
    ("salicylic acid", "OC(=O)c1ccccc1O"),
    ("salicylaldehyde", "O=Cc1ccccc1O"),
    ("2-hydroxyacetophenone oxime", "CC(=NO)c1ccccc1O"),
    ("salicylamide", "NC(=O)c1ccccc1O"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "mmff_relaxed.sdf"))
    args = parser.parse_args()
    writer = Chem.SDWriter(args.out)
    for name, smiles in MOLECULES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        params = AllChem.ETKDGv3()
        params.randomSeed = 42
        if AllChem.EmbedMolecule(mol, params) != 0:
            raise SystemExit("cannot embed " + name)
        if AllChem.MMFFOptimizeMolecule(mol, maxIters=2000) != 0:
            raise SystemExit("MMFF94 did not converge on " + name)
        mol.SetProp("_Name", name)
        writer.write(mol)
    writer.close()


if __name__ == "__main__":
    main()
