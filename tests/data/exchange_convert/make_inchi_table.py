#!/usr/bin/python3
"""Writes the InChI oracle table: each molecule as a molfile (RDKit, 2D), a SMILES line and CML (Open Babel)
under inchi/, and inchi_keys.tsv with the standard InChIKey that Open Babel gives for each file (and RDKit's
where its build has InChI; Debian's has not, so that column holds "-"). The C++ test reads every file through
the structure import and the exchange-to-core conversion and compares the core InChI writer's key with them."""
import pathlib
import subprocess

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

RDLogger.DisableLog("rdApp.*")
here = pathlib.Path(__file__).parent
out = here / "inchi"
out.mkdir(exist_ok=True)

MOLECULES = [
    ("ethanol", "CCO"),
    ("benzene", "c1ccccc1"),
    ("r_alanine", "C[C@@H](N)C(=O)O"),
    ("s_alanine", "C[C@H](N)C(=O)O"),
    ("r_bromochlorofluoromethane", "F[C@H](Cl)Br"),
    ("e_butene", "C/C=C/C"),
    ("z_butene", "C/C=C\\C"),
    ("e_stilbene", "c1ccc(cc1)/C=C/c1ccccc1"),
    ("allene_ra", "C/C=C=C/C"),
    ("deuterochloroform", "[2H]C(Cl)(Cl)Cl"),
    ("heavy_water", "[2H]O[2H]"),
    ("carbon13_methane", "[13CH4]"),
    ("ammonium_chloride", "[NH4+].[Cl-]"),
    ("tetrachloroplatinate", "Cl[Pt-2](Cl)(Cl)Cl.[K+].[K+]"),
    ("ferrocenium_free_ions", "[Fe+2].[Cl-].[Cl-]"),
    ("sodium_acetate", "CC(=O)[O-].[Na+]"),
    ("nitro_methane", "C[N+](=O)[O-]"),
    ("pyridine", "c1ccncc1"),
    ("pyrrole", "c1cc[nH]c1"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C"),
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O"),
    ("l_threonine", "C[C@@H](O)[C@H](N)C(=O)O"),
    ("d_glucose_open", "OC[C@@H](O)[C@@H](O)[C@H](O)[C@@H](O)C=O"),
    ("cis_decalin", "C1CC[C@H]2CCCC[C@H]2C1"),
    ("trans_cyclooctene", "C1CCC/C=C/CC1"),
    ("methyl_radical", "[CH3]"),
    ("tetrazole", "c1nnn[nH]1"),
    ("cyclopropane_trans", "C[C@@H]1C[C@H]1C"),
    ("thioacetic_acid", "CC(=O)S"),
]


def rdkit_key(path):
    text = path.read_text()
    if path.suffix == ".mol":
        mol = Chem.MolFromMolBlock(text)
    elif path.suffix == ".smi":
        mol = Chem.MolFromSmiles(text.strip())
    else:
        return "-"
    from rdkit.Chem import inchi
    if not inchi.INCHI_AVAILABLE or mol is None:
        return "-"
    return inchi.MolToInchiKey(mol)


def babel_key(path):
    fmt = {".mol": "mol", ".smi": "smi", ".cml": "cml"}[path.suffix]
    run = subprocess.run(["obabel", f"-i{fmt}", str(path), "-oinchikey"], capture_output=True, text=True)
    lines = run.stdout.split()
    return lines[0] if lines else "-"


rows = []
for name, smiles in MOLECULES:
    mol = Chem.MolFromSmiles(smiles)
    AllChem.Compute2DCoords(mol)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    files = {
        ".mol": Chem.MolToMolBlock(mol),
        ".smi": Chem.MolToSmiles(mol) + "\n",
    }
    for suffix, text in files.items():
        (out / f"{name}{suffix}").write_text(text)
    cml = subprocess.run(["obabel", "-imol", str(out / f"{name}.mol"), "-ocml"], capture_output=True, text=True).stdout
    (out / f"{name}.cml").write_text(cml)
    for suffix in (".mol", ".smi", ".cml"):
        path = out / f"{name}{suffix}"
        rows.append((path.name, rdkit_key(path), babel_key(path)))

with (here / "inchi_keys.tsv").open("w") as f:
    f.write("# file\tRDKit\tOpen Babel\n")
    for row in rows:
        f.write("\t".join(row) + "\n")
