#!/usr/bin/env python3
"""Writes the seeds of the cube_file and surface_records fuzz targets (tests/data/fuzz/<target>/).

cube_file: a density cube and an orbital cube of two orbitals. surface_records: a stored mesh, and one chunk
each of the solvent-accessible parameters ('pSAP'), its stored form ('pSAS') and the Connolly surface's
('pGeS' with its stream header), each after the byte that chooses the chunk.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.join(HERE, "..", "fuzz")


def cube(orbitals):
    lines = ["cube seed", "two comment lines"]
    lines.append("%5d %12.6f %12.6f %12.6f" % (-1 if orbitals else 1, -2.0, -2.0, -2.0))
    for axis in range(3):
        v = [0.0, 0.0, 0.0]
        v[axis] = 1.0
        lines.append("%5d %12.6f %12.6f %12.6f" % (4, *v))
    lines.append("%5d %12.6f %12.6f %12.6f %12.6f" % (8, 8.0, 0.0, 0.0, 0.0))
    if orbitals:
        lines.append("    2    5    6")
    values = []
    for i in range(4):
        for j in range(4):
            for k in range(4):
                d = (i - 1.5) ** 2 + (j - 1.5) ** 2 + (k - 1.5) ** 2
                values.append("%13.5E" % (1.0 / (1 + d)))
                if orbitals:
                    values.append("%13.5E" % (-0.5 / (1 + d)))
    for n in range(0, len(values), 6):
        lines.append("".join(values[n:n + 6]))
    return ("\n".join(lines) + "\n").encode()


def mesh():
    out = struct.pack("<iii", 3, 3, 1) + bytes([1, 0, 1, 0, 1]) + struct.pack("<4f", 1, 1, 1, 1) + struct.pack("<d", 0.4)
    out += struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0) + struct.pack("<9f", 0, 0, 1, 0, 0, 1, 0, 0, 1)
    out += struct.pack("<3i", 0, 1, 2) + struct.pack("<3d", 0.5, 1.5, 2.5) + struct.pack("<12f", *([0.5] * 12))
    return out


def colour(r, g, b):
    return struct.pack("<4f", r, g, b, 1.0)


def main():
    for name, data in {"density.cube": cube(False), "orbitals.cube": cube(True)}.items():
        os.makedirs(os.path.join(FUZZ, "cube_file"), exist_ok=True)
        open(os.path.join(FUZZ, "cube_file", name), "wb").write(data)
    records = os.path.join(FUZZ, "surface_records")
    os.makedirs(records, exist_ok=True)
    sap = struct.pack("<iiid", 30, 30, 30, 1.4) + struct.pack("<h", 1) + struct.pack("<3d", 1.0, 0.5, 0.25)
    sas = bytes([1, 1]) + struct.pack("<iiffi", 0, 2, 1.4, 50.0, 0) + colour(1, 0.5, 0.25)
    connolly = struct.pack("<i", 8) + b"Connolly" + bytes([1, 2]) + colour(1, 1, 1) + struct.pack("<i", 0) + mesh()
    ges = struct.pack(">hI", 0, 0x444E4957) + struct.pack("<i", 1) + connolly
    seeds = {"mesh.bin": bytes([0]) + mesh(), "pSAP.bin": bytes([0]) + sap, "pSAS.bin": bytes([2]) + sas,
             "pGeS.bin": bytes([3]) + ges}
    for name, data in seeds.items():
        open(os.path.join(records, name), "wb").write(data)


if __name__ == "__main__":
    main()
