#!/usr/bin/python3
"""Judges the control's file road beside RDKit: molecules made by RDKit (isotopes, charges, stereo, atom lists,
R-group and dummy atoms, superatoms, dative bonds, several records, coordinates far from the origin), written by
RDKit or Open Babel, open through veranthhost (a page whose SRC is the file), are saved as a molfile and in
their own format, and RDKit compares what was saved with the source.

  check_file_road.py --host HOST --control LIBRARY [--cases DIR] [--keep DIR] [FILE...]
      Without files or --cases, the whole set is made here (every case in every format that holds it, each
      also moved far from the origin) and judged with the peers' own test files of OUTSIDE; otherwise the
      files given and those of DIR (written by `check_file_road.py write DIR`). --keep keeps the work there.
  check_file_road.py write DIR
      Writes the sample the tests read: each case in one or two formats, far from the origin.

Properties compared (each source file against each file saved from it, where the saved format holds them):
atoms (element counts, dummies included), constitution, charges, isotopes, stereo (isomeric SMILES), query and
R atoms (list contents, R-group numbers, map numbers), dative bonds with their direction, records, and
coordinates to 1e-3 A (matched atom by atom). A record the control leaves out counts as kept when the host
names it. Superatom groups written back as "SUP" S-groups, and the stereo of drawings (2D files, built in
3D on the way in), are counted apart: the figures are printed, not required. Prints one line per property
("ours" beside the source's count), at most 20 misses, and exits 1 when a required figure is below 100 %.
Run with Debian's python3-rdkit and openbabel; exits 77 without them.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy

try:
    from rdkit import Chem, RDLogger
    from rdkit.Chem import AllChem
except ImportError:
    print("skipped: RDKit (Debian's python3-rdkit) is not installed")
    sys.exit(77)

RDLogger.DisableLog("rdApp.*")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_core_road import keep_input_stereo  # noqa: E402

CLASSID = "clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF"
FAR = (113.6, -220.3, 330.6)
MIME = {"mol": "chemical/x-mdl-molfile", "v3k.mol": "chemical/x-mdl-molfile-v3000",
        "sdf": "chemical/x-mdl-sdfile", "smi": "chemical/x-daylight-smiles", "cml": "chemical/x-cml"}
# Formats whose saved files keep the source's coordinates.
KEEPS_COORDINATES = {"mol", "v3k.mol", "sdf", "cml"}


# --- the cases ---

def embedded(smiles, seed=7):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=seed)
    return mol


def with_list_atom(smiles, index, smarts):
    mol = Chem.RWMol(embedded(smiles))
    Chem.Kekulize(mol, clearAromaticFlags=True)
    query = Chem.AtomFromSmarts(smarts)
    query.SetNoImplicit(True)
    mol.ReplaceAtom(index, query, preserveProps=True)
    return mol.GetMol()


def with_r_labels(smiles):
    mol = embedded(smiles)
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() == 0 and atom.GetAtomMapNum():
            atom.SetIntProp("_MolFileRLabel", atom.GetAtomMapNum())
            atom.SetAtomMapNum(0)
    return mol


def with_superatom(smiles, atoms, label):
    mol = embedded(smiles)
    group = Chem.CreateMolSubstanceGroup(mol, "SUP")
    for index in atoms:
        group.AddAtomWithIdx(index)
    for bond in mol.GetBonds():
        if (bond.GetBeginAtomIdx() in atoms) != (bond.GetEndAtomIdx() in atoms):
            group.AddBondWithIdx(bond.GetIdx())
    group.SetProp("LABEL", label)
    return mol


def dative(smiles, seed=3):
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
    AllChem.EmbedMolecule(mol, randomSeed=seed)
    return mol


# name: (what makes the molecules, formats that hold what the case is about, the formats of the tests'
# sample)
PLAIN = ["mol", "v3k.mol", "sdf", "smi", "cml", "obabel.mol"]
MOLFILES = ["mol", "v3k.mol", "sdf"]
CASES = {
    "carbon13": (lambda: [embedded("[13CH3]CO")], PLAIN, ["cml"]),
    "phosphate_oxygen_isotopes": (lambda: [embedded("CO[P@@](=O)([17O-])[18O-]")], PLAIN, ["mol", "smi"]),
    "tritium_centre": (lambda: [embedded("[3H][C@H](Br)Cl")], PLAIN, ["v3k.mol", "smi"]),
    "deuterium_centre": (lambda: [embedded("N[C@@H]([2H])C(=O)O")], PLAIN, ["obabel.mol"]),
    "nitrogen15_ammonium": (lambda: [embedded("[15NH4+]")], PLAIN, ["mol"]),
    "alanine_zwitterion": (lambda: [embedded("C[C@H]([NH3+])C(=O)[O-]")], PLAIN, ["cml"]),
    "difluoroethene": (lambda: [embedded("F/C=C/F")], PLAIN, ["smi"]),
    "pyrrole_list": (lambda: [with_list_atom("c1cc[nH]c1", 3, "[N,C,O]")], MOLFILES, ["mol", "v3k.mol"]),
    "phenyl_dummy": (lambda: [embedded("*c1ccccc1")], MOLFILES + ["smi"], ["sdf", "smi"]),
    "bromo_mapped_dummy": (lambda: [embedded("Br[*:4]")], MOLFILES, ["mol"]),
    "r_group_scaffold": (lambda: [with_r_labels("[*:1]c1ccc([*:2])cc1C(=O)O")], MOLFILES, ["mol"]),
    "aspirin_superatom": (lambda: [with_superatom("CC(=O)Oc1ccccc1C(=O)O", [0, 1, 2], "Ac")], MOLFILES,
                          ["mol"]),
    "zinc_ammine": (lambda: [dative("[NH3]->[Zn+2]<-[NH3]")], ["v3k.mol"], ["v3k.mol"]),
    "grignard_etherate": (lambda: [dative("CCO(CC)->[Mg](C)Br")], ["v3k.mol"], ["v3k.mol"]),
    "records_with_placeholder": (lambda: [embedded("CCO"), embedded("c1ccccc1O"), None,
                                          embedded("CC(=O)N"), embedded("[Na+].[Cl-]")], ["sdf"], ["sdf"]),
    "several_records": (lambda: [embedded("[13CH3]C(=O)O"), embedded("C[C@@H](O)CC"),
                                 embedded("OC(=O)[C@H](N)Cc1ccccc1")], ["sdf"], ["sdf"]),
}
# Files of the peers' own test data, judged as they are.
OUTSIDE = ["/usr/share/RDKit/Contrib/FreeWilson/data/CHEMBL2321810_scaffold.mol",
           "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf",
           "/usr/share/RDKit/Projects/DbCLI/testData/bzr.sdf",
           "/usr/share/RDKit/Data/NCI/first_200.props.sdf"]


def moved(mol, offset):
    mol = Chem.Mol(mol)
    conf = mol.GetConformer()
    for i in range(mol.GetNumAtoms()):
        p = conf.GetAtomPosition(i)
        conf.SetAtomPosition(i, (p.x + offset[0], p.y + offset[1], p.z + offset[2]))
    return mol


def write_source(mols, form, path):
    """The case's molecules in the format, written by RDKit (Open Babel for CML and its own molfile)."""
    if form == "sdf":
        writer = Chem.SDWriter(path)
        for k, mol in enumerate(mols):
            if mol is None:
                mol = Chem.Mol()
            mol.SetProp("_Name", "record %d" % (k + 1))
            mol.SetProp("NUMBER", str(k + 1))
            writer.write(mol)
        writer.close()
        return
    mol = mols[0]
    if form == "mol":
        text = Chem.MolToMolBlock(mol)
    elif form == "v3k.mol":
        text = Chem.MolToV3KMolBlock(mol)
    elif form == "smi":
        text = Chem.MolToSmiles(Chem.RemoveHs(mol)) + "\n"
    elif form in ("cml", "obabel.mol"):
        out = subprocess.run(["obabel", "-imol", "-o" + ("cml" if form == "cml" else "mol")],
                             input=Chem.MolToMolBlock(mol), capture_output=True, text=True)
        text = out.stdout
    with open(path, "w") as f:
        f.write(text)


