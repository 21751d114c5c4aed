#!/usr/bin/python3
"""Judges the control's PDB and Maestro readers and writers beside Open Babel and RDKit: 30 molecules written
by Open Babel (hydrogens, 2D coordinates) as a PDB file (bond orders as repeated CONECT entries) and as a
Maestro file (no residue columns) open through veranthhost (a page whose SRC is the file) and are saved as a
molfile and in their own format. RDKit compares the molfile with the source SMILES; Open Babel reads the saved
file of the same format, which must give the source again.

  check_ligand_formats.py --host HOST --control LIBRARY

Prints, per format, the files read as the source (ours) and our saved files Open Babel reads as the source,
then the misses; exits 1 when a figure is below 29 of 30. Exits 77 without RDKit or Open Babel.
"""
import argparse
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

SMILES = [
    "c1ccccc1", "Cc1ccccc1", "c1ccncc1", "Oc1ccncc1", "c1ccc2ccccc2c1", "c1cc[nH]c1", "c1ncc[nH]1",
    "c1ccc2[nH]ccc2c1", "O=c1cc[nH]cc1", "CC(=O)Nc1ccc(O)cc1", "CC(=O)Oc1ccccc1C(=O)O", "N#CC=CC(=O)O",
    "C=Cc1ccc2ccccc2c1", "O=[N+]([O-])c1ccccc1", "NC(=[NH2+])c1ccccc1", "CC(=O)[O-]", "C[N+](C)(C)C",
    "OP(=O)(O)OCC", "CS(=O)(=O)N", "O=C1NC(=O)C=C1", "c1ccc(cc1)-c1ccccc1", "C#Cc1ccccc1", "CC=CC=CC=O",
    "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "c1ccoc1", "c1ccsc1", "FC(F)(F)c1ccccc1", "ClC=CCl", "O=C=O",
    "CCOC(=O)C=C",
]
FORMATS = {"pdb": "chemical/x-pdb", "mae": "chemical/x-schrodinger-maestro"}


# Without stereo: the 2D coordinates Open Babel writes give double bonds and atoms a configuration that the
# source SMILES does not state.
def canonical(smiles):
    mol = Chem.MolFromSmiles(smiles)
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def molfile_smiles(path):
    mol = Chem.MolFromMolFile(path, removeHs=True) if os.path.exists(path) else None
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def babel_smiles(fmt, path):
    run = subprocess.run(["obabel", "-i" + fmt, path, "-osmi"], capture_output=True, text=True)
    text = run.stdout.split("\t")[0].strip() if run.stdout else ""
    return canonical(text) if text else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    args = parser.parse_args()
    if not shutil.which("obabel"):
        print("skipped: Open Babel is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="ligand-formats-")
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    subprocess.run([args.host, "--register", args.control], env=env, check=True, capture_output=True)
    failed = False
    for fmt, mime in FORMATS.items():
        read = written = 0
        misses = []
        for k, smiles in enumerate(SMILES):
            source = canonical(smiles)
            name = "case%02d.%s" % (k, fmt)
            path = os.path.join(work, name)
            subprocess.run(["obabel", "-:" + smiles, "-h", "--gen2d", "-o" + fmt, "-O", path],
                           capture_output=True)
            page = path + ".html"
            with open(page, "w") as out:
                out.write('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" '
                          'width="320" height="240">\n<param name="SRC" value="%s">\n</object></body></html>\n'
                          % name)
            molfile, saved = path + ".mol", path + ".saved." + fmt
            subprocess.run([args.host, page, "--save", molfile, "chemical/x-mdl-molfile", "--save", saved, mime],
                           env=env, capture_output=True)
            ours, back = molfile_smiles(molfile), babel_smiles(fmt, saved) if os.path.exists(saved) else None
            read += ours == source
            written += back == source
            if ours != source or back != source:
                misses.append("%s: source %s, ours %s, Open Babel of our file %s" % (smiles, source, ours, back))
        print("%s: read as the source %d/%d; our file read by Open Babel as the source %d/%d"
              % (fmt, read, len(SMILES), written, len(SMILES)))
        for miss in misses[:20]:
            print("  " + miss)
        failed |= read < len(SMILES) - 1 or written < len(SMILES) - 1
    shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
