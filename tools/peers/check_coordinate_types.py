#!/usr/bin/python3
"""Judges the control's Cartesian 1, Cartesian 2 and Tinker XYZ readers and the two Cartesian writers beside
Open Babel: 30 molecules written by Open Babel (hydrogens, 2D coordinates) in each format open through
veranthhost (a page whose SRC is the file) and are saved as a molfile and, for the Cartesian formats, in their
own format. The molfile must read in RDKit as Open Babel reads the same file, or as the source where Open
Babel's reading is not the source (these formats carry no charges: Open Babel reads an acetate as a radical,
guanidinium and tetramethylammonium with no charge); Open Babel must read our saved file as it reads its own,
and our saved file must open again as the source. Also prints, per format, the atoms whose type number we
write differently from Open Babel (by element and number, ours -> theirs).

  check_coordinate_types.py --host HOST --control LIBRARY

Exits 1 when a figure is below 29 of 30, 77 without RDKit or Open Babel.
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from rdkit import Chem, RDLogger
except ImportError:
    print("skipped: RDKit (Debian's python3-rdkit) is not installed")
    sys.exit(77)
RDLogger.DisableLog("rdApp.*")

# The molecules of the record-file check, which these files hold too.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_record_files import SMILES  # noqa: E402

# Open Babel's name of the format, our extension, our MIME type (none: the format is read only here)
FORMATS = [("c3d1", "cc1", "chemical/x-cart1"), ("c3d2", "cc2", "chemical/x-cart2"), ("txyz", "xyz", None)]
PAGE = ('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" width="320" height="240">\n'
        '<param name="SRC" value="%s">\n</object></body></html>\n')


def canonical(smiles):
    mol = Chem.MolFromSmiles(smiles) if smiles else None
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def molfile_smiles(path):
    mol = Chem.MolFromMolFile(path, removeHs=True) if os.path.exists(path) else None
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def babel_smiles(fmt, path):
    run = subprocess.run(["obabel", "-i" + fmt, path, "-osmi"], capture_output=True, text=True)
    return canonical(run.stdout.split("\t")[0].strip()) if run.stdout.strip() else None


def types(path, tinker):
    """(symbol, type number) of each atom line."""
    rows = []
    with open(path) as f:
        lines = f.read().splitlines()[1:]
    for line in lines:
        words = line.split()
        if len(words) >= 6:
            rows.append((words[1], words[5]) if tinker else (words[0], words[5]))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    args = parser.parse_args()
    if not shutil.which("obabel"):
        print("skipped: Open Babel is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="coordinate-types-")
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    subprocess.run([args.host, "--register", args.control], env=env, check=True, capture_output=True)
    failed = False

    def page(path):
        name = path + ".html"
        with open(name, "w") as out:
            out.write(PAGE % os.path.basename(path))
        return name

    for fmt, ext, mime in FORMATS:
        read = written = again = 0
        misses = []
        differ = collections.Counter()
        for k, smiles in enumerate(SMILES):
            source = canonical(smiles)
            path = os.path.join(work, "case%02d.%s" % (k, ext))
            subprocess.run(["obabel", "-:" + smiles, "-h", "--gen2d", "-o" + fmt, "-O", path], capture_output=True)
            theirs = babel_smiles(fmt, path)
            molfile, saved = path + ".mol", path + ".saved." + ext
            command = [args.host, page(path), "--save", molfile, "chemical/x-mdl-molfile"]
            if mime:
                command += ["--save", saved, mime]
            subprocess.run(command, env=env, capture_output=True)
            ours = molfile_smiles(molfile)
            good = ours == theirs or (theirs != source and ours == source)
            read += good
            back = reopened = None
            if mime and os.path.exists(saved):
                back = babel_smiles(fmt, saved)
                reopened_mol = saved + ".mol"
                subprocess.run([args.host, page(saved), "--save", reopened_mol, "chemical/x-mdl-molfile"], env=env,
                               capture_output=True)
                reopened = molfile_smiles(reopened_mol)
                mine, peer = types(saved, False), types(path, False)
                if len(mine) == len(peer):
                    for a, b in zip(mine, peer):
                        if a != b:
                            differ["%s %s -> %s" % (a[0], a[1], b[1])] += 1
            if mime:
                written += back == theirs or back == source
                again += reopened == ours
            if not good or (mime and (back not in (theirs, source) or reopened != ours)):
                misses.append("%s: Open Babel %s, ours %s, Open Babel of our file %s, ours of our file %s"
                              % (smiles, theirs, ours, back, reopened))
        print("%s: read as Open Babel reads (or as the source where it does not) %d/%d" % (fmt, read, len(SMILES)) +
              ("; our file read by Open Babel as its own %d/%d; our file reopened as read %d/%d"
               % (written, len(SMILES), again, len(SMILES)) if mime else ""))
        for miss in misses[:20]:
            print("  " + miss)
        if differ:
            print("  type numbers ours -> Open Babel's: " + ", ".join("%s (%d)" % kv for kv in sorted(differ.items())))
        failed |= read < len(SMILES) - 1 or (mime is not None and min(written, again) < len(SMILES) - 1)
    shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