# --- what RDKit makes of a file ---

def read_file(path, form):
    """The records of the file as RDKit reads them (None for a record it cannot read)."""
    text = open(path).read()
    if form == "cml":
        text = subprocess.run(["obabel", "-icml", "-osdf"], input=text, capture_output=True, text=True).stdout
        form = "sdf"
    if form == "smi":
        return [Chem.MolFromSmiles(text.split()[0]) if text.split() else None]
    if form == "sdf":
        supplier = Chem.SDMolSupplier()
        supplier.SetData(text, sanitize=False, removeHs=False)
        return [sanitized(m) for m in supplier]
    return [sanitized(Chem.MolFromMolBlock(text, sanitize=False, removeHs=False))]


def sanitized(mol):
    if mol is None:
        return None
    try:
        Chem.SanitizeMol(mol)
    except Exception:
        mol.UpdatePropertyCache(strict=False)
    if mol.GetNumConformers() and mol.GetConformer().Is3D():
        Chem.AssignStereochemistryFrom3D(mol)
    return mol


def plain(mol, stereo, isotopes):
    mol = Chem.Mol(mol)
    for atom in mol.GetAtoms():
        if not isotopes:
            atom.SetIsotope(0)
        atom.SetAtomMapNum(0)
        atom.ClearProp("_MolFileRLabel") if atom.HasProp("_MolFileRLabel") else None
    if not stereo:
        Chem.RemoveStereochemistry(mol)
    try:
        mol = Chem.RemoveHs(mol, sanitize=False)
    except Exception:
        pass
    return Chem.MolToSmiles(mol, isomericSmiles=stereo or isotopes)


