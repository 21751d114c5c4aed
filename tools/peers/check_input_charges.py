#!/usr/bin/python3
"""Judges the total charge of calculation inputs (MOPAC CHARGE=n, Gaussian's charge line, GAMESS ICHARG=n):
charged molecules made by RDKit are written by Open Babel as MOPAC and Gaussian inputs (Open Babel writes
their charge) and as GAMESS inputs (given ICHARG=n here, which Open Babel's writer leaves out), opened through
veranthhost (a page whose SRC is the file) and saved as a molfile; RDKit compares the saved molfile's
canonical SMILES with the source's, and with Open Babel's reading of the same file where it reads the format.

  check_input_charges.py --host HOST --control LIBRARY [--keep DIR] [--only EXT]
  check_input_charges.py --write-fixtures DIR

Prints, per format, the files read as the source and as Open Babel reads them beside the files tried, and
each miss. With --write-fixtures it writes the host test's sample (FIXTURES) into DIR instead
(tests/data/host/charged_inputs). Run with Debian's python3-rdkit and openbabel; exits 77 without them.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The readings through the control and through Open Babel are those of the perceived-orders check.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_perceived_orders import AllChem, Chem, babel_reading, canonical, through_control  # noqa: E402

# Charged molecules, drug-like and ionic; the last ones are lone ions and simple salts.
CASES = [
    ("methylammonium", "C[NH3+]"), ("ammonium", "[NH4+]"), ("diethylammonium", "CC[NH2+]CC"),
    ("tetramethylammonium", "C[N+](C)(C)C"), ("anilinium", "[NH3+]c1ccccc1"),
    ("amphetaminium", "CC([NH3+])Cc1ccccc1"), ("acetylcholine", "CC(=O)OCC[N+](C)(C)C"),
    ("pyridinium", "c1cc[nH+]cc1"), ("methylpyridinium", "C[n+]1ccccc1"), ("quinolinium", "c1ccc2[nH+]cccc2c1"),
    ("imidazolium", "Cc1c[nH+]c[nH]1"), ("nicotinium", "CN1CCCC1c1ccc[nH+]c1"),
    ("guanidinium", "NC(N)=[NH2+]"), ("acetamidinium", "CC(N)=[NH2+]"),
    ("procainium", "CC[NH+](CC)CCOC(=O)c1ccc(N)cc1"), ("hydronium", "[OH3+]"),
    ("trimethylsulfonium", "C[S+](C)C"), ("acetate", "CC(=O)[O-]"), ("formate", "O=C[O-]"),
    ("benzoate", "[O-]C(=O)c1ccccc1"), ("trifluoroacetate", "[O-]C(=O)C(F)(F)F"),
    ("ibuprofenate", "CC(C)Cc1ccc(C(C)C(=O)[O-])cc1"), ("aspirinate", "CC(=O)Oc1ccccc1C(=O)[O-]"),
    ("oxalate", "O=C([O-])C([O-])=O"), ("methanesulfonate", "CS(=O)(=O)[O-]"),
    ("dihydrogenphosphate", "OP(=O)(O)[O-]"), ("methoxide", "C[O-]"), ("phenoxide", "[O-]c1ccccc1"),
    ("methanethiolate", "C[S-]"), ("nitrate", "[O-][N+](=O)[O-]"), ("hydroxide", "[OH-]"),
    ("iron2", "[Fe+2]"), ("sodium", "[Na+]"), ("chloride", "[Cl-]"), ("zinc2", "[Zn+2]"),
    ("zinc_chloride", "Cl[Zn]Cl"), ("sodium_chloride", "[Na+].[Cl-]"),
]

# The files of the host test: cations and anions whose charge only the file's charge settles, and two
# neutral salts of three and two atoms.
FIXTURES = ["pyridinium.mop", "quinolinium.gjf", "trimethylsulfonium.inp", "methoxide.inp",
            "methanesulfonate.gjf", "iron2.mop", "zinc_chloride.mop", "sodium_chloride.inp"]

# Open Babel's format name for writing and for reading (None: it does not read the format), extension.
FORMATS = [("mop", "mop", "mop"), ("gjf", None, "gjf"), ("inp", "gamin", "inp")]


def write_input(mol_path, form, ext, target, charge):
    subprocess.run(["obabel", "-imol", mol_path, "-o" + form, "-O", target], capture_output=True)
    if not os.path.exists(target):
        return False
    if ext == "inp":
        # Open Babel leaves the charge out of $CONTRL; a GAMESS user writes it there.
        with open(target) as f:
            text = f.read()
        text = re.sub(r"\$CONTRL", "$CONTRL ICHARG=%d" % charge, text, count=1)
        with open(target, "w") as f:
            f.write(text)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host")
    ap.add_argument("--control")
    ap.add_argument("--keep")
    ap.add_argument("--only")
    ap.add_argument("--write-fixtures")
    args = ap.parse_args()
    if shutil.which("obabel") is None:
        print("skipped: Open Babel is missing")
        return 77
    if not args.write_fixtures and not (args.host and args.control):
        ap.error("--host and --control are needed")
    work = args.keep or tempfile.mkdtemp(prefix="veranth_charges_")
    os.makedirs(work, exist_ok=True)
    sources = {}
    for name, smiles in CASES:
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        if mol.GetNumAtoms() > 1 and len(Chem.GetMolFrags(mol)) == 1:
            AllChem.EmbedMolecule(mol, randomSeed=7)
            AllChem.MMFFOptimizeMolecule(mol)
        else:
            # Lone ions, and the ions of a salt set 2.8 A apart along x.
            conf = Chem.Conformer(mol.GetNumAtoms())
            for i in range(mol.GetNumAtoms()):
                conf.SetAtomPosition(i, (2.8 * i, 0.0, 0.0))
            mol.AddConformer(conf)
        if name == "zinc_chloride":
            conf = mol.GetConformer()
            for i, x in enumerate((-2.2, 0.0, 2.2)):
                conf.SetAtomPosition(i, (x, 0.0, 0.0))
        path = os.path.join(work, name + ".mol")
        Chem.MolToMolFile(mol, path)
        sources[name] = (path, canonical(Chem.MolFromSmiles(smiles)), Chem.GetFormalCharge(mol))
    if args.write_fixtures:
        os.makedirs(args.write_fixtures, exist_ok=True)
        for fixture in FIXTURES:
            name, ext = fixture.rsplit(".", 1)
            path, _, charge = sources[name]
            form = [f for f, _, e in FORMATS if e == ext][0]
            write_input(path, form, ext, os.path.join(args.write_fixtures, fixture), charge)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        return 0
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    os.makedirs(env["VERANTH_REGISTRY_DIR"], exist_ok=True)
    subprocess.run([args.host, "--register", args.control], check=True, capture_output=True, env=env)
    failed = False
    for form, babel_form, ext in FORMATS:
        if args.only and args.only != ext:
            continue
        as_source, as_babel, babel_tried, tried, misses = 0, 0, 0, 0, []
        for name, (path, expected, charge) in sources.items():
            target = os.path.join(work, name + "." + ext)
            if not write_input(path, form, ext, target, charge):
                continue
            tried += 1
            ours, message = through_control(args.host, env, work, target)
            theirs = babel_reading(target, babel_form) if babel_form else None
            if ours == expected:
                as_source += 1
            if theirs is not None:
                babel_tried += 1
                as_babel += ours == theirs
            if ours != expected or (theirs is not None and theirs != ours):
                misses.append("  %s.%s: ours %s, source %s, Open Babel %s %s" %
                              (name, ext, ours, expected, theirs, message))
        print("%-4s %2d of %2d as the source, %2d of %2d as Open Babel reads them" %
              (ext, as_source, tried, as_babel, babel_tried))
        for m in misses:
            print(m)
        failed = failed or as_source + 1 < tried
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
