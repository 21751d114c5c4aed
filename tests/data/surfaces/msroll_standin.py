#!/usr/bin/env python3
"""A stand-in for the outside Connolly surface program in tests: reads the atoms of the PDB file given by -m
and writes, to the file given by -t, a sphere of radius 1.6 plus the probe radius (-p) around each atom in the
program's output format (vertex count, edge count, face count; vertex records with position and normal; face
records with one-based vertex numbers). Appends its arguments to the file VERANTH_STANDIN_MARK names, when set."""
import math
import os
import sys


def sphere(cx, cy, cz, r, levels=2):
    verts = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    faces = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]
    for _ in range(levels):
        cache, out = {}, []

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in cache:
                p = [(verts[a][i] + verts[b][i]) / 2 for i in range(3)]
                n = math.sqrt(sum(x * x for x in p))
                verts.append(tuple(x / n for x in p))
                cache[key] = len(verts) - 1
            return cache[key]

        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            out += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = out
    return [(cx + r * x, cy + r * y, cz + r * z, x, y, z) for x, y, z in verts], faces


def main(args):
    opts = dict(zip(args[::2], args[1::2]))
    probe = float(opts.get("-p", "1.4"))
    if os.environ.get("VERANTH_STANDIN_MARK"):
        with open(os.environ["VERANTH_STANDIN_MARK"], "a") as mark:
            mark.write(" ".join(args) + "\n")
    verts, faces = [], []
    with open(opts["-m"]) as pdb:
        for line in pdb:
            if line.startswith("HETATM"):
                x, y, z = float(line[30:38]), float(line[38:46]), float(line[46:54])
                v, f = sphere(x, y, z, 1.6 + probe * 0.1)
                base = len(verts)
                verts += v
                faces += [(a + base, b + base, c + base) for a, b, c in f]
    with open(opts["-t"], "w") as out:
        out.write("%d 0 %d\n" % (len(verts), len(faces)))
        for x, y, z, nx, ny, nz in verts:
            out.write("%.4f %.4f %.4f %.4f %.4f %.4f 0 0 0 0 0 0\n" % (x, y, z, nx, ny, nz))
        for i, (a, b, c) in enumerate(faces):
            out.write("%d 0 0 %d %d %d 0 0 0\n" % (i + 1, a + 1, b + 1, c + 1))


if __name__ == "__main__":
    main(sys.argv[1:])
