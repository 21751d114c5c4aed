#!/usr/bin/python3
"""Writes, for each PDB file given, the table of what python3-gemmi reads from it, in the shape the
macromolecule reader's tests compare with (tests/fileio/PDBReaderTest.cpp):

  models <count>
  atom <model index> <serial> <name> <alt class> <residue name> <chain> <seqnum><icode> <Z>

one atom line per atom in file order. Names are written with '_' for blanks (four columns), residue names
right-justified in their three columns as the file has them (" ZN" as "_ZN"), chains with '_' for a
blank identifier (waters and sulfates too, which the reader keeps outside the chains with the chain they were
read in). The alternate-location class is '0' for a blank location and for the first
location met in the residue (that location joins the residue), else the location character. The insertion
code follows the number ('52A', or '52_' for a blank code).

Usage: gemmi_tables.py --out DIR FILE...   (or --check to compare with the tables already in DIR)
"""
import argparse
import os
import sys

import gemmi

def table(path):
    st = gemmi.read_structure(path, merge_chain_parts=False)
    st.setup_entities()
    lines = ["models %d" % len(st)]
    for mi, model in enumerate(st):
        atoms = []
        for chain in model:
            for res in chain:
                first_alt = None
                for atom in res:
                    alt = atom.altloc if atom.altloc != "\0" else " "
                    if alt != " " and first_alt is None:
                        first_alt = alt
                    cls = "0" if alt == " " or alt == first_alt else alt
                    name = res.name
                    chain_id = chain.name if chain.name else "_"
                    num = "%d%s" % (res.seqid.num, res.seqid.icode if res.seqid.icode != " " else "_")
                    atoms.append((atom.serial, "atom %d %d %s %s %s %s %s %d" % (
                        mi, atom.serial, raw_name(atom, path),
                        cls, name.rjust(3).replace(" ", "_"), chain_id, num, atom.element.atomic_number)))
        atoms.sort(key=lambda a: a[0])
        lines += [a[1] for a in atoms]
    return "\n".join(lines) + "\n"


_raw_names = {}


def raw_name(atom, path):
    """The four name columns as the file has them (gemmi keeps the trimmed name)."""
    if path not in _raw_names:
        names = {}
        with open(path, errors="replace") as f:
            for line in f:
                if line.startswith(("ATOM  ", "HETATM")):
                    names.setdefault(int(line[6:11]), line[12:16].ljust(4))
        _raw_names[path] = names
    return _raw_names[path].get(atom.serial, "????").replace(" ", "_")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--check", action="store_true")
    p.add_argument("files", nargs="+")
    a = p.parse_args()
    bad = 0
    if not all(os.path.exists(path) for path in a.files):
        print("skipped: rdkit-data is not installed")
        return 77
    for path in a.files:
        name = os.path.splitext(os.path.basename(path))[0] + ".gemmi.tsv"
        text = table(path)
        target = os.path.join(a.out, name)
        if a.check:
            with open(target) as f:
                if f.read() != text:
                    print("differs:", target)
                    bad += 1
        else:
            with open(target, "w") as f:
                f.write(text)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
