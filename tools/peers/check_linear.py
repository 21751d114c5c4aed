#!/usr/bin/python3
"""Judges our SMILES and InChI output beside RDKit and Open Babel.

  check_linear.py smiles ROWS.tsv   rows: index, input, core text, graph text, InChI, InChIKey, re-read flag
  check_linear.py sdf FILE.sdf ROWS.tsv   rows: record index (from 1), InChI, InChIKey
  check_linear.py cml FILE.sdf DIR       DIR holds our N.cml for record N; writes Open Babel's CML of each
                                         record as DIR/peer_N.cml and its InChI into DIR/peer_inchi.tsv

Run with Debian's python (python3-rdkit) and openbabel installed. Prints one line per failure (at most 20
per kind) and a closing "N passed, M failed" line; exits 1 when anything failed.
"""
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")


def canonical(text, stereo):
    mol = Chem.MolFromSmiles(text)
    if mol is None:
        return None
    if not stereo:
        Chem.RemoveStereochemistry(mol)
    return Chem.MolToSmiles(mol, isomericSmiles=True)


def obabel_lines(args, stdin_path):
    out = subprocess.run(["obabel"] + [stdin_path] + args, capture_output=True, text=True)
    return out.stdout.splitlines()


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.shown = {}

    def check(self, kind, ok, detail):
        if ok:
            self.passed += 1
            return
        self.failed += 1
        count = self.shown.get(kind, 0)
        if count < 20:
            print(f"{kind}: {detail}")
        self.shown[kind] = count + 1

    def finish(self, skipped):
        for kind, count in sorted(self.shown.items()):
            print(f"{kind}: {count} failures")
        print(f"skipped (not read by RDKit): {skipped}")
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def check_smiles(rows_path):
    rows = [line.rstrip("\n").split("\t") for line in open(rows_path, encoding="latin-1")]
    tally = Tally()
    skipped = 0
    kept = []
    for index, given, core, graph, inchi, key, reread in rows:
        if Chem.MolFromSmiles(given) is None:
            skipped += 1
            continue
        kept.append((index, given, core, graph, inchi, key, reread))
        tally.check("re-read", reread == "1", f"{index} {given} -> {core}")
        tally.check("core round trip", canonical(core, True) == canonical(given, True), f"{index} {given} -> {core}")
        tally.check("graph round trip", canonical(graph, True) == canonical(given, True), f"{index} {given} -> {graph}")
    with tempfile.TemporaryDirectory() as tmp:
        ours = os.path.join(tmp, "ours.smi")
        inputs = os.path.join(tmp, "inputs.smi")
        with open(ours, "w", encoding="latin-1") as f:
            for row in kept:
                f.write(f"{row[2]}\t{row[0]}\n")
        with open(inputs, "w", encoding="latin-1") as f:
            for row in kept:
                f.write(f"{row[1]}\t{row[0]}\n")
        parsed = {line.split("\t")[-1].split()[0] for line in obabel_lines(["-osmi", "-e"], ours) if "\t" in line}
        peer = {}
        for line in obabel_lines(["-osmi", "-e", "--append", "inchi inchikey"], inputs):
            if "\t" not in line:
                continue
            fields = line.split("\t")[-1].split()
            if len(fields) >= 3:
                peer[fields[0]] = (fields[-2], fields[-1])
    for index, given, core, graph, inchi, key, reread in kept:
        tally.check("Open Babel reads our text", index in parsed, f"{index} {core}")
        if index not in peer:
            continue
        tally.check("InChI", inchi == peer[index][0], f"{index} {given}: ours {inchi} peer {peer[index][0]}")
        tally.check("InChIKey", key == peer[index][1], f"{index} {given}: ours {key} peer {peer[index][1]}")
    return tally.finish(skipped)


def check_sdf(sdf_path, rows_path):
    rows = {}
    for line in open(rows_path, encoding="latin-1"):
        index, inchi, key = (line.rstrip("\n").split("\t") + ["", ""])[:3]
        rows[index] = (inchi, key)
    tally = Tally()
    peer = {}
    out = subprocess.run(["obabel", "-isdf", sdf_path, "-osmi", "-e", "--addinindex", "--append", "inchi inchikey"],
                         capture_output=True, text=True)
    for line in out.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[-2].startswith("InChI="):
            peer[fields[-3]] = (fields[-2], fields[-1])
    for index, (inchi, key) in sorted(rows.items(), key=lambda item: int(item[0])):
        if index not in peer:
            continue
        tally.check("molfile InChI", inchi == peer[index][0], f"record {index}: ours {inchi} peer {peer[index][0]}")
        tally.check("molfile InChIKey", key == peer[index][1], f"record {index}: ours {key} peer {peer[index][1]}")
    return tally.finish(0)


def check_cml(sdf_path, directory):
    tally = Tally()
    supplier = Chem.SDMolSupplier(sdf_path, removeHs=False)
    ours = sorted((int(name[:-4]) for name in os.listdir(directory) if name[:-4].isdigit() and name.endswith(".cml")))
    files = [os.path.join(directory, f"{n}.cml") for n in ours]
    lint = subprocess.run(["xmllint", "--noout"] + files, capture_output=True, text=True)
    tally.check("xmllint", lint.returncode == 0, lint.stderr[:2000])
    skipped = 0
    for n in ours:
        mol = supplier[n - 1]
        if mol is None:
            skipped += 1
            continue
        expected = Chem.MolToSmiles(mol)
        out = subprocess.run(["obabel", "-icml", os.path.join(directory, f"{n}.cml"), "-osmi"], capture_output=True,
                             text=True)
        text = out.stdout.split()[0] if out.stdout.split() else ""
        tally.check("Open Babel reads our CML", canonical(text, True) == expected, f"record {n}: {text} vs {expected}")
    # Open Babel's own CML of every record, for our reader.
    subprocess.run(["obabel", "-isdf", sdf_path, "-ocml", "-O", os.path.join(directory, "peer_.cml"), "-m"],
                   capture_output=True, text=True)
    out = subprocess.run(["obabel", "-isdf", sdf_path, "-osmi", "-e", "--addinindex", "--append", "inchi"],
                         capture_output=True, text=True)
    with open(os.path.join(directory, "peer_inchi.tsv"), "w") as f:
        for line in out.stdout.splitlines():
            fields = line.split()
            if len(fields) >= 3 and fields[-1].startswith("InChI="):
                f.write(f"{fields[-2]}\t{fields[-1]}\n")
    return tally.finish(skipped)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "cml":
        sys.exit(check_cml(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 3 and sys.argv[1] == "smiles":
        sys.exit(check_smiles(sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[1] == "sdf":
        sys.exit(check_sdf(sys.argv[2], sys.argv[3]))
    sys.exit(__doc__)
