#!/usr/bin/python3
"""Writes tests/data/host/ligand_pdb/*.pdb: small ligands as Open Babel writes them from SMILES with 3D
coordinates (--gen3d) and hydrogens, one HETATM residue "UNL", a double bond as its partner listed twice in
CONECT. The host tests derive the files without orders from them (each CONECT partner once, no CONECT
records, no hydrogens) and compare the control's reading of each with Open Babel's reading of the same bytes.

Run from the source tree: tools/peers/ligand_pdb_fixtures.py [--out tests/data/host/ligand_pdb]
"""
import argparse
import os
import pathlib
import subprocess

LIGANDS = [
    ("pyridine", "c1ccncc1"),
    ("benzoic_acid", "OC(=O)c1ccccc1"),
    ("acetone", "CC(=O)C"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("methylacetamide", "CC(=O)NC"),
    ("nitrobenzene", "O=[N+]([O-])c1ccccc1"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "host" / "ligand_pdb"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    # One thread: Open Babel's 3D builder can spin for minutes on a loaded machine otherwise.
    env = dict(os.environ, OMP_NUM_THREADS="1")
    for name, smiles in LIGANDS:
        path = os.path.join(args.out, name + ".pdb")
        subprocess.run(["obabel", "-:" + smiles, "--gen3d", "-opdb", "-O", path], env=env, check=True,
                       capture_output=True)
        # The header lines name the program and the time; the records are what the tests read.
        with open(path) as f:
            lines = [line for line in f if line.startswith(("HETATM", "CONECT", "END"))]
        with open(path, "w") as f:
            f.writelines(lines)


if __name__ == "__main__":
    main()