def facts(mol):
    """What is compared, property by property. A list atom counts as a dummy atom but in the query
    property: RDKit gives it the element listed first, and the order of a list is no part of it."""
    atoms, charges, isotopes, queries, datives = {}, [], [], [], []
    queries_at = [a.GetIdx() for a in mol.GetAtoms() if a.HasQuery() and a.GetAtomicNum()]
    heavy = Chem.RWMol(mol)
    if queries_at:
        try:
            Chem.Kekulize(heavy, clearAromaticFlags=True)
        except Exception:
            pass
    for index in queries_at:
        heavy.ReplaceAtom(index, Chem.Atom(0))
    Chem.ClearMolSubstanceGroups(heavy)  # RDKit keeps the hydrogens an S-group names
    heavy = heavy.GetMol()
    try:
        heavy = Chem.RemoveHs(heavy, sanitize=False)
    except Exception:
        pass
    counted = Chem.Mol(heavy)
    Chem.RemoveStereochemistry(counted)  # a hydrogen that fixes a configuration is no atom of its own here
    try:
        counted = Chem.RemoveHs(counted, sanitize=False)
    except Exception:
        pass
    for atom in counted.GetAtoms():
        symbol = atom.GetSymbol() if atom.GetAtomicNum() else "*"
        atoms[symbol] = atoms.get(symbol, 0) + 1
    for atom in mol.GetAtoms():
        symbol = atom.GetSymbol() if atom.GetAtomicNum() else "*"
        if atom.GetFormalCharge():
            charges.append((symbol, atom.GetFormalCharge()))
        if atom.GetIsotope() and atom.GetAtomicNum():
            isotopes.append((symbol, atom.GetIsotope()))
        if atom.HasQuery() or atom.GetAtomicNum() == 0:
            label = atom.GetPropsAsDict().get("_MolFileRLabel", 0)
            text = atom.GetSmarts() if atom.HasQuery() and atom.GetAtomicNum() else "*"
            text = re.sub(r"#(\d+)", lambda m: Chem.GetPeriodicTable().GetElementSymbol(int(m.group(1))), text)
            members = ",".join(sorted(re.findall(r"[A-Z][a-z]?", text))) if "," in text else text
            queries.append((members, int(label), atom.GetAtomMapNum()))
    for bond in mol.GetBonds():
        if bond.GetBondType() == Chem.BondType.DATIVE:
            datives.append((bond.GetBeginAtom().GetSymbol(), bond.GetEndAtom().GetSymbol()))
    return {"atoms": sorted(atoms.items()), "constitution": plain(heavy, False, False),
            "charges": sorted(charges), "isotopes": sorted(isotopes), "stereo": plain(heavy, True, True),
            "query and R atoms": sorted(queries), "dative bonds": sorted(datives)}


def superatom_labels(mol):
    return sorted(g.GetProp("LABEL") for g in Chem.GetMolSubstanceGroups(mol)
                  if g.GetProp("TYPE") == "SUP" and g.HasProp("LABEL"))


