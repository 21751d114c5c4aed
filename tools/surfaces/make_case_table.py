#!/usr/bin/env python3
"""Writes the marching-cubes case table of the iso-surface extraction (grids/IsoSurfaceCases.inc).

Corners 1-8 and edges 1-12 are numbered as the extraction numbers them; bit n-1 of a case is set when corner n
lies below the contour. The cut polygon of each case is traced face by face: on a face whose corners alternate,
the two corners below are cut off separately (the two above are joined across it), so two cells sharing such a
face cut it alike. Each polygon is oriented so that its right-hand normal points to the corners below and split
into a fan. The eight cases whose only corners above are the three neighbours of one corner keep the fixed rows
below (three corner triangles and a sheet of seven), as do the rows the table is known by.

    make_case_table.py [--check] [--out FILE]
"""
import argparse
import sys

CORNERS = {1: (0, 0, 0), 2: (1, 0, 0), 3: (1, 1, 0), 4: (0, 1, 0),
           5: (0, 0, 1), 6: (1, 0, 1), 7: (1, 1, 1), 8: (0, 1, 1)}
EDGES = {1: (1, 2), 2: (2, 3), 3: (3, 4), 4: (4, 1), 5: (5, 6), 6: (6, 7), 7: (7, 8), 8: (8, 5),
         9: (1, 5), 10: (2, 6), 11: (4, 8), 12: (3, 7)}
# Faces as corner cycles.
FACES = [(1, 2, 3, 4), (5, 6, 7, 8), (1, 2, 6, 5), (4, 3, 7, 8), (1, 4, 8, 5), (2, 3, 7, 6)]

# Rows fixed by the table's definition (edges in their listed order, triangles as listed).
FIXED = {
    1: ([1, 4, 9], [(1, 9, 4)]),
    2: ([1, 10, 2], [(1, 2, 10)]),
    3: ([2, 4, 9, 10], [(2, 10, 9), (2, 9, 4)]),
    4: ([3, 2, 12], [(3, 12, 2)]),
    5: ([1, 2, 3, 4, 9, 12], [(1, 9, 4), (3, 12, 2)]),
    6: ([10, 12, 3, 1], [(10, 1, 3), (10, 3, 12)]),
    7: ([10, 12, 4, 9, 3], [(12, 10, 9), (3, 12, 9), (3, 9, 4)]),
    15: ([9, 10, 11, 12], [(11, 10, 9), (11, 12, 10)]),
    164: ([2, 3, 5, 6, 7, 8, 10, 11, 12], [(10, 6, 5), (7, 11, 8), (12, 2, 3)]),
    250: ([1, 2, 3, 4, 9, 12], [(4, 9, 1), (2, 12, 3), (2, 4, 1), (2, 3, 4)]),
    91: ([3, 12, 7, 11, 10, 5, 2, 8, 6], [(5, 6, 10), (8, 11, 7), (3, 2, 12), (12, 11, 3), (12, 7, 11), (7, 5, 8),
                                          (7, 6, 5), (12, 2, 10), (12, 10, 6), (12, 6, 7)]),
    94: ([11, 8, 9, 4, 6, 10, 7, 1, 5], [(10, 5, 6), (1, 4, 9), (11, 7, 8), (8, 4, 11), (8, 9, 4), (9, 10, 1),
                                          (9, 5, 10), (8, 7, 6), (8, 6, 5), (8, 5, 9)]),
    122: ([9, 4, 11, 8, 2, 12, 1, 7, 3], [(12, 3, 2), (7, 8, 11), (9, 1, 4), (4, 8, 9), (4, 11, 8), (11, 12, 7),
                                           (11, 3, 12), (4, 1, 2), (4, 2, 3), (4, 3, 11)]),
    167: ([4, 11, 8, 9, 12, 6, 3, 5, 7], [(6, 7, 12), (5, 9, 8), (4, 3, 11), (11, 9, 4), (11, 8, 9), (8, 6, 5),
                                           (8, 7, 6), (11, 3, 12), (11, 12, 7), (11, 7, 8)]),
    173: ([7, 6, 5, 8, 2, 1, 12, 9, 10], [(1, 10, 2), (9, 8, 5), (7, 12, 6), (6, 8, 7), (6, 5, 8), (5, 1, 9),
                                           (5, 10, 1), (6, 12, 2), (6, 2, 10), (6, 10, 5)]),
    181: ([1, 2, 3, 4, 6, 7, 10, 11, 12], [(7, 12, 6), (11, 4, 3), (1, 10, 2), (2, 4, 1), (2, 3, 4), (3, 7, 11),
                                            (3, 12, 7), (2, 10, 6), (2, 6, 12), (2, 12, 3)]),
    218: ([5, 10, 1, 9, 12, 3, 6, 4, 2], [(3, 2, 12), (4, 9, 1), (5, 6, 10), (10, 9, 5), (10, 1, 9), (1, 3, 4),
                                           (1, 2, 3), (10, 6, 12), (10, 12, 2), (10, 2, 1)]),
    229: ([8, 9, 4, 11, 10, 2, 5, 3, 1], [(2, 1, 10), (3, 11, 4), (8, 5, 9), (9, 11, 8), (9, 4, 11), (4, 2, 3),
                                           (4, 1, 2), (9, 5, 10), (9, 10, 1), (9, 1, 4)]),
}


