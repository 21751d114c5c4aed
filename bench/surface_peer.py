# scikit-image's side of bench_surface, doing the work its C++ side does.
#   surface_peer.py N ROUNDS: the grid of N^3 points over -6..6 of x exp(-r), cut at 0.02 ROUNDS times;
#   surface_peer.py FILE NX NY NZ CONTOUR ROUNDS: a grid of little-endian doubles read from FILE (x fastest),
#   cut at CONTOUR ROUNDS times.
# Prints the triangle count, the seconds of the fastest cut and the fewest minor page faults a cut took.
import resource
import sys
import time

import numpy as np
from skimage import measure


def main(args):
    if len(args) == 2:
        n, rounds = int(args[0]), int(args[1])
        a = np.linspace(-6, 6, n)
        z, y, x = np.meshgrid(a, a, a, indexing='ij')
        values = x * np.exp(-np.sqrt(x * x + y * y + z * z))
        contour = 0.02
    else:
        nx, ny, nz = (int(word) for word in args[1:4])
        values = np.fromfile(args[0], dtype='<f8').reshape(nz, ny, nx)
        contour, rounds = float(args[4]), int(args[5])
    best, triangles, fewest = None, 0, None
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        start = time.perf_counter()
        _, faces, _, _ = measure.marching_cubes(values, contour)
        elapsed = time.perf_counter() - start
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before
        best = elapsed if best is None else min(best, elapsed)
        fewest = faults if fewest is None else min(fewest, faults)
        triangles = len(faces)
    print(triangles, best, fewest)


main(sys.argv[1:])
