#!/usr/bin/python3
"""Compares the CIP labels bin/convert3d --cip gives a SMILES before and after its 3D build ("cip_in",
"cip_out") with RDKit's labels of the same SMILES (FindMolChiralCenters with includeUnassigned and the new
implementation): a centre the SMILES gives has its R/S (r/s), one it leaves open "?". RDKit's centres are
compared with ours atom by atom (heavy atoms keep their SMILES order in convert3d's output), and a label of
ours on an atom RDKit has no centre at counts against us.

  check_cip_open_3d.py --convert3d PATH [--limit N] [--notes N] [--require] [--built] TABLE

TABLE: one SMILES a line, a name after it. Prints the molecules whose labels differ from RDKit's and how
many of all agree, before and after the build; with --require exits 1 when any molecule differs. With
--built the labels after the build are compared with RDKit's labels of the built structure itself (the 3D
record as written, stereo from its coordinates; our "?" left out), and --require asks that of them instead
of the SMILES's labels: a molecule the build may give in either numbering of a symmetric cage (the fluorine
of a 2-fluoroadamantane on either side) is the same molecule, and its labels must be those of what was built.
"""
import argparse
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler

RDLogger.DisableLog("rdApp.*")


def rdkit_labels(mol):
    """RDKit's R/S/r/s and "?"; a centre it gives a configuration but no label (the CHF carbon of a
    2-fluoroadamantane) comes back as the tag's name ("Tet_CW"), which is no label."""
    return {i + 1: label for i, label in
            Chem.FindMolChiralCenters(mol, includeUnassigned=True, useLegacyImplementation=False)
            if label in ("R", "S", "r", "s", "?")}


def our_labels(text, heavy):
    """convert3d's "serial:label" words as {serial: label} over the first `heavy` atoms, "(R)" read as R."""
    out = {}
    for word in text.split():
        serial, _, label = word.partition(":")
        if serial.isdigit() and int(serial) <= heavy:
            out[int(serial)] = label.strip("()")
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--convert3d", required=True)
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--notes", type=int, default=40)
    parser.add_argument("--require", action="store_true", help="exit 1 when any molecule differs from RDKit")
    parser.add_argument("--built", action="store_true", help="compare the labels after the build with RDKit's "
                        "labels of the built 3D structure")
    parser.add_argument("table")
    args = parser.parse_args()
    rows = []
    with open(args.table) as f:
        for line in f:
            words = line.split()
            if words and Chem.MolFromSmiles(words[0]) is not None:
                rows.append((words[0], " ".join(words[1:]) or words[0]))
            if args.limit and len(rows) >= args.limit:
                break
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "input.smi")
        with open(path, "w") as f:
            f.write("".join("%s %d\n" % (smiles, i + 1) for i, (smiles, _) in enumerate(rows)))
        result = subprocess.run([args.convert3d, "--cip", path], capture_output=True, text=True, timeout=3600)
        if result.returncode not in (0, 1):
            raise SystemExit("convert3d failed: " + result.stderr)
        out = os.path.join(folder, "output.sdf")
        with open(out, "w") as f:
            f.write(result.stdout)
        records = list(Chem.SDMolSupplier(out, removeHs=False, sanitize=False))
    figures = {"molecules": 0, "in": 0, "out": 0, "built": 0, "open": 0, "failed": 0}
    notes = []
    for (smiles, name), record in zip(rows, records + [None] * (len(rows) - len(records))):
        figures["molecules"] += 1
        if record is None or record.GetProp("convert3d") != "ok":
            figures["failed"] += 1
            notes.append("%s: no 3D result (%s)" % (name, record.GetProp("convert3d") if record else "no record"))
            continue
        mol = Chem.MolFromSmiles(smiles)
        theirs = rdkit_labels(mol)
        figures["open"] += "?" in theirs.values()
        for side in ("in", "out"):
            ours = our_labels(record.GetProp("cip_" + side), mol.GetNumAtoms())
            if ours == theirs:
                figures[side] += 1
            elif side == "in" or not args.built:
                notes.append("%s %s: ours %s, RDKit %s (%s)" % (name, side, ours, theirs, smiles))
        if args.built:
            after = our_labels(record.GetProp("cip_out"), mol.GetNumAtoms())
            ours = {k: v for k, v in after.items() if v != "?"}
            built = Chem.Mol(record)
            Chem.SanitizeMol(built)
            Chem.AssignStereochemistryFrom3D(built)
            rdCIPLabeler.AssignCIPLabels(built)
            labels = {a.GetIdx() + 1: a.GetProp("_CIPCode") for a in built.GetAtoms()
                      if a.GetIdx() < mol.GetNumAtoms() and a.HasProp("_CIPCode") and after.get(a.GetIdx() + 1) != "?"}
            if ours == labels:
                figures["built"] += 1
            else:
                notes.append("%s built: ours %s, RDKit from our 3D %s (%s)" % (name, ours, labels, smiles))
    for note in notes[: args.notes]:
        print("  " + note)
    if len(notes) > args.notes:
        print("  ... %d more notes" % (len(notes) - args.notes))
    print("%(molecules)d molecules (%(open)d with a centre RDKit leaves open), %(failed)d not built; labels "
          "equal to RDKit's: %(in)d before the build, %(out)d after it" % figures +
          (", %(built)d after it against RDKit's labels of the built structure" % figures if args.built else ""))
    good = figures["in"] == figures["built" if args.built else "out"] == figures["molecules"]
    return 0 if good or not args.require else 1


if __name__ == "__main__":
    sys.exit(main())
