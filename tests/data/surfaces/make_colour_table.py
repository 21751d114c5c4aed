#!/usr/bin/python3
"""Writes colour_table.txt: the 256 entries of the default blue-white-red table computed with NumPy, apart
from the C++ code: float32 stops, float64 steps and running values, each entry rounded to float32. One line
per entry, "index r g b" with each component as the exact float32 in hexadecimal float notation."""
import pathlib

import numpy as np

stops = np.array([[0, 0, 1], [0.95, 0.95, 0.99], [1, 0, 0]], dtype=np.float32)
table = np.zeros((256, 3), dtype=np.float32)


def fill(a, b, first, last):
    start = stops[a].astype(np.float64)
    step = (stops[b].astype(np.float64) - start) / np.float64(last - first)
    running = start.copy()
    for k in range(first, last + 1):
        table[k] = running.astype(np.float32)
        running = running + step


fill(0, 1, 0, 126)
fill(1, 2, 127, 255)
out = pathlib.Path(__file__).with_name("colour_table.txt")
with out.open("w") as f:
    for k, (r, g, b) in enumerate(table):
        f.write(f"{k} {float(r).hex()} {float(g).hex()} {float(b).hex()}\n")
