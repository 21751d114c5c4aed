#!/usr/bin/python3
"""Judges what the control keeps of macromolecule entries through a save, beside gemmi: each file (mmCIF or
PDB) opens through veranthhost (a page whose SRC is the file) and is saved as PDB and as mmCIF; gemmi reads the
source and both saves, atom by atom (chain, residue number and name, atom name, alternate location, ATOM or
HETATM where the source says it, coordinates to 0.01 A).

  check_macromolecule_saves.py --host HOST --control LIBRARY FILE...

Prints per file gemmi's atoms, chains, atoms in alternate locations and hetero residues of the source and of
each save, and the rows only one side has (the first few). Exits 1 when a save differs, 77 without gemmi.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import gemmi
except ImportError:
    print("skipped: gemmi (python3-gemmi) is not installed")
    sys.exit(77)

PAGE = ('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" width="320" height="240">\n'
        '<param name="SRC" value="%s">\n</object></body></html>\n')


def rows(path, flags=True):
    """gemmi's atoms of the first model; without `flags` (a source that gives no group_PDB) no ATOM/HETATM."""
    out = set()
    for chain in gemmi.read_structure(path)[0]:
        for res in chain:
            for a in res:
                out.add((chain.name, res.seqid.num, res.name, a.name, a.altloc if a.altloc != "\0" else "-",
                         res.het_flag if flags else "-", "%.2f %.2f %.2f" % (a.pos.x, a.pos.y, a.pos.z)))
    return out


def summary(found):
    return "atoms %d, chains %s, located %d, hetero residues %d" % (
        len(found), "".join(sorted({r[0] for r in found})), sum(r[4] != "-" for r in found),
        len({(r[0], r[1]) for r in found if r[5] == "H"}))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--control", required=True)
    ap.add_argument("files", nargs="+")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="macromolecule-saves-")
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    os.makedirs(env["VERANTH_REGISTRY_DIR"])
    subprocess.run([args.host, "--register", args.control], check=True, capture_output=True, env=env)
    failed = False
    for source in args.files:
        name = os.path.basename(source)
        shutil.copy(source, os.path.join(work, name))
        page = os.path.join(work, name + ".html")
        with open(page, "w") as f:
            f.write(PAGE % name)
        saves = [(os.path.join(work, name + ".saved.pdb"), "chemical/x-pdb"),
                 (os.path.join(work, name + ".saved.cif"), "chemical/x-mmcif")]
        command = [args.host, page]
        for path, mime in saves:
            command += ["--save", path, mime]
        subprocess.run(command, env=env, capture_output=True, timeout=600)
        flags = any(r[5] != "\0" for r in rows(source))
        theirs = rows(source, flags)
        print("%s: source %s" % (name, summary(theirs)))
        for path, _ in saves:
            if not os.path.exists(path):
                print("  %s: not saved" % path[-3:])
                failed = True
                continue
            ours = rows(path, flags)
            print("  %s save: %s, %s" % (path[-3:], summary(ours), "same" if ours == theirs else "differs"))
            if ours != theirs:
                failed = True
                print("    only in the save: %s" % sorted(ours - theirs)[:3])
                print("    only in the source: %s" % sorted(theirs - ours)[:3])
    shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