def as_dummies(mol):
    """The molecule with its list atoms as dummy atoms (their element is the list's first)."""
    mol = Chem.RWMol(mol)
    for atom in mol.GetAtoms():
        if atom.HasQuery() and atom.GetAtomicNum():
            atom.SetAtomicNum(0)
    return mol.GetMol()


def has_3d(mol):
    """Whether the coordinates are a 3D structure, as the control takes them: at least four atoms, not all
    in one plane (anything else is a drawing, built in 3D on the way in)."""
    if mol.GetNumConformers() == 0 or mol.GetNumAtoms() < 4:
        return False
    points = mol.GetConformer().GetPositions()
    centred = points - points.mean(axis=0)
    return numpy.linalg.svd(centred, compute_uv=False)[-1] > 1e-3


def largest_deviation(source, saved):
    """The largest distance between an atom of the source and the saved atom it matches (Angstrom)."""
    # The control adds the hydrogens a file leaves to be implied: the source's atoms are found among ours.
    if source.GetNumAtoms() > saved.GetNumAtoms() or not source.GetNumConformers() or not saved.GetNumConformers():
        return None
    source, saved = as_dummies(source), as_dummies(saved)
    same_order = all(a.GetAtomicNum() == b.GetAtomicNum() for a, b in zip(source.GetAtoms(), saved.GetAtoms()))
    match = tuple(range(source.GetNumAtoms())) if same_order else saved.GetSubstructMatch(source)
    if not match:
        return None
    a, b = source.GetConformer(), saved.GetConformer()
    return max((a.GetAtomPosition(i) - b.GetAtomPosition(j)).Length() for i, j in enumerate(match))


# --- through the control ---

def run_control(host, env, folder, source):
    """Opens the source through a page and saves it as a molfile and in its own format; the saved files by
    format, and what the host printed on its error stream."""
    name = os.path.basename(source)
    page = os.path.join(folder, name + ".html")
    with open(page, "w") as f:
        f.write('<html><body><object classid="%s" width="320" height="240">\n'
                '<param name="SRC" value="%s">\n</object></body></html>\n' % (CLASSID, name))
    form = format_of(name)
    saved = {"mol": os.path.join(folder, name + ".saved.mol")}
    if form != "mol" and form in MIME:
        saved[form] = os.path.join(folder, name + ".saved." + form)
    steps = []
    for f, path in saved.items():
        steps += ["--save", path, MIME[f]]
    done = subprocess.run([host, page] + steps, capture_output=True, text=True, env=env, timeout=600)
    return {f: p for f, p in saved.items() if os.path.exists(p)}, done.stderr


def format_of(name):
    for form in ("v3k.mol", "obabel.mol", "mol", "sdf", "smi", "cml"):
        if name.endswith("." + form):
            return "mol" if form == "obabel.mol" else form
    return None


class Figures:
    def __init__(self):
        self.counts, self.misses = {}, []

    def add(self, prop, ok, where, detail=""):
        passed, total = self.counts.get(prop, (0, 0))
        self.counts[prop] = (passed + (1 if ok else 0), total + 1)
        if not ok:
            self.misses.append("%s: %s %s" % (where, prop, detail))


