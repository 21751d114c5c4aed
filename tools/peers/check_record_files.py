#!/usr/bin/python3
"""Judges the control's writers of record files (Alchemy, SYBYL MOL, MacroModel, internal coordinates, Gaussian,
GAMESS and MOPAC inputs, SYBYL Mol2, mmCIF) with their own readers and, where Open Babel reads the format, with
Open Babel's: 30 molecules written by RDKit as molfiles (hydrogens, 3D coordinates from a
fixed seed) open through veranthhost (a page whose SRC is the file) and are saved as a molfile and in each
format; each saved file opens again through veranthhost and is saved as a molfile. RDKit compares both
molfiles with the source SMILES. Open Babel's reading of our saved file is compared with the source, or,
where Open Babel does not read its own file of the source (written from the same molfile) as the source, with
its reading of that file: Open Babel takes no formal charge from an Alchemy or MacroModel file, so a nitro
group, a carboxylate, a guanidinium or an ammonium comes back from either file without its charges.

  check_record_files.py --host HOST --control LIBRARY

Prints, per format, our files that reopen as the source and those Open Babel reads as the source (and as its
own file where that is not the source), then the misses. Exits 1 when a figure is below 30 of 30, 77 without
RDKit or Open Babel.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from rdkit import Chem, RDLogger
    from rdkit.Chem import AllChem
except ImportError:
    print("skipped: RDKit (Debian's python3-rdkit) is not installed")
    sys.exit(77)
RDLogger.DisableLog("rdApp.*")

SMILES = [
    "c1ccncc1", "O=[N+]([O-])c1ccccc1", "NC(=[NH2+])N", "OP(=O)(O)O", "c1ccccc1", "CC(=O)O",
    "Cc1ccccc1", "Oc1ccncc1", "c1ccc2ccccc2c1", "c1cc[nH]c1", "c1ncc[nH]1", "c1ccc2[nH]ccc2c1",
    "O=c1cc[nH]cc1", "CC(=O)Nc1ccc(O)cc1", "CC(=O)Oc1ccccc1C(=O)O", "N#CC=CC(=O)O", "CC(=O)[O-]",
    "C[N+](C)(C)C", "OP(=O)(O)OCC", "CS(=O)(=O)N", "O=C1NC(=O)C=C1", "c1ccc(cc1)-c1ccccc1", "C#Cc1ccccc1",
    "CC=CC=CC=O", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "c1ccoc1", "c1ccsc1", "FC(F)(F)c1ccccc1", "O=C=O",
    "CCOC(=O)C=C",
]
# Our extension, our MIME type, Open Babel's name of the format (none: Open Babel does not read it). Our
# MOPAC file is a z-matrix, which Open Babel reads as "mopin" (its "mop" reads Cartesian geometries only).
FORMATS = [("alc", "chemical/x-alchemy", "alc"), ("sml", "chemical/x-sybylmol", None),
           ("mcm", "chemical/x-macromodel-input", "mmod"), ("int", "chemical/x-internal", None),
           ("gjf", "chemical/x-gaussian-input", None), ("inp", "chemical/x-gamess-input", "inp"),
           ("mop", "chemical/x-mopac-input", "mopin"), ("mol2", "chemical/x-sybylmol2", "mol2"),
           ("cif", "chemical/x-mmcif", "mmcif")]
PAGE = ('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" width="320" height="240">\n'
        '<param name="SRC" value="%s">\n</object></body></html>\n')


def canonical(smiles):
    mol = Chem.MolFromSmiles(smiles) if smiles else None
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def molfile_smiles(path):
    mol = Chem.MolFromMolFile(path, removeHs=True) if os.path.exists(path) else None
    return Chem.MolToSmiles(mol, isomericSmiles=False) if mol else None


def babel_smiles(fmt, path):
    """Open Babel's canonical SMILES of the file."""
    run = subprocess.run(["obabel", "-i" + fmt, path, "-ocan", "-xi"], capture_output=True, text=True)
    return run.stdout.split("\t")[0].strip() or None


def babel_source(smiles):
    run = subprocess.run(["obabel", "-:" + smiles, "-ocan", "-xi"], capture_output=True, text=True)
    return run.stdout.split("\t")[0].strip() or None


def babel_own(fmt, molfile):
    """Open Babel's reading of the file it writes in the format from the molfile."""
    own = molfile + ".babel." + fmt
    subprocess.run(["obabel", "-imol", molfile, "-o" + fmt, "-O", own], capture_output=True)
    return babel_smiles(fmt, own)


def source_molfile(smiles, path):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    if AllChem.EmbedMolecule(mol, randomSeed=7) != 0:
        AllChem.Compute2DCoords(mol)
    Chem.MolToMolFile(mol, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    args = parser.parse_args()
    if not shutil.which("obabel"):
        print("skipped: Open Babel is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="record-files-")
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    subprocess.run([args.host, "--register", args.control], env=env, check=True, capture_output=True)

    def page(path):
        name = path + ".html"
        with open(name, "w") as out:
            out.write(PAGE % os.path.basename(path))
        return name

    # Every source opens once and is saved in every format.
    sources, read = [], 0
    for k, smiles in enumerate(SMILES):
        path = os.path.join(work, "case%02d.mol" % k)
        source_molfile(smiles, path)
        command = [args.host, page(path), "--save", path + ".ours.mol", "chemical/x-mdl-molfile"]
        for ext, mime, _ in FORMATS:
            command += ["--save", "%s.saved.%s" % (path, ext), mime]
        subprocess.run(command, env=env, capture_output=True)
        read += molfile_smiles(path + ".ours.mol") == canonical(smiles)
        sources.append(path)
    print("source molfiles read as the source %d/%d" % (read, len(SMILES)))
    failed = read < len(SMILES)

    for ext, mime, babel in FORMATS:
        again = peer = own = 0
        misses, held = [], []
        for smiles, path in zip(SMILES, sources):
            source = canonical(smiles)
            saved = "%s.saved.%s" % (path, ext)
            reopened = None
            if os.path.exists(saved):
                subprocess.run([args.host, page(saved), "--save", saved + ".mol", "chemical/x-mdl-molfile"],
                               env=env, capture_output=True)
                reopened = molfile_smiles(saved + ".mol")
            again += reopened == source
            good = True
            if babel:
                theirs = babel_smiles(babel, saved) if os.path.exists(saved) else None
                expected = babel_source(smiles)
                if theirs != expected:
                    expected = babel_own(babel, path)
                    if expected != babel_source(smiles):
                        own += 1
                        held.append(smiles)
                good = theirs == expected
                peer += good
            if reopened != source or not good:
                misses.append("%s: ours of our file %s" % (smiles, reopened) +
                              (", Open Babel of our file %s, of its own %s" % (theirs, expected) if babel else ""))
        print("%s: our file reopened as the source %d/%d" % (ext, again, len(SMILES)) +
              ("; Open Babel reads our file as the source (or as its own) %d/%d (%d as its own, not the "
               "source)" % (peer, len(SMILES), own) if babel else ""))
        if held:
            print("  read by Open Babel as its own file, not as the source: " + ", ".join(held))
        for miss in misses:
            print("  " + miss)
        failed |= again < len(SMILES) or (babel is not None and peer < len(SMILES))
    shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
