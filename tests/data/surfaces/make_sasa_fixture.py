#!/usr/bin/env python3
"""Writes sasa_5dpv.txt: the protein atoms of rdkit-data's 5dpv.pdb (heavy atoms of the ATOM records, first
alternate location) with the radius the control gives an atom without a force-field type (the element
table's covalent radius times 1.72430698; the surfaces test has no element table, so 1.0 x 1.72430698 for
every atom), and freesasa's solvent-accessible area of each atom at probe radius 1.4 with those radii
(Lee-Richards, freesasa --radius-from-occupancy).

Each line: x y z radius area. The first line: probe radius and freesasa's total.

Also writes sasa_5dpv_contour.txt, one line: the radius sqrt((R^2 + r^2) / 2), R = r + 1.4, at which the
solvent surface's default contour (50) lies around an isolated atom; freesasa's area of the union of
spheres of that radius about the same atoms (probe radius 0), the surface the control's mesh stands for;
and scikit-image's marching-cubes area of the same union on a grid of 0.5 angstrom (the field r'^2 - d^2
of the nearest atom, cut at 0), which is what any marching cubes at that step makes of it: the crevices
and cavities between the spheres that are finer than the grid are not there.
"""
import os
import subprocess
import sys
import tempfile

SOURCE = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/5dpv.pdb"
HERE = os.path.dirname(os.path.abspath(__file__))
RADIUS = 1.0 * 1.72430698
PROBE = 1.4


def freesasa_areas(atoms, radius, probe):
    """freesasa's area of each atom with the radius, at the probe radius."""
    with tempfile.TemporaryDirectory() as tmp:
        pdb = os.path.join(tmp, "in.pdb")
        with open(pdb, "w") as out:
            for line in atoms:
                out.write(line[:54] + "%6.2f" % radius + line[60:66].ljust(6) + line[66:].rstrip("\n").ljust(14) + "\n")
            out.write("END\n")
        result = subprocess.run(["freesasa", "--radius-from-occupancy", "--probe-radius=%g" % probe,
                                 "--format=pdb", "--hydrogen", pdb], capture_output=True, text=True, check=True)
    areas = [float(line[60:66]) for line in result.stdout.splitlines() if line.startswith("ATOM")]
    if len(areas) != len(atoms):
        sys.exit("freesasa gave %d areas for %d atoms" % (len(areas), len(atoms)))
    return areas


def marching_cubes_area(atoms, radius, step):
    """scikit-image's marching-cubes area of the union of the spheres on a grid of the step."""
    import numpy as np
    from skimage import measure
    centres = np.array([[float(line[30:38]), float(line[38:46]), float(line[46:54])] for line in atoms])
    lo = centres.min(0) - radius - 1
    counts = np.ceil((centres.max(0) + radius + 1 - lo) / step).astype(int) + 1
    field = np.full(counts, -1e9, dtype=np.float32)
    axes = [lo[a] + np.arange(counts[a]) * step for a in range(3)]
    reach = int(np.ceil(radius / step)) + 2
    for p in centres:
        at = [int((p[a] - lo[a]) / step) for a in range(3)]
        box = [slice(max(0, at[a] - reach), min(counts[a], at[a] + reach + 1)) for a in range(3)]
        gx, gy, gz = np.meshgrid(axes[0][box[0]], axes[1][box[1]], axes[2][box[2]], indexing="ij")
        part = field[box[0], box[1], box[2]]
        np.maximum(part, (radius * radius - ((gx - p[0]) ** 2 + (gy - p[1]) ** 2 + (gz - p[2]) ** 2)).astype(np.float32),
                   out=part)
    vertices, faces, _, _ = measure.marching_cubes(field, 0.0, spacing=(step, step, step))
    return measure.mesh_surface_area(vertices, faces)


def main():
    atoms = []
    for line in open(SOURCE):
        if not line.startswith("ATOM") or line[76:78].strip() == "H" or line[16] not in " A":
            continue
        atoms.append(line)
    areas = freesasa_areas(atoms, RADIUS, PROBE)
    contour = ((RADIUS + PROBE) ** 2 / 2 + RADIUS ** 2 / 2) ** 0.5
    with open(os.path.join(HERE, "sasa_5dpv_contour.txt"), "w") as out:
        # freesasa's command refuses a probe radius of 0 itself; a billionth of an angstrom is none.
        out.write("%.5f %.3f %.3f\n" % (contour, sum(freesasa_areas(atoms, contour, 1e-9)),
                                        marching_cubes_area(atoms, contour, 0.5)))
    with open(os.path.join(HERE, "sasa_5dpv.txt"), "w") as out:
        out.write("%g %.3f\n" % (PROBE, sum(areas)))
        for line, area in zip(atoms, areas):
            out.write("%s %s %s %.5f %.3f\n" % (line[30:38].strip(), line[38:46].strip(), line[46:54].strip(), RADIUS, area))


if __name__ == "__main__":
    main()
