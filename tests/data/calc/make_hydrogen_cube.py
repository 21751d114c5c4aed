#!/usr/bin/env python3
"""Writes hydrogen_density.cub: the electron density of the hydrogen atom's ground state, exp(-2 r) / pi in
atomic units, on a grid of 24 points per axis 0.4 bohr apart about the nucleus, as a Gaussian cube file of
the total density (one atom, charge 1). A density cube of one atom, whose surface encloses the atom.

Run from the repository root: /usr/bin/python3 tests/data/calc/make_hydrogen_cube.py
"""
import math
import os

POINTS, STEP = 24, 0.4


def main():
    origin = -(POINTS - 1) * STEP / 2
    lines = ["Hydrogen atom, ground state", "SCF TOTAL DENSITY (exp(-2r)/pi)",
             "%5d %12.6f %12.6f %12.6f" % (1, origin, origin, origin)]
    for axis in range(3):
        step = [0.0, 0.0, 0.0]
        step[axis] = STEP
        lines.append("%5d %12.6f %12.6f %12.6f" % (POINTS, *step))
    lines.append("%5d %12.6f %12.6f %12.6f %12.6f" % (1, 1.0, 0.0, 0.0, 0.0))
    for i in range(POINTS):
        for j in range(POINTS):
            row = []
            for k in range(POINTS):
                x, y, z = (origin + n * STEP for n in (i, j, k))
                row.append(math.exp(-2 * math.sqrt(x * x + y * y + z * z)) / math.pi)
            for start in range(0, POINTS, 6):
                lines.append(" ".join("%12.4E" % v for v in row[start:start + 6]))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hydrogen_density.cub")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
