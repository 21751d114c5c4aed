#!/usr/bin/python3
"""Judges the SYBYL atom types of the control's Mol2 writer beside Open Babel's: each molecule, with its
hydrogens and 3D coordinates from RDKit (ETKDGv3 from a fixed seed, then MMFF94), is written as an SD file,
opened through veranthhost (a page whose SRC is the file) and saved as Mol2; Open Babel writes its Mol2 of the
same SD file. The heavy atoms are compared type by type (atom i of our file against atom i of Open Babel's:
both keep the SD file's order), and the differences are listed by (ours, Open Babel's, environment) with
counts and a first example. The environment is the atom as RDKit reads the source: element, aromatic flag,
formal charge, hydrogens, then its heavy neighbours with the bond (- = # :).

  check_sybyl_types.py --host HOST --control LIBRARY [--limit N] [--jobs N] SET...

SETs: nci (rdkit-data's NCI first SMILES; --limit takes every k-th to make N), cdk2, egfr, bzr, pubchem
(rdkit-data's SD sets, their molecules embedded anew). Exits 77 without RDKit or Open Babel.
"""
import argparse
import collections
import concurrent.futures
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

NCI = "/usr/share/RDKit/Data/NCI/first_5K.smi"
SD_SETS = {
    "cdk2": "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf",
    "egfr": "/usr/share/RDKit/Contrib/PBF/testData/egfr.sdf",
    "bzr": "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf",
    "pubchem": "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
}
PAGE = ('<html><body><object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF" width="320" height="240">\n'
        '<param name="SRC" value="%s">\n</object></body></html>\n')
BOND = {Chem.BondType.SINGLE: "-", Chem.BondType.DOUBLE: "=", Chem.BondType.TRIPLE: "#",
        Chem.BondType.AROMATIC: ":"}


def source_molecules(name, limit):
    """(label, RDKit molecule without hydrogens) of the set."""
    out = []
    if name == "nci":
        with open(NCI) as f:
            lines = [line.split() for line in f if line.strip()]
        step = max(1, len(lines) // limit) if limit else 1
        for k in range(0, len(lines), step):
            mol = Chem.MolFromSmiles(lines[k][0])
            if mol is not None:
                out.append(("nci %d" % (k + 1), mol))
    else:
        for k, mol in enumerate(Chem.SDMolSupplier(SD_SETS[name])):
            if mol is not None:
                out.append(("%s %d" % (name, k + 1), mol))
        if limit:
            out = out[:limit]
    return out


def embedded(mol):
    """The molecule with its hydrogens (added after the heavy atoms, which keep their numbers), in 3D."""
    mol = Chem.AddHs(mol)
    params = AllChem.ETKDGv3()
    params.randomSeed = 42
    if AllChem.EmbedMolecule(mol, params) != 0:
        return None
    AllChem.MMFFOptimizeMolecule(mol)
    return mol


def mol2_types(path):
    """Atom types of the first molecule of a Mol2 file, in file order."""
    types, atoms = [], False
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            if line.startswith("@<TRIPOS>"):
                if atoms:
                    break
                atoms = line.startswith("@<TRIPOS>ATOM")
                continue
            words = line.split()
            if atoms and len(words) >= 6:
                types.append(words[5])
    return types


def environment(atom):
    neighbours = sorted(BOND.get(b.GetBondType(), "?") + b.GetOtherAtom(atom).GetSymbol() +
                        ("ar" if b.GetOtherAtom(atom).GetIsAromatic() else "")
                        for b in atom.GetBonds() if b.GetOtherAtom(atom).GetAtomicNum() > 1)
    charge = atom.GetFormalCharge()
    return "%s%s%s H%d (%s)" % (atom.GetSymbol(), "ar" if atom.GetIsAromatic() else "",
                                "%+d" % charge if charge else "", atom.GetTotalNumHs(includeNeighbors=True),
                                " ".join(neighbours))


def one(host, env, folder, index, label, mol):
    """(label, [(ours, theirs, environment)] of the heavy atoms, status)."""
    full = embedded(mol)
    if full is None:
        return label, None, "not embedded by RDKit"
    path = os.path.join(folder, "m%05d.sdf" % index)
    Chem.MolToMolFile(full, path, kekulize=True)
    page = path + ".html"
    with open(page, "w") as out:
        out.write(PAGE % os.path.basename(path))
    ours_path, theirs_path = path + ".ours.mol2", path + ".theirs.mol2"
    subprocess.run([host, page, "--save", ours_path, "chemical/x-sybylmol2"], env=env, capture_output=True,
                   timeout=120)
    subprocess.run(["obabel", "-isdf", path, "-omol2", "-O", theirs_path], capture_output=True, timeout=120)
    ours, theirs = mol2_types(ours_path), mol2_types(theirs_path)
    if ours is None:
        return label, None, "not saved by veranthhost"
    if theirs is None or len(ours) != full.GetNumAtoms() or len(theirs) != full.GetNumAtoms():
        return label, None, "atom counts differ: ours %d, Open Babel %s, source %d" % (
            len(ours), len(theirs) if theirs else None, full.GetNumAtoms())
    # The embedding's MMFF94 typing set its own aromaticity on the copy: the environment reads the source.
    rows = []
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() <= 1:
            continue
        i = atom.GetIdx()
        rows.append((ours[i], theirs[i], environment(atom)))
    return label, rows, "ok"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--rows", type=int, default=40, help="difference rows printed per set")
    parser.add_argument("sets", nargs="+")
    args = parser.parse_args()
    if not shutil.which("obabel"):
        print("skipped: Open Babel is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="sybyl-types-")
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    subprocess.run([args.host, "--register", args.control], env=env, check=True, capture_output=True)
    for name in args.sets:
        molecules = source_molecules(name, args.limit)
        same = total = 0
        differences = collections.Counter()
        example = {}
        failures = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(one, args.host, env, work, k, label, mol)
                       for k, (label, mol) in enumerate(molecules)]
            for future in futures:
                label, rows, status = future.result()
                if rows is None:
                    failures.append("%s: %s" % (label, status))
                    continue
                for ours, theirs, where in rows:
                    total += 1
                    if ours == theirs:
                        same += 1
                    else:
                        differences[(ours, theirs, where)] += 1
                        example.setdefault((ours, theirs, where), label)
        print("%s: %d molecules, %d compared; heavy atoms typed as Open Babel types them %d/%d (%.1f %%)" % (
            name, len(molecules), len(molecules) - len(failures), same, total, 100.0 * same / max(total, 1)))
        pairs = collections.Counter()
        for (ours, theirs, _), count in differences.items():
            pairs[(ours, theirs)] += count
        for (ours, theirs), count in pairs.most_common():
            print("  %5d  %-6s vs %-6s" % (count, ours, theirs))
        for (ours, theirs, where), count in differences.most_common(args.rows):
            print("  %5d  %-6s vs %-6s  %-40s  e.g. %s" % (count, ours, theirs, where,
                                                          example[(ours, theirs, where)]))
        for line in failures[:10]:
            print("  failed: " + line)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
