#!/usr/bin/python3
"""Writes the InChI oracle table: each molecule as a molfile (RDKit, 2D), a SMILES line and CML (Open Babel)
under inchi/, an R-group query, an SRU polymer and a mapped reaction in their one format each, and inchi_keys.tsv with the standard InChIKey that Open Babel gives for each file ("-" when it
gives none; and RDKit's where its build has InChI; Debian's has not, so that column holds "-"). The C++ test reads every file through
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


# Structures that only some formats hold, each in its one file: an R-group query (R# with its group number),
# a polymer whose repeating unit is marked as an SRU bracket, and a reaction with atom maps.
SRU_MOLFILE = """polyethylene with methyl ends
  hand

  4  3  0  0  0  0  0  0  0  0999 V2000
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2990    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.5981    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.8971    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  3  4  1  0
M  STY  1   1 SRU
M  SLB  1   1   1
M  SCN  1   1 HT 
M  SAL   1  2   2   3
M  SBL   1  2   1   3
M  SMT   1 n
M  SDI   1  4    0.6495    1.2500    0.6495   -0.5000
M  SDI   1  4    3.2476    1.2500    3.2476   -0.5000
M  END
"""


def query_files():
    rgroup = Chem.MolFromSmiles("[1*]CC(=O)O")
    AllChem.Compute2DCoords(rgroup)
    rgroup.GetAtomWithIdx(0).SetProp("_MolFileRLabel", "1")
    reaction = AllChem.ReactionFromSmarts("[CH3:1][OH:2]>>[CH3:1][Cl:2]", useSmiles=True)
    for template in list(reaction.GetReactants()) + list(reaction.GetProducts()):
        AllChem.Compute2DCoords(template)
    return {
        "rgroup_query.mol": Chem.MolToMolBlock(rgroup),
        "sru_polymer.mol": SRU_MOLFILE,
        "mapped_reaction.rxn": AllChem.ReactionToRxnBlock(reaction),
    }


def rdkit_key(path):
    text = path.read_text()
    if path.suffix == ".rxn":
        return "-"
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
    fmt = {".mol": "mol", ".smi": "smi", ".cml": "cml", ".rxn": "rxn"}[path.suffix]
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

for name, text in query_files().items():
    path = out / name
    path.write_text(text)
    rows.append((path.name, rdkit_key(path), babel_key(path)))

with (here / "inchi_keys.tsv").open("w") as f:
    f.write("# file\tRDKit\tOpen Babel\n")
    for row in rows:
        f.write("\t".join(row) + "\n")
