#!/usr/bin/python3
"""Judges the bond orders and charges the control gives structures read from files without them (calculation
inputs, checkpoints, Cartesian and record files) beside the peers: molecules made by RDKit are written by Open
Babel in each format, opened through veranthhost (a page whose SRC is the file) and saved as a molfile, and
RDKit compares the saved molfile's canonical SMILES with the source's. The outside files of those formats, the
formatted checkpoints and the small-molecule CIFs are compared with Open Babel's reading of the same file (of an
upper-cased copy for a GAMESS input whose groups are in lower case, which Open Babel finds only in upper case).

  check_perceived_orders.py --host HOST --control LIBRARY [--keep DIR] [--only EXT] [--outside DIR]
  check_perceived_orders.py --write-fixtures DIR

Prints, per format, the files read as the source (or the peer) beside the files tried, and each miss. With
--write-fixtures it writes the host test's sample (FIXTURES) into DIR instead
(tests/data/host/perceived_orders).
Run with Debian's python3-rdkit and openbabel; exits 77 without them.
"""
import argparse
import glob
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

CLASSID = "clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF"
# The outside files beside the project (../shared/outside of the source root), or where --outside says.
OUTSIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "outside")

CASES = [
    ("benzene", "c1ccccc1"), ("toluene", "Cc1ccccc1"), ("pyridine", "c1ccncc1"),
    ("pyrrole", "c1cc[nH]c1"), ("imidazole", "c1c[nH]cn1"), ("indole", "c1ccc2[nH]ccc2c1"),
    ("adenine", "Nc1ncnc2[nH]cnc12"), ("uracil", "O=c1cc[nH]c(=O)[nH]1"), ("pyridone", "O=c1cc[nH]cc1"),
    ("furan", "c1ccoc1"), ("thiophene", "c1ccsc1"), ("naphthalene", "c1ccc2ccccc2c1"),
    ("quinoline", "c1ccc2ncccc2c1"), ("nitrobenzene", "O=[N+]([O-])c1ccccc1"),
    ("guanidinium", "NC(N)=[NH2+]"), ("phosphate", "OP(=O)(O)O"), ("acetate", "CC(=O)[O-]"),
    ("ammonium", "C[NH3+]"), ("aspirin", "CC(=O)Oc1ccccc1C(=O)O"), ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("paracetamol", "CC(=O)Nc1ccc(O)cc1"), ("ibuprofen", "CC(C)Cc1ccc(C(C)C(=O)O)cc1"),
    ("styrene", "C=Cc1ccccc1"), ("acetonitrile", "CC#N"), ("thiazole", "c1cscn1"),
    ("pyrimidine", "c1cncnc1"), ("dmso", "CS(C)=O"), ("sulfonamide", "NS(=O)(=O)c1ccccc1"),
    ("biphenyl", "c1ccc(-c2ccccc2)cc1"), ("nicotine", "CN1CCCC1c1cccnc1"), ("ferrocene_free", "[Fe+2]"),
    ("zinc_chloride", "Cl[Zn]Cl"),
    # Drug-like and NCI molecules whose ring orders once came out open: a benzo ring beside a long fusion
    # bond, a phthalazine, a tetrazole, a thiadiazole, an oxindole beside a pyrrole, and a P=S.
    ("phthalazine", "c1ccc2cnncc2c1"), ("anilinophthalazine", "c1ccc(Nc2nncc3ccccc23)cc1"),
    ("aminotetrazole", "Nc1nnn[nH]1"), ("benzothiadiazole", "c1ccc2nsnc2c1"),
    ("triptycenequinone", "O=C1C2=C(C(=O)c3ccccc31)C1c3ccccc3C2c2ccccc21"),
    ("thienylindenopyrazole", "NC(=O)Nc1cccc2c1C(=O)c1c-2n[nH]c1-c1cccs1"),
    ("oxindolylidene", "COc1ccc2c(c1)C(=Cc1[nH]cc3c1CCOC3=O)C(=O)N2"),
    ("thiophosphoramide", "CCCCCNP(=S)(Cl)Cl"),
]

# For the host test's sample only: an arsonic acid (whose As=O the typed Cartesian, Alchemy and MacroModel
# readers do not give yet), and a copper complex of two nitrones, embedded by ETKDGv3 from seed 42 (the
# default embedding leaves one Cu-O 2.5 A apart).
EXTRA_CASES = [("phenylarsonic_acid", "O=[As](O)(O)c1ccccc1"),
               ("copper_nitrone", "[O-][N+]1=C(c2ccccc2)C(c2ccccc2)O[Cu]12OC(c1ccccc1)C(c1ccccc1)=[N+]2[O-]")]

# The host test's sample (tests/data/host/perceived_orders), written by --write-fixtures.
FIXTURES = ["phthalazine.mop", "aminotetrazole.mop", "benzothiadiazole.mop", "triptycenequinone.mop",
            "thienylindenopyrazole.mop", "phenylarsonic_acid.gjf", "thiophosphoramide.gjf",
            "copper_nitrone.mop"]

# Open Babel's format name, the file's extension for the control.
FORMATS = [("gjf", "gjf"), ("inp", "inp"), ("mop", "mop"), ("c3d1", "cc1"), ("c3d2", "cc2"),
           ("txyz", "xyz"), ("alc", "alc"), ("mmd", "mcm"), ("mol2", "mol2")]

