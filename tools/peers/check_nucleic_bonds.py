#!/usr/bin/python3
"""Compares the bonds the control makes of macromolecule entries with Open Babel's: each file opens through
veranthhost (a page whose SRC is the file) and is saved as a molfile; its atoms are named by their
coordinates after gemmi's reading of the file (chain, residue number, atom name), and the bonds, as pairs of
named atoms, are compared with those Open Babel reads from the same file. With --pdb, gemmi also writes each
mmCIF entry as a PDB file, and that file is compared too (the PDB road against the mmCIF road).

  check_nucleic_bonds.py --host HOST --control LIBRARY [--pdb] FILE...

Prints per file: atoms, our bonds and Open Babel's, the pairs both make, and the pairs only one side makes
(the first few of each). Exits 1 when a file's bond pairs differ, 77 without gemmi or Open Babel.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
    from openbabel import openbabel as ob
except ImportError:
    print("skipped: gemmi or Open Babel (python3-gemmi, python3-openbabel) is not installed")
    sys.exit(77)
ob.obErrorLog.SetOutputLevel(0)

PAGE = ('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" width="320" height="240">\n'
        '<param name="SRC" value="%s">\n</object></body></html>\n')


def labels_by_place(path):
    """gemmi's atoms of the file in file order: their labels, and the labels by place (cubes of 0.1 A)."""
    st = gemmi.read_structure(path)
    labels, places = [], {}
    for chain in st[0]:
        for residue in chain:
            for atom in residue:
                label = "%s %d %s" % (chain.name, residue.seqid.num, atom.name)
                labels.append(label)
                places.setdefault(tuple(int(v // 0.1) for v in (atom.pos.x, atom.pos.y, atom.pos.z)),
                                  []).append((atom.pos, label))
    return labels, places


def babel_pairs(path, labels):
    conv = ob.OBConversion()
    conv.SetInFormat("mmcif" if path.endswith(".cif") else "pdb")
    mol = ob.OBMol()
    conv.ReadFile(mol, path)
    if mol.NumAtoms() != len(labels):
        return None
    return {tuple(sorted((labels[b.GetBeginAtomIdx() - 1], labels[b.GetEndAtomIdx() - 1])))
            for b in ob.OBMolBondIter(mol)}


def our_pairs(host, env, path, places):
    page = path + ".html"
    with open(page, "w") as out:
        out.write(PAGE % os.path.basename(path))
    saved = path + ".ours.mol"
    subprocess.run([host, page, "--save", saved, "chemical/x-mdl-molfile"], env=env, capture_output=True,
                   timeout=300)
    if not os.path.exists(saved):
        return None, 0
    lines = open(saved).read().split("\n")
    atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
    names = []
    for line in lines[4:4 + atoms]:
        x, y, z = (float(line[k:k + 10]) for k in (0, 10, 20))
        cube = [int(v // 0.1) for v in (x, y, z)]
        near = [label for dx in (-1, 0, 1) for dy in (-1, 0, 1) for dz in (-1, 0, 1)
                for pos, label in places.get((cube[0] + dx, cube[1] + dy, cube[2] + dz), [])
                if abs(pos.x - x) + abs(pos.y - y) + abs(pos.z - z) < 0.003]
        names.append(near[0] if len(near) == 1 else "? (%.4f %.4f %.4f)" % (x, y, z))
    pairs = set()
    for line in lines[4 + atoms:4 + atoms + bonds]:
        a, b = int(line[0:3]), int(line[3:6])
        pairs.add(tuple(sorted((names[a - 1], names[b - 1]))))
    return pairs, atoms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--pdb", action="store_true")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="nucleic-bonds-")
    try:
        return compare(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def compare(args, work):
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    subprocess.run([args.host, "--register", args.control], env=env, check=True, capture_output=True)
    paths = []
    for source in args.files:
        base = os.path.join(work, os.path.basename(source))
        with open(source, "rb") as given, open(base, "wb") as out:
            out.write(given.read())
        paths.append(base)
        if args.pdb and source.endswith(".cif"):
            gemmi.read_structure(source).write_pdb(base[:-4] + ".pdb")
            paths.append(base[:-4] + ".pdb")
    status = 0
    for path in paths:
        labels, places = labels_by_place(path)
        theirs = babel_pairs(path, labels)
        ours, atoms = our_pairs(args.host, env, path, places)
        name = os.path.basename(path)
        if theirs is None or ours is None:
            print("%s: not compared (Open Babel %s, ours %s)" % (name, theirs is not None, ours is not None))
            status = 1
            continue
        print("%s: atoms %d (gemmi %d), bonds ours %d, Open Babel %d, both %d" %
              (name, atoms, len(labels), len(ours), len(theirs), len(ours & theirs)))
        for side, extra in (("only ours", ours - theirs), ("only Open Babel's", theirs - ours)):
            if extra:
                status = 1
                print("   %s (%d): %s" % (side, len(extra), "; ".join(" - ".join(p) for p in sorted(extra)[:6])))
    return status


if __name__ == "__main__":
    sys.exit(main())
