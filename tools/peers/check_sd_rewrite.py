#!/usr/bin/python3
"""Judges our SD rewrite (records read into core molecules and written back as molfiles) beside RDKit: RDKit
reads the source record and our record, and their canonical SMILES must agree.

  check_sd_rewrite.py pair SOURCE.sdf OURS.sdf [OURS.sdf...]
      compares the records of the source with those of each of our files in order (ours written from the
      source, one record for each).
  check_sd_rewrite.py full REWRITER [FOLDER]
      assembles the outside set in FOLDER (a temporary one by default): the SD and molfile test files that
      Debian's rdkit-data and openbabel packages ship, V3000 copies of some of them written by RDKit and by
      Open Babel, and tests/data/mdl/outside_sample.sdf; runs "REWRITER --rewrite IN OUT VERSION" (the
      benchmark program bench_sd_write) for V2000 and V3000 output and prints the agreement per source
      and in all. Exits 1 when fewer than 99.5 % of the records agree.

Records that RDKit cannot read in the source are left out. Prints one line per disagreement (at most 20 per
kind) and a closing "N passed, M failed" line; run with Debian's python (python3-rdkit) and openbabel.
"""
import os
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger

RDLogger.DisableLog("rdApp.*")

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "tests", "data", "mdl", "outside_sample.sdf")
PACKAGED = [
    "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf",
    "/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810_scaffold.mol",
    "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
    "/usr/share/RDKit/Data/NCI/first_200.props.sdf",
    "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf",
    "/usr/share/RDKit/Projects/DbCLI/testData/bzr_q1.mol",
    "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
    "/usr/share/openbabel/3.1.1/templates.sdf",
]
# V3000 copies: (source, writer) with the writer "rdkit" or "obabel".
V3000_COPIES = [
    ("/usr/share/RDKit/Data/NCI/first_200.props.sdf", "rdkit"),
    ("/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf", "rdkit"),
    ("/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf", "obabel"),
]
GOAL = 0.995


def canonical(mol, stereo=True):
    return Chem.MolToSmiles(mol, isomericSmiles=stereo)


class Tally:
    def __init__(self):
        self.agreed = self.unreadable = self.constitution = self.isomeric = self.skipped = 0
        self.shown = {}

    def failed(self):
        return self.unreadable + self.constitution + self.isomeric

    def show(self, kind, text):
        count = self.shown.get(kind, 0)
        if count < 20:
            print(f"{kind}: {text}")
        self.shown[kind] = count + 1

    def add(self, other):
        for name in ("agreed", "unreadable", "constitution", "isomeric", "skipped"):
            setattr(self, name, getattr(self, name) + getattr(other, name))

    def summary(self):
        judged = self.agreed + self.failed()
        share = 100.0 * self.agreed / judged if judged else 100.0
        return (f"{self.agreed} of {judged} agree ({share:.2f} %): {self.unreadable} unreadable, "
                f"{self.constitution} with changed constitution, {self.isomeric} with changed stereo or isotopes; "
                f"{self.skipped} not read by RDKit in the source")


def compare(source_path, ours_path, label="", source=None):
    tally = Tally()
    source = source if source is not None else list(Chem.SDMolSupplier(source_path))
    ours = list(Chem.SDMolSupplier(ours_path))
    if len(source) != len(ours):
        tally.show("record count", f"{label}{source_path}: {len(source)} records, ours {len(ours)}")
        tally.unreadable += abs(len(source) - len(ours))
    for index, (a, b) in enumerate(zip(source, ours)):
        where = f"{label}record {index + 1} ({a.GetProp('_Name') if a is not None and a.HasProp('_Name') else ''})"
        if a is None:
            tally.skipped += 1
        elif b is None:
            tally.unreadable += 1
            tally.show("unreadable", f"{where}: {canonical(a)}")
        elif canonical(a) == canonical(b):
            tally.agreed += 1
        elif canonical(a, False) == canonical(b, False):
            tally.isomeric += 1
            tally.show("isomeric", f"{where}: {canonical(a)} != {canonical(b)}")
        else:
            tally.constitution += 1
            tally.show("constitution", f"{where}: {canonical(a)} != {canonical(b)}")
    return tally


def assemble(folder):
    """The outside set as (label, path) pairs, written into the folder where they are copies."""
    sets = [(os.path.basename(path), path) for path in PACKAGED if os.path.exists(path)]
    for path, writer in V3000_COPIES:
        if not os.path.exists(path):
            continue
        out = os.path.join(folder, os.path.basename(path) + "." + writer + ".v3000.sdf")
        if writer == "rdkit":
            sd = Chem.SDWriter(out)
            sd.SetForceV3000(True)
            for mol in Chem.SDMolSupplier(path):
                if mol is not None:
                    sd.write(mol)
            sd.close()
        else:
            subprocess.run(["obabel", path, "-isdf", "-osdf", "-x3", "-O", out], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sets.append((os.path.basename(out), out))
    sets.append(("outside_sample.sdf", os.path.abspath(SAMPLE)))
    return sets


def full(rewriter, folder):
    total = Tally()
    for label, path in assemble(folder):
        for version in (1, 2):
            ours = os.path.join(folder, f"{label}.ours.v{version}.sdf")
            result = subprocess.run([rewriter, "--rewrite", path, ours, str(version)], capture_output=True, text=True)
            if result.returncode != 0:
                print(f"{label}: the rewrite failed: {result.stderr.strip()}")
                return 1
            tally = compare(path, ours, f"{label} V{'3' if version == 2 else '2'}000 ")
            print(f"{label}, written as V{'3' if version == 2 else '2'}000: {tally.summary()}")
            total.add(tally)
    print(f"all: {total.summary()}")
    print(f"{total.agreed} passed, {total.failed()} failed")
    judged = total.agreed + total.failed()
    return 0 if judged and total.agreed >= GOAL * judged else 1


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "pair":
        source = list(Chem.SDMolSupplier(sys.argv[2]))
        total = Tally()
        for ours in sys.argv[3:]:
            tally = compare(sys.argv[2], ours, f"{os.path.basename(ours)} ", source)
            print(f"{ours}: {tally.summary()}")
            total.add(tally)
        print(f"{total.agreed} passed, {total.failed()} failed")
        return 1 if total.failed() else 0
    if len(sys.argv) in (3, 4) and sys.argv[1] == "full":
        if len(sys.argv) == 4:
            os.makedirs(sys.argv[3], exist_ok=True)
            return full(sys.argv[2], sys.argv[3])
        with tempfile.TemporaryDirectory() as folder:
            return full(sys.argv[2], folder)
    print(__doc__)
    return 2


sys.exit(main())