def judge(source, form, saved, messages, figures):
    """Compares each saved file with the source."""
    name = os.path.basename(source)
    records = read_file(source, form)
    kept = [(k + 1, r) for k, r in enumerate(records) if r is not None and r.GetNumAtoms() > 0]
    for k, r in enumerate(records):
        if r is None or r.GetNumAtoms() == 0:
            named = "record %d: " % (k + 1) in messages
            figures.add("records", named, name, "record %d left out without a word" % (k + 1))
    for saved_form, path in sorted(saved.items()):
        where = "%s -> %s" % (name, saved_form)
        ours = read_file(path, saved_form)
        expected = kept
        if saved_form != "sdf" and len(kept) > 1:
            # One structure of a model of several: the one shown, the others named as left out.
            figures.add("records", "hidden and were left out" in messages or "hidden and was left out" in messages,
                        where, "the molecules left out are not named")
            expected = kept[:1]
        figures.add("records", len(ours) == len(expected), where, "%d records for %d" % (len(ours), len(expected)))
        for (number, source_mol), saved_mol in zip(expected, ours):
            at = where + (" record %d" % number if len(kept) > 1 else "")
            if saved_mol is None:
                figures.add("atoms", False, at, "RDKit cannot read it")
                continue
            theirs, mine = facts(source_mol), facts(saved_mol)
            drawn = form != "smi" and not has_3d(source_mol)
            if drawn and mine["stereo"] != theirs["stereo"]:
                # A drawing built in 3D has a configuration at every centre: only those the source gives count.
                try:
                    expected_heavy = Chem.RemoveHs(source_mol)
                    mine["stereo"] = plain(keep_input_stereo(saved_mol, expected_heavy), True, True)
                    theirs["stereo"] = plain(expected_heavy, True, True)
                except Exception:
                    pass
            for prop, value in theirs.items():
                # What the 2D-to-3D road makes of a drawing's stereo is counted apart.
                name = "stereo of drawings built in 3D (not required)" if drawn and prop == "stereo" else prop
                figures.add(name, mine[prop] == value, at, "%s for %s" % (mine[prop], value))
            if form in KEEPS_COORDINATES and saved_form in KEEPS_COORDINATES and has_3d(source_mol):
                d = largest_deviation(source_mol, saved_mol)
                figures.add("coordinates", d is not None and d < 1e-3, at,
                            "atoms moved by %s A" % ("?" if d is None else "%.4f" % d))
            labels = superatom_labels(source_mol)
            if labels:
                figures.add("superatom groups (not required)", superatom_labels(saved_mol) == labels, at,
                            "%s for %s" % (superatom_labels(saved_mol), labels))
    unexpected = [line for line in messages.splitlines()
                  if line and "could not be read and w" not in line and "left out" not in line]
    figures.add("no unexplained message", not unexpected, name, "; ".join(unexpected)[:300])


def write_cases(folder, sample):
    """Every case in every format that holds it, each also moved far from the origin; or the sample: the
    sample's formats, at the far place where coordinates are kept."""
    os.makedirs(folder, exist_ok=True)
    written = []
    for name, (make, forms, sample_forms) in CASES.items():
        mols = make()
        for form in sample_forms if sample else forms:
            offsets = [(0, 0, 0)] if form == "smi" else [FAR] if sample else [(0, 0, 0), FAR]
            for offset in offsets:
                shifted = [moved(m, offset) if m is not None and offset != (0, 0, 0) else m for m in mols]
                path = os.path.join(folder, name + ("_far" if offset != (0, 0, 0) else "") + "." + form)
                write_source(shifted, form, path)
                written.append(path)
    return written


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "write":
        for path in write_cases(sys.argv[2], True):
            print(path)
        return 0
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--control", required=True)
    ap.add_argument("--cases")
    ap.add_argument("--keep")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    if shutil.which("obabel") is None:
        print("skipped: Open Babel is missing")
        return 77
    work = args.keep or tempfile.mkdtemp(prefix="veranth_file_road_")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, VERANTH_REGISTRY_DIR=os.path.join(work, "registry"))
    os.makedirs(env["VERANTH_REGISTRY_DIR"], exist_ok=True)
    subprocess.run([args.host, "--register", args.control], check=True, capture_output=True, env=env)
    given = list(args.files)
    if args.cases:
        given += [os.path.join(args.cases, n) for n in sorted(os.listdir(args.cases)) if format_of(n)]
    if not given:
        given = [path for path in OUTSIDE if os.path.exists(path)]
        sources = write_cases(work, False)
    else:
        sources = []
    for path in given:
        shutil.copy(path, work)
        sources.append(os.path.join(work, os.path.basename(path)))
    figures = Figures()
    for source in sources:
        saved, messages = run_control(args.host, env, work, source)
        judge(source, format_of(os.path.basename(source)), saved, messages, figures)
    print("%d files through the control" % len(sources))
    failed = False
    for prop, (passed, total) in sorted(figures.counts.items()):
        print("%s: ours %d of the source's %d (%.1f %%)" % (prop, passed, total, 100.0 * passed / total))
        failed = failed or (passed < total and "not required" not in prop)
    for miss in [m for m in figures.misses if "not required" not in m][:20]:
        print("  miss: " + miss)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