def below(case, corner):
    return bool(case >> (corner - 1) & 1)


def edge_of(a, b):
    for e, (p, q) in EDGES.items():
        if {p, q} == {a, b}:
            return e
    raise KeyError((a, b))


def midpoint(e):
    a, b = EDGES[e]
    return tuple((CORNERS[a][i] + CORNERS[b][i]) / 2 for i in range(3))


def sub(u, v):
    return tuple(u[i] - v[i] for i in range(3))


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def dot(u, v):
    return sum(u[i] * v[i] for i in range(3))


def face_normal(face):
    """The outward normal of a face of the unit cell."""
    fixed = [i for i in range(3) if len({CORNERS[c][i] for c in face}) == 1][0]
    n = [0, 0, 0]
    n[fixed] = 1 if CORNERS[face[0]][fixed] == 1 else -1
    return tuple(n)


def face_segments(case, face):
    """The directed segments the cut draws on one face, each run so that the corners below lie to its right
    when the face is seen from outside (the face normal crossed with it points away from them)."""
    cut = [edge_of(face[i], face[(i + 1) % 4]) for i in range(4)
           if below(case, face[i]) != below(case, face[(i + 1) % 4])]
    pairs = []
    if len(cut) == 2:
        lows = [c for c in face if below(case, c)]
        pairs.append((cut[0], cut[1], lows))
    elif len(cut) == 4:
        # Alternating corners: cut off each corner below on its own.
        for i in range(4):
            c = face[i]
            if below(case, c):
                pairs.append((edge_of(face[i - 1], c), edge_of(c, face[(i + 1) % 4]), [c]))
    n = face_normal(face)
    segs = []
    for a, b, lows in pairs:
        pa, pb = midpoint(a), midpoint(b)
        side = cross(sub(pb, pa), n)
        mid = tuple((pa[i] + pb[i]) / 2 for i in range(3))
        lowc = tuple(sum(CORNERS[c][i] for c in lows) / len(lows) for i in range(3))
        segs.append((a, b) if dot(side, sub(lowc, mid)) < 0 else (b, a))
    return segs


def loops(case):
    nxt = {}
    for face in FACES:
        for a, b in face_segments(case, face):
            assert a not in nxt, (case, a)
            nxt[a] = b
    seen, result = set(), []
    for start in sorted(nxt):
        if start in seen:
            continue
        loop, cur = [], start
        while cur not in seen:
            seen.add(cur)
            loop.append(cur)
            cur = nxt[cur]
        assert cur == start, case
        result.append(loop)
    return result


def build_row(case):
    if case in FIXED:
        return FIXED[case]
    tris = []
    for loop in loops(case):
        for i in range(1, len(loop) - 1):
            tris.append((loop[0], loop[i], loop[i + 1]))
    edges = sorted({e for t in tris for e in t})
    return edges, tris


def table():
    rows = [build_row(c) for c in range(256)]
    return rows


def check(rows):
    counts = {}
    for c, (edges, tris) in enumerate(rows):
        want = {e for e, (a, b) in EDGES.items() if below(c, a) != below(c, b)}
        assert set(edges) == want, (c, edges, want)
        assert {e for t in tris for e in t} == want or not tris, c
        if c not in (91, 94, 122, 167, 173, 181, 218, 229):
            # Away from the ten-triangle rows every polygon edge is a face segment run as the face rule runs it.
            directed = {s for face in FACES for s in face_segments(c, face)}
            count = {}
            for t in tris:
                for i in range(3):
                    a, b = t[i], t[(i + 1) % 3]
                    count[(a, b)] = count.get((a, b), 0) + 1
            border = {k for k in count if (k[1], k[0]) not in count}
            assert border == directed, (c, border, directed)
        counts[len(tris)] = counts.get(len(tris), 0) + 1
    return counts


def render(rows):
    out = ["// Written by tools/surfaces/make_case_table.py: the marching-cubes case table, one row per case.",
           "// Row: cut-edge count, cut edges (1-12), triangle count, triangles as edge triples.", ""]
    for c, (edges, tris) in enumerate(rows):
        e = ", ".join(str(x) for x in edges + [0] * (12 - len(edges)))
        t = ", ".join("{%d, %d, %d}" % tr for tr in tris)
        out.append("{%d, {%s}, %d, {%s}}, // %d" % (len(edges), e, len(tris), t, c))
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--out", default="grids/IsoSurfaceCases.inc")
    args = ap.parse_args()
    rows = table()
    counts = check(rows)
    print("triangles per case:", dict(sorted(counts.items())))
    text = render(rows)
    if args.check:
        with open(args.out) as f:
            if f.read() != text:
                print("%s differs from what the script writes" % args.out)
                return 1
        return 0
    with open(args.out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
