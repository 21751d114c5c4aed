#!/usr/bin/env python3
"""Writes sasa_5dpv.txt: the protein atoms of rdkit-data's 5dpv.pdb (heavy atoms of the ATOM records, first
alternate location) with the radius the control gives an atom without a force-field type (the element
table's covalent radius times 1.72430698; the surfaces test has no element table, so 1.0 x 1.72430698 for
every atom), and freesasa's solvent-accessible area of each atom at probe radius 1.4 with those radii
(Lee-Richards, freesasa --radius-from-occupancy).

Each line: x y z radius area. The first line: probe radius and freesasa's total.
"""
import os
import subprocess
import sys
import tempfile

SOURCE = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/5dpv.pdb"
HERE = os.path.dirname(os.path.abspath(__file__))
RADIUS = 1.0 * 1.72430698
PROBE = 1.4


def main():
    atoms = []
    for line in open(SOURCE):
        if not line.startswith("ATOM") or line[76:78].strip() == "H" or line[16] not in " A":
            continue
        atoms.append(line)
    with tempfile.TemporaryDirectory() as tmp:
        pdb = os.path.join(tmp, "in.pdb")
        with open(pdb, "w") as out:
            for i, line in enumerate(atoms):
                out.write(line[:54] + "%6.2f" % RADIUS + line[60:66].ljust(6) + line[66:].rstrip("\n").ljust(14) + "\n")
            out.write("END\n")
        result = subprocess.run(["freesasa", "--radius-from-occupancy", "--probe-radius=%g" % PROBE,
                                 "--format=pdb", "--hydrogen", pdb], capture_output=True, text=True, check=True)
    areas = [float(line[60:66]) for line in result.stdout.splitlines() if line.startswith("ATOM")]
    if len(areas) != len(atoms):
        sys.exit("freesasa gave %d areas for %d atoms" % (len(areas), len(atoms)))
    with open(os.path.join(HERE, "sasa_5dpv.txt"), "w") as out:
        out.write("%g %.3f\n" % (PROBE, sum(areas)))
        for line, area in zip(atoms, areas):
            out.write("%s %s %s %.5f %.3f\n" % (line[30:38].strip(), line[38:46].strip(), line[46:54].strip(), RADIUS, area))


if __name__ == "__main__":
    main()
