#!/usr/bin/python3
"""Writes tests/data/molecules/opened_centres_2d.sdf and opened_centres_mmff.tsv: structures of the stereo set
whose crowded tetrahedral centres the relaxation of crowded atoms opened past 116 degrees (a cyclic
pentapeptide, an indole alkaloid, a cyclic tripeptide with a phosphotyrosine), as RDKit 2D depictions with wedges (the way tools/peers/check_3d.py hands structures to the
converter), and for each the widest angle RDKit's MMFF94 minimum keeps at every sp3 atom of four neighbours
in no ring of three or four: "name<TAB>atom:angle ..." (atoms numbered from 0 in the SMILES order, angles in
degrees). The minimum is MMFF94's from an ETKDGv3 embedding with hydrogens (seed 42, 2,000 iterations).

Run from the source tree: tools/peers/opened_centre_fixtures.py [--out-sdf PATH] [--out-tsv PATH]
"""
import argparse
import pathlib

from rdkit import Chem
from rdkit.Chem import AllChem, rdMolTransforms

from open_cage_fixtures import write

OPENED_CENTRES = [
    ("cyclic pentapeptide", "C(C[C@H]1C(=O)N[C@@H](Cc2ccccc2)C(=O)N[C@@H](CS)C(=O)N[C@@H](CS)C(=O)NCC(=O)N1)(C)C"),
    ("indole alkaloid", "CC1=C(C=O)[C@@H]2CC3c4c(c5ccccc5n4C)C[C@@H]([C@@H]2CO1)N3C"),
    ("phosphotyrosine cyclic tripeptide",
     "O=P(Oc1ccc(C[C@@H]2NC(=O)[C@H](CCC(=O)N[C@H](C(=O)O)[C@@H](CC)C)NC(=O)[C@H](CCC(O)=O)NC2=O)cc1)(O)O"),
]


def widest_angles(smiles):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    params = AllChem.ETKDGv3()
    params.randomSeed = 42
    if AllChem.EmbedMolecule(mol, params) != 0:
        raise SystemExit("no embedding of " + smiles)
    AllChem.MMFFOptimizeMolecule(mol, maxIters=2000)
    conf = mol.GetConformer()
    out = []
    for atom in mol.GetAtoms():
        if (atom.GetAtomicNum() == 1 or atom.GetHybridization() != Chem.HybridizationType.SP3 or
                atom.GetDegree() != 4 or atom.IsInRingSize(3) or atom.IsInRingSize(4)):
            continue
        n = [x.GetIdx() for x in atom.GetNeighbors()]
        widest = max(rdMolTransforms.GetAngleDeg(conf, n[i], atom.GetIdx(), n[j]) for i in range(4) for j in range(i))
        out.append("%d:%.1f" % (atom.GetIdx(), widest))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "molecules"
    parser.add_argument("--out-sdf", default=str(here / "opened_centres_2d.sdf"))
    parser.add_argument("--out-tsv", default=str(here / "opened_centres_mmff.tsv"))
    args = parser.parse_args()
    write(args.out_sdf, OPENED_CENTRES)
    with open(args.out_tsv, "w") as out:
        out.write("# name, then atom:widest angle of MMFF94's minimum at each sp3 centre (tools/peers/"
                  "opened_centre_fixtures.py)\n")
        for name, smiles in OPENED_CENTRES:
            out.write("%s\t%s\n" % (name, " ".join(widest_angles(smiles))))


if __name__ == "__main__":
    main()
