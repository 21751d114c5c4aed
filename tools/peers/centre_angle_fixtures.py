#!/usr/bin/env python3
"""Writes tests/data/molecules/centre_angles.txt: the angles at two-bonded oxygens and sulphurs of chains
(aryl ethers, an aryl sulphide, disulphides, aryl esters) and a torsion about the centre's bonds, at RDKit's
MMFF94 minimum of each molecule, for the test of the 3D build's centres.

The minimum is the lowest of 30 ETKDGv3 conformers (seed 42), each minimised with MMFF94. Atoms are numbered
from 0 in the order of the SMILES. Each line is
    <name> <smiles> <a,centre,b> <angle> <p,q,r,s> <torsion>
with the angle a-centre-b in degrees and the torsion p-q-r-s folded into 0-90 (0: the four atoms in one
plane, either cis or trans; 90: across it), or "-" where no torsion is judged. Run from the source tree with
Debian's python3 (python3-rdkit): tools/peers/centre_angle_fixtures.py [--out <file>]; with --check the file
is compared with what RDKit gives now and left as it is.
"""
import argparse
import pathlib
import sys

try:
    from rdkit import Chem, RDLogger
    from rdkit.Chem import AllChem, rdMolTransforms
except ImportError:  # the check is skipped where RDKit is not installed
    print("centre_angle_fixtures: RDKit is not installed", file=sys.stderr)
    sys.exit(77)

RDLogger.DisableLog("rdApp.*")

# (name, SMILES, angle atoms, torsion atoms or None)
CENTRES = [
    ("diethyl-ether", "CCOCC", (1, 2, 3), (0, 1, 2, 3)),
    ("anisole", "COc1ccccc1", (0, 1, 2), (0, 1, 2, 3)),
    ("2-methylanisole", "COc1ccccc1C", (0, 1, 2), (0, 1, 2, 3)),
    ("2,6-dimethylanisole", "COc1c(C)cccc1C", (0, 1, 2), (0, 1, 2, 3)),
    ("veratrole", "COc1ccccc1OC", (0, 1, 2), (0, 1, 2, 3)),
    ("veratrole", "COc1ccccc1OC", (9, 8, 7), (9, 8, 7, 2)),
    ("1-methoxynaphthalene", "COc1cccc2ccccc12", (0, 1, 2), (0, 1, 2, 3)),
    ("thioanisole", "CSc1ccccc1", (0, 1, 2), (0, 1, 2, 3)),
    ("phenyl-thiocyanate", "N#CSc1ccccc1", (1, 2, 3), None),
    ("dimethyl-disulphide", "CSSC", (0, 1, 2), (0, 1, 2, 3)),
    ("methyl-phenyl-disulphide", "CSSc1ccccc1", (1, 2, 3), (0, 1, 2, 3)),
    ("diphenyl-disulphide", "c1ccc(cc1)SSc1ccccc1", (3, 6, 7), (3, 6, 7, 8)),
    ("diphenyl-disulphide", "c1ccc(cc1)SSc1ccccc1", (3, 6, 7), (7, 6, 3, 2)),
    ("phenyl-acetate", "CC(=O)Oc1ccccc1", (1, 3, 4), None),
    ("resorcinol-diacetate", "CC(=O)Oc1cccc(OC(C)=O)c1", (1, 3, 4), None),
    ("phenyl-benzoate", "O=C(Oc1ccccc1)c1ccccc1", (1, 2, 3), None),
]


def minimum(smiles):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    params = AllChem.ETKDGv3()
    params.randomSeed = 42
    ids = AllChem.EmbedMultipleConfs(mol, 30, params)
    if not ids:
        raise SystemExit("cannot embed " + smiles)
    results = AllChem.MMFFOptimizeMoleculeConfs(mol, maxIters=5000)
    best = min((energy, i) for i, (converged, energy) in zip(ids, results) if converged == 0)[1]
    return mol.GetConformer(best)


def lines():
    out = ["# name smiles a,centre,b angle p,q,r,s torsion (tools/peers/centre_angle_fixtures.py)"]
    for name, smiles, angle, torsion in CENTRES:
        conf = minimum(smiles)
        value = rdMolTransforms.GetAngleDeg(conf, *angle)
        if torsion:
            t = abs(rdMolTransforms.GetDihedralDeg(conf, *torsion))
            folded = "%.1f" % min(t, 180.0 - t)
            atoms = ",".join(map(str, torsion))
        else:
            folded, atoms = "-", "-"
        out.append("%s %s %s %.1f %s %s" % (name, smiles, ",".join(map(str, angle)), value, atoms, folded))
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "centre_angles.txt"))
    parser.add_argument("--check", action="store_true", help="compare the file with what RDKit gives now")
    args = parser.parse_args()
    text = lines()
    path = pathlib.Path(args.out)
    if args.check:
        if not path.exists() or path.read_text() != text:
            print("centre_angle_fixtures: %s differs from what RDKit gives now" % path, file=sys.stderr)
            sys.exit(1)
        return
    path.write_text(text)


if __name__ == "__main__":
    main()
