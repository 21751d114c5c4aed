#!/usr/bin/env python3
"""Writes iso_peer.txt: scikit-image's marching cubes on the grids the iso-surface test builds.

Each row: shape, points per axis, half-width of the grid box, level, distinct vertex count, area, enclosed volume.
The grids run from -half to +half with n points per axis, as the test lays them.
"""
import os

import numpy as np
from skimage import measure

HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES = {
    "sphere": (lambda x, y, z: x * x + y * y + z * z, 1.7 ** 2),
    "ellipsoid": (lambda x, y, z: x * x / 4 + y * y / 2.25 + z * z, 1.0),
    "torus": (lambda x, y, z: (np.sqrt(x * x + y * y) - 1.5) ** 2 + z * z, 0.6 ** 2),
}


def main():
    n, half = 48, 2.6
    axis = np.linspace(-half, half, n)
    z, y, x = np.meshgrid(axis, axis, axis, indexing="ij")
    rows = []
    for name, (f, level) in SHAPES.items():
        values = f(x, y, z)
        step = axis[1] - axis[0]
        verts, faces, _, _ = measure.marching_cubes(values, level, spacing=(step, step, step))
        verts = verts - half
        area = measure.mesh_surface_area(verts, faces)
        a, b, c = verts[faces[:, 0]], verts[faces[:, 1]], verts[faces[:, 2]]
        volume = abs(np.einsum("ij,ij->i", a, np.cross(b - a, c - a)).sum() / 6)
        rows.append("%s %d %.6f %.6f %d %.6f %.6f" % (name, n, half, level, len(verts), area, volume))
    with open(os.path.join(HERE, "iso_peer.txt"), "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