OUTSIDE_SETS = [("gaussian", "*.gjf", "gjf"), ("gaussian", "*.com", "com"), ("gamess", "*.inp", "inp"),
                ("mopac", "*.mop", "mop"), ("mol2", "*.mol2", "mol2"), ("fchk", "*.fchk", "fchk"),
                ("cif", "*.cif", "cif")]


def canonical(mol):
    if mol is None:
        return None
    try:
        return Chem.MolToSmiles(Chem.RemoveHs(mol), isomericSmiles=False)
    except Exception:
        return None


def through_control(host, env, folder, path):
    name = os.path.basename(path)
    page = os.path.join(folder, name + ".html")
    with open(page, "w") as f:
        f.write('<html><body><object classid="%s" width="320" height="240">\n'
                '<param name="SRC" value="%s">\n</object></body></html>\n' % (CLASSID, name))
    saved = os.path.join(folder, name + ".saved.mol")
    if os.path.exists(saved):
        os.remove(saved)
    done = subprocess.run([host, page, "--save", saved, "chemical/x-mdl-molfile"], capture_output=True,
                          text=True, env=env, timeout=300)
    if not os.path.exists(saved):
        return None, done.stderr.strip()[:200]
    return canonical(Chem.MolFromMolFile(saved, removeHs=False)), done.stderr.strip()[:200]


def babel_reading(path, form):
    done = subprocess.run(["obabel", "-i" + form, path, "-osmi", "-xc"], capture_output=True, text=True)
    smiles = done.stdout.split()[0] if done.stdout.split() else None
    if not smiles and form == "inp":
        # Open Babel finds GAMESS groups only in upper case ($DATA, $END); programs write either.
        with open(path) as f, tempfile.NamedTemporaryFile("w", suffix=".inp") as upper:
            upper.write(f.read().upper())
            upper.flush()
            done = subprocess.run(["obabel", "-iinp", upper.name, "-osmi", "-xc"], capture_output=True, text=True)
        smiles = done.stdout.split()[0] if done.stdout.split() else None
    if not smiles:
        return None
    return canonical(Chem.MolFromSmiles(smiles))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host")
    ap.add_argument("--control")
    ap.add_argument("--write-fixtures")
    ap.add_argument("--keep")
    ap.add_argument("--only")
    ap.add_argument("--outside", default=OUTSIDE)
    args = ap.parse_args()
    if shutil.which("obabel") is None:
        print("skipped: Open Babel is missing")
        return 77
    if not args.write_fixtures and not (args.host and args.control):
        ap.error("--host and --control are needed")
    work = args.keep or tempfile.mkdtemp(prefix="veranth_orders_")
    os.makedirs(work, exist_ok=True)
    sources = {}
    for name, smiles in CASES + (EXTRA_CASES if args.write_fixtures else []):
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        if name == "copper_nitrone":
            params = AllChem.ETKDGv3()
            params.randomSeed = 42
            AllChem.EmbedMolecule(mol, params)
            AllChem.MMFFOptimizeMolecule(mol)
        elif mol.GetNumAtoms() > 1:
            AllChem.EmbedMolecule(mol, randomSeed=7)
            AllChem.MMFFOptimizeMolecule(mol)
        else:
            mol.AddConformer(Chem.Conformer(1))
        path = os.path.join(work, name + ".mol")
        Chem.MolToMolFile(mol, path)
        sources[name] = (path, canonical(Chem.MolFromSmiles(smiles)))
    if args.write_fixtures:
        os.makedirs(args.write_fixtures, exist_ok=True)
        for fixture in FIXTURES:
            name, ext = fixture.rsplit(".", 1)
            form = [f for f, e in FORMATS if e == ext][0]
            subprocess.run(["obabel", "-imol", sources[name][0], "-o" + form, "-O",
                            os.path.join(args.write_fixtures, fixture)], capture_output=True)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    os.makedirs(env["VERANTH_REGISTRY_DIR"], exist_ok=True)
    subprocess.run([args.host, "--register", args.control], check=True, capture_output=True, env=env)
    failed = False
    for form, ext in FORMATS:
        if args.only and args.only != ext:
            continue
        same, tried, misses = 0, 0, []
        for name, (path, expected) in sources.items():
            target = os.path.join(work, name + "." + ext)
            subprocess.run(["obabel", "-imol", path, "-o" + form, "-O", target], capture_output=True)
            if not os.path.exists(target):
                continue
            tried += 1
            ours, message = through_control(args.host, env, work, target)
            if ours == expected:
                same += 1
            else:
                misses.append("  %s.%s: ours %s, source %s %s" % (name, ext, ours, expected, message))
        print("generated %-5s %2d of %2d as the source" % (ext, same, tried))
        for m in misses:
            print(m)
        failed = failed or same + 1 < tried
    for folder, pattern, form in OUTSIDE_SETS:
        if args.only and args.only != form:
            continue
        same, tried, misses = 0, 0, []
        for path in sorted(glob.glob(os.path.join(args.outside, folder, pattern))):
            theirs = babel_reading(path, form)
            if theirs is None:
                continue
            tried += 1
            copy = os.path.join(work, os.path.basename(path).replace("(", "_").replace(")", "_"))
            shutil.copy(path, copy)
            ours, message = through_control(args.host, env, work, copy)
            if ours == theirs:
                same += 1
            else:
                misses.append("  %s: ours %s, peer %s %s" % (os.path.basename(path), ours, theirs, message))
        print("outside   %-5s %2d of %2d as the peer" % (folder + "/" + form, same, tried))
        for m in misses:
            print(m)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
