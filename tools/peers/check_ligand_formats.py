#!/usr/bin/python3
"""Judges the control's PDB and Maestro readers and writers beside Open Babel and RDKit: 30 molecules written
by Open Babel (hydrogens, 2D coordinates) as a PDB file (bond orders as repeated CONECT entries) and as a
Maestro file (no residue columns) open through veranthhost (a page whose SRC is the file) and are saved as a
molfile and in their own format. RDKit compares the molfile with the source SMILES; Open Babel reads the saved
file of the same format, which must give the source again.

  check_ligand_formats.py --host HOST --control LIBRARY

Prints, per format, the files read as the source (ours) and our saved files Open Babel reads as the source,
then the misses; exits 1 when a figure is below 29 of 30. Exits 77 without RDKit or Open Babel.

Then ligand PDB files without bond orders: each molecule built in 3D by Open Babel (--gen3d) and written as
PDB, made into files whose CONECT records list each bond once, or that have no CONECT records, each with and
without hydrogens. Our reading (saved as a molfile, read by RDKit) is compared with Open Babel's reading of
the same file and with the source; prints the figures per kind of file and the misses beside Open Babel. These figures do not decide the exit code:
without hydrogens neither side can tell an N-H or O-H from a bare atom, and Open Babel writes a nitro group
read without charges as N(=O)=O, which RDKit refuses.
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


# A PDB text without bond orders: each CONECT partner once (or no CONECT records), with or without hydrogens.
def without_orders(text, conect, hydrogens):
    atoms = [line for line in text.splitlines(True) if line.startswith("HETATM")]
    dropped = set() if hydrogens else {line[6:11] for line in atoms if line[76:78] == " H"}
    out = [line for line in atoms if line[6:11] not in dropped]
    listed = {}  # the partners of each atom, over all its CONECT records (a sulphur's six take two)
    for line in text.splitlines() if conect else []:
        if not line.startswith("CONECT") or line[6:11] in dropped:
            continue
        partners = listed.setdefault(line[6:11], [])
        for at in range(11, len(line) - 4, 5):
            partner = line[at:at + 5]
            if partner.strip() and partner not in partners and partner not in dropped:
                partners.append(partner)
    out += ["CONECT" + first + "".join(partners) + "\n" for first, partners in listed.items() if partners]
    return "".join(out) + "END\n"


def check_ligand_pdb(args, work, env):
    kinds = [("CONECT once", True, True), ("no CONECT", False, True), ("CONECT once, no H", True, False),
             ("no CONECT, no H", False, False)]
    figures = {kind: [0, 0, 0] for kind, _, _ in kinds}  # same as Open Babel, as the source, tried
    misses = []
    built = dict(env, OMP_NUM_THREADS="1")  # Open Babel's 3D builder can spin for minutes with more threads
    for k, smiles in enumerate(SMILES):
        path = os.path.join(work, "ligand%02d.pdb" % k)
        subprocess.run(["obabel", "-:" + smiles, "--gen3d", "-opdb", "-O", path], env=built, capture_output=True)
        if not os.path.exists(path):
            continue
        with open(path) as f:
            text = f.read()
        for kind, conect, hydrogens in kinds:
            name = "ligand%02d_%d%d.pdb" % (k, conect, hydrogens)
            variant = os.path.join(work, name)
            with open(variant, "w") as out:
                out.write(without_orders(text, conect, hydrogens))
            theirs = babel_smiles("pdb", variant)
            page = variant + ".html"
            with open(page, "w") as out:
                out.write('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" '
                          'width="320" height="240">\n<param name="SRC" value="%s">\n</object></body></html>\n'
                          % name)
            molfile = variant + ".mol"
            subprocess.run([args.host, page, "--save", molfile, "chemical/x-mdl-molfile"], env=env,
                           capture_output=True)
            ours = molfile_smiles(molfile)
            figures[kind][0] += ours is not None and ours == theirs
            figures[kind][1] += ours is not None and ours == canonical(smiles)
            figures[kind][2] += 1
            if ours != theirs:
                misses.append("%s (%s): Open Babel %s, ours %s" % (smiles, kind, theirs, ours))
    for kind, _, _ in kinds:
        print("ligand pdb, %s: same as Open Babel %d/%d, as the source %d/%d"
              % (kind, figures[kind][0], figures[kind][2], figures[kind][1], figures[kind][2]))
    for miss in misses[:40]:
        print("  " + miss)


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
    check_ligand_pdb(args, work, env)
    shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
