#!/usr/bin/python3
"""Writes real molecules from RDKit as plain atom/bond tables, each with the answers of the peers, for the
chemistry-core tests and benchmarks (tests/support/MoleculeTable.h reads them).

Run with Debian's python3 (python3-rdkit, rdkit-data, python3-networkx):
    tools/samples/molecule_tables.py all tests/data/molecules

One block per molecule:
    molecule <name>
    source <where it came from>
    atoms <n> <column names...>      one row per atom, values in column order
    bonds <m> <column names...>      one row per bond; atoms are numbered from 0
    <key> <values...>                answers of the peers (one line per key)
    end
Readers take columns by name and keep unknown columns and keys, so new columns and answers can be added
without breaking older readers. Atom columns: element (atomic number), charge, isotope (0: natural), hcount
(RDKit's total hydrogen count), x y z coordinates (file coordinates, else RDKit 2D depiction), comp (the
component of a reaction), map (atom-map number, 0: none), arom (RDKit's aromatic flag), rank (RDKit's
CanonicalRankAtoms without tie breaking and chirality: atoms of one symmetry class share a rank). Bond
columns: a, b, order (Kekule: 1 single, 2 double, 3 triple, 5 dative), arom (RDKit's aromatic flag). Answer
smiles: RDKit's canonical SMILES without stereo.
"""
import os
import sys

import networkx as nx
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdDepictor

RDLogger.DisableLog("rdApp.*")

DATA = "/usr/share/RDKit"
RING_SOURCES = [
    "Contrib/FreeWilson/data/CHEMBL2321810.smi",
    "Contrib/PBF/testData/egfr.sdf",
    "Projects/DbCLI/testData/pubchem.200.sdf",
    "Projects/DbCLI/testData/bzr.sdf",
    "Data/NCI/first_200.props.sdf",
    "Contrib/Fastcluster/testdata/cdk2.sdf",
    "Contrib/fraggle/data/ChEMBL_11265_actives.smi",
]

NAMED = [
    ("benzene", "c1ccccc1"),
    ("naphthalene", "c1ccc2ccccc2c1"),
    ("anthracene", "c1ccc2cc3ccccc3cc2c1"),
    ("biphenyl", "c1ccc(cc1)-c1ccccc1"),
    ("spiro[4.5]decane", "C1CCC2(C1)CCCCC2"),
    ("norbornane", "C1CC2CCC1C2"),
    ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("cubane", "C12C3C4C1C5C2C3C45"),
    ("C60", "c12c3c4c5c1c1c6c7c2c2c8c3c3c9c4c4c%10c5c5c1c1c6c6c%11c7c2c2c7c8c3c3c8c9c4c4c9c%10c5c5c1c1c6c6c%11"
            "c2c2c7c3c3c8c4c4c9c5c1c1c6c2c3c41"),
    ("benzene.cyclohexane", "c1ccccc1.C1CCCCC1"),
    ("coronene", "c1cc2ccc3ccc4ccc5ccc6ccc1c1c2c3c4c5c61"),
    ("cholesterol", "CC(C)CCCC(C)C1CCC2C1(CCC3C2CC=C4C3(CCC(C4)O)C)C"),
    ("morphine", "CN1CCC23C4C1CC5=C2C(=C(C=C5)O)OC3C(C=C4)O"),
    ("[2.2.2]cryptand", "C1COCCOCCN2CCOCCOCCN1CCOCCOCC2"),
    ("porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3"),
    ("[10]paracyclophane", "C1CCCCCc2ccc(CCCC1)cc2"),
]

# Polyhedral and other graphs of networkx as carbon skeletons of single bonds: ring systems whose
# cyclomatic number is above 9 go to the path search.
GRAPHS = [
    ("dodecahedrane graph", "dodecahedral_graph()", lambda: nx.dodecahedral_graph()),
    ("Desargues graph", "desargues_graph()", lambda: nx.desargues_graph()),
    ("Pappus graph", "pappus_graph()", lambda: nx.pappus_graph()),
    ("Heawood graph", "heawood_graph()", lambda: nx.heawood_graph()),
    ("Moebius-Kantor graph", "moebius_kantor_graph()", lambda: nx.moebius_kantor_graph()),
    ("Petersen graph", "petersen_graph()", lambda: nx.petersen_graph()),
    ("truncated cube graph", "truncated_cube_graph()", lambda: nx.truncated_cube_graph()),
    ("truncated tetrahedron graph", "truncated_tetrahedron_graph()", lambda: nx.truncated_tetrahedron_graph()),
    ("Tutte graph", "tutte_graph()", lambda: nx.tutte_graph()),
    ("hypercube Q4", "hypercube_graph(4)", lambda: nx.hypercube_graph(4)),
    ("3x4x5 grid", "grid_graph([3, 4, 5])", lambda: nx.grid_graph([3, 4, 5])),
    ("ladder of 12", "ladder_graph(12)", lambda: nx.ladder_graph(12)),
    ("hexagonal lattice 3x5", "hexagonal_lattice_graph(3, 5)", lambda: nx.hexagonal_lattice_graph(3, 5)),
]

# Mapped one-step reactions (reaction SMILES with atom maps); unmapped atoms are left out of the maps on
# purpose in some of them.
REACTIONS = [
    ("esterification", "[CH3:1][C:2](=[O:3])[OH:4].[CH3:5][OH:6]>>[CH3:1][C:2](=[O:3])[O:6][CH3:5].[OH2:4]"),
    ("amide coupling", "[CH3:1][C:2](=[O:3])[Cl:4].[NH3:5]>>[CH3:1][C:2](=[O:3])[NH2:5].[ClH:4]"),
    ("SN2", "[CH3:1][CH2:2][Br:3].[OH-:4]>>[CH3:1][CH2:2][OH:4].[Br-:3]"),
    ("alkene hydrogenation", "[CH2:1]=[CH2:2].[H:3][H:4]>>[H:3][CH2:1][CH2:2][H:4]"),
    ("ketone reduction", "[CH3:1][C:2](=[O:3])[CH3:4]>>[CH3:1][CH:2]([OH:3])[CH3:4]"),
    ("Diels-Alder", "[CH2:1]=[CH:2][CH:3]=[CH2:4].[CH2:5]=[CH2:6]>>[CH2:1]1[CH:2]=[CH:3][CH2:4][CH2:5][CH2:6]1"),
    ("bromination", "[CH2:1]=[CH2:2].[Br:3][Br:4]>>[Br:3][CH2:1][CH2:2][Br:4]"),
    ("Grignard addition", "[CH3:1][Mg:2][Br:3].[CH3:4][CH:5]=[O:6]>>[CH3:4][CH:5]([CH3:1])[O:6][Mg:2][Br:3]"),
    ("Wittig", "[CH3:1][CH:2]=[O:3].[CH2:4]=[P:5]([c:7]1[cH:8][cH:9][cH:10][cH:11][cH:12]1)([CH3:13])[CH3:14]"
               ">>[CH3:1][CH:2]=[CH2:4].[O:3]=[P:5]([c:7]1[cH:8][cH:9][cH:10][cH:11][cH:12]1)([CH3:13])[CH3:14]"),
    ("ester hydrolysis", "[CH3:1][C:2](=[O:3])[O:4][CH2:5][CH3:6].[OH2:7]>>[CH3:1][C:2](=[O:3])[OH:7].[OH:4][CH2:5][CH3:6]"),
    ("nitrile hydration", "[CH3:1][C:2]#[N:3].[OH2:4]>>[CH3:1][C:2](=[O:4])[NH2:3]"),
    ("aromatic nitration", "[cH:1]1[cH:2][cH:3][cH:4][cH:5][cH:6]1.[O:7]=[N+:8]([O-:9])[OH:10]"
                           ">>[cH:1]1[cH:2][cH:3][cH:4][cH:5][c:6]1[N+:8](=[O:7])[O-:9].[OH2:10]"),
    ("ring opening", "[CH2:1]1[CH2:2][O:3]1.[NH3:4]>>[NH2:4][CH2:1][CH2:2][OH:3]"),
    ("unmapped leaving group", "[CH3:1][C:2](=[O:3])Cl.[CH3:4][OH:5]>>[CH3:1][C:2](=[O:3])[O:5][CH3:4]"),
    ("amine protonation", "[CH3:1][NH2:2].[H:3][Cl:4]>>[CH3:1][NH2+:2][H:3].[Cl-:4]"),
    ("aldol addition", "[CH3:1][CH:2]=[O:3].[CH3:4][CH:5]=[O:6]>>[CH3:1][CH:2]([OH:3])[CH2:4][CH:5]=[O:6]"),
    ("alkyne hydration", "[CH3:1][C:2]#[CH:3].[OH2:4]>>[CH3:1][C:2](=[O:4])[CH3:3]"),
]

# Small molecules for the delocalisation, bond-order, tautomer and symmetry tests, from SMILES; a SMILES
# written with Kekule bonds keeps them in the table (RDKit's own Kekule form otherwise).
PERCEPTION = [
    ("benzene", "C1=CC=CC=C1"), ("pyridine", "C1=CC=NC=C1"), ("pyrrole", "C1=CNC=C1"),
    ("furan", "C1=COC=C1"), ("thiophene", "C1=CSC=C1"), ("imidazole", "C1=CN=CN1"),
    ("indole", "C1=CC=C2C(=C1)C=CN2"), ("azulene", "C1=CC=C2C=CC=CC=C12"),
    ("tropylium", "C1=CC=C[CH+]C=C1"), ("cyclopentadienide", "C1=CC=C[CH-]1"),
    ("cyclobutadiene", "C1=CC=C1"), ("naphthalene", "C1=CC=C2C=CC=CC2=C1"),
    ("toluene", "CC1=CC=CC=C1"), ("adamantane", "C1C2CC3CC1CC(C2)C3"),
    ("pyridinium", "C1=CC=[NH+]C=C1"), ("tetrazole", "C1=NN=NN1"),
    ("porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3"),
    ("2-pyridone", "O=C1C=CC=CN1"), ("2-hydroxypyridine", "OC1=NC=CC=C1"),
    ("4-methylimidazole", "CC1=CNC=N1"), ("5-methylimidazole", "CC1=CN=CN1"),
    ("caffeine", "CN1C=NC2=C1C(=O)N(C)C(=O)N2C"), ("acetate", "CC(=O)[O-]"),
    ("acetic acid", "CC(=O)O"), ("ethane", "CC"), ("cyclohexane", "C1CCCCC1"),
    ("cubane", "C12C3C4C1C5C2C3C45"), ("ferrocene-free cyclopentadiene", "C1=CCC=C1"),
    ("pyrylium", "C1=CC=[O+]C=C1"), ("quinoline", "C1=CC=C2C(=C1)C=CC=N2"),
    ("biphenylene", "C1=CC=C2C(=C1)C1=CC=CC=C21"), ("pentalene", "C1=CC2=CC=CC2=C1"),
    ("1,3,5-hexatriene", "C=CC=CC=C"), ("acetylacetone", "CC(=O)CC(C)=O"),
    ("guanidinium", "NC(N)=[NH2+]"), ("phenol", "OC1=CC=CC=C1"), ("nitrobenzene", "[O-][N+](=O)C1=CC=CC=C1"),
]

ORDERS = {Chem.BondType.SINGLE: 1, Chem.BondType.DOUBLE: 2, Chem.BondType.TRIPLE: 3,
          Chem.BondType.QUADRUPLE: 4, Chem.BondType.DATIVE: 5, Chem.BondType.AROMATIC: 6}


def kekule_copy(mol):
    mol = Chem.Mol(mol)
    Chem.Kekulize(mol, clearAromaticFlags=True)
    return mol


def coordinates(mol):
    if mol.GetNumConformers() == 0:
        rdDepictor.SetPreferCoordGen(False)
        rdDepictor.Compute2DCoords(mol)
    return mol.GetConformer()


def write_tables(out, mol, components=None, maps=False, kekule=None):
    """The atom and bond rows of a Kekule copy of mol (components: atom -> component index; kekule: the
    same molecule with the Kekule bonds to write)."""
    kek = kekule if kekule is not None else kekule_copy(mol)
    conf = coordinates(kek)
    ranks = list(Chem.CanonicalRankAtoms(mol, breakTies=False, includeChirality=False))
    columns = ["element", "charge", "isotope", "hcount", "x", "y", "z", "arom", "rank"]
    if components is not None:
        columns.append("comp")
    if maps:
        columns.append("map")
    out.write("atoms %d %s\n" % (kek.GetNumAtoms(), " ".join(columns)))
    for a in kek.GetAtoms():
        p = conf.GetAtomPosition(a.GetIdx())
        row = [a.GetAtomicNum(), a.GetFormalCharge(), a.GetIsotope(), a.GetTotalNumHs()]
        row = ["%d" % v for v in row] + ["%.4f" % p.x, "%.4f" % p.y, "%.4f" % p.z]
        row += ["%d" % mol.GetAtomWithIdx(a.GetIdx()).GetIsAromatic(), "%d" % ranks[a.GetIdx()]]
        if components is not None:
            row.append("%d" % components[a.GetIdx()])
        if maps:
            row.append("%d" % a.GetAtomMapNum())
        out.write(" ".join(row) + "\n")
    out.write("bonds %d a b order arom\n" % kek.GetNumBonds())
    for b in kek.GetBonds():
        aromatic = mol.GetBondBetweenAtoms(b.GetBeginAtomIdx(), b.GetEndAtomIdx()).GetIsAromatic()
        out.write("%d %d %d %d\n" % (b.GetBeginAtomIdx(), b.GetEndAtomIdx(), ORDERS.get(b.GetBondType(), 0),
                                      aromatic))
    out.write("smiles %s\n" % Chem.MolToSmiles(mol, isomericSmiles=False))


def ring_answers(out, mol):
    graph = nx.Graph()
    graph.add_nodes_from(range(mol.GetNumAtoms()))
    graph.add_edges_from((b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds())
    basis = nx.minimum_cycle_basis(graph)
    out.write("cycles %d\n" % len(basis))
    out.write("mcb %s\n" % " ".join(str(n) for n in sorted(len(c) for c in basis)))
    out.write("sssr %s\n" % " ".join(str(n) for n in sorted(len(r) for r in Chem.GetSymmSSSR(mol))))


def read_source(path):
    full = os.path.join(DATA, path)
    if path.endswith(".smi"):
        with open(full) as f:
            for i, line in enumerate(f):
                parts = line.split()
                if not parts:
                    continue
                mol = Chem.MolFromSmiles(parts[0])
                if mol is not None:
                    yield "%s:%d" % (path, i + 1), (parts[1] if len(parts) > 1 else "line %d" % (i + 1)), mol
    else:
        for i, mol in enumerate(Chem.SDMolSupplier(full)):
            if mol is not None:
                name = mol.GetProp("_Name").strip() if mol.HasProp("_Name") else ""
                yield "%s:%d" % (path, i + 1), name or "record %d" % (i + 1), mol


def write_ring_data(out):
    out.write("# Molecules of rdkit-data (RDKit %s, networkx %s) with networkx's minimum cycle basis and "
              "RDKit's GetSymmSSSR.\n" % (Chem.rdBase.rdkitVersion, nx.__version__))
    for path in RING_SOURCES:
        for source, name, mol in read_source(path):
            out.write("molecule %s\nsource %s\n" % (name, source))
            write_tables(out, mol)
            ring_answers(out, mol)
            out.write("end\n")


def graph_molecule(graph):
    graph = nx.convert_node_labels_to_integers(graph)
    mol = Chem.RWMol()
    for _ in graph.nodes:
        atom = Chem.Atom(6)
        atom.SetNoImplicit(True)
        mol.AddAtom(atom)
    for a, b in graph.edges:
        mol.AddBond(a, b, Chem.BondType.SINGLE)
    mol = mol.GetMol()
    mol.UpdatePropertyCache(strict=False)
    return mol


def write_named(out):
    out.write("# Named ring systems from SMILES and graphs of networkx %s (RDKit %s 2D depictions) with "
              "networkx's minimum cycle basis and RDKit's GetSymmSSSR.\n" % (nx.__version__, Chem.rdBase.rdkitVersion))
    for name, smiles in NAMED:
        mol = Chem.MolFromSmiles(smiles)
        out.write("molecule %s\nsource %s\n" % (name, smiles))
        write_tables(out, mol)
        ring_answers(out, mol)
        out.write("end\n")
    for name, label, generator in GRAPHS:
        mol = graph_molecule(generator())
        out.write("molecule %s\nsource networkx %s\n" % (name, label))
        write_tables(out, mol)
        ring_answers(out, mol)
        out.write("end\n")


def write_reactions(out):
    out.write("# Mapped one-step reactions read by RDKit %s: components in reactant-then-product order "
              "(comp), atom maps (map), the role of each component (roles: 1 reactant, 2 product) and the "
              "reacting reactant atoms by RDKit's GetReactingAtoms (mapped atoms only), as atom numbers of "
              "the whole table.\n" % Chem.rdBase.rdkitVersion)
    for name, smiles in REACTIONS:
        rxn = AllChem.ReactionFromSmarts(smiles, useSmiles=True)
        rxn.Initialize()
        templates = list(rxn.GetReactants()) + list(rxn.GetProducts())
        mols, components, offsets = [], [], []
        offset = 0
        for k, t in enumerate(templates):
            m = Chem.Mol(t)
            m.UpdatePropertyCache(strict=False)
            Chem.SanitizeMol(m)
            mols.append(m)
            offsets.append(offset)
            components += [k] * m.GetNumAtoms()
            offset += m.GetNumAtoms()
        whole = mols[0]
        for m in mols[1:]:
            whole = Chem.CombineMols(whole, m)
        reacting = rxn.GetReactingAtoms(mappedAtomsOnly=True)
        atoms = sorted(offsets[k] + i for k, group in enumerate(reacting) for i in group)
        out.write("molecule %s\nsource %s\n" % (name, smiles))
        write_tables(out, whole, components, maps=True)
        out.write("roles %s\n" % " ".join(["1"] * rxn.GetNumReactantTemplates() +
                                          ["2"] * rxn.GetNumProductTemplates()))
        out.write("reacting %s\n" % " ".join(str(a) for a in atoms))
        out.write("end\n")


def write_perception(out):
    out.write("# Small molecules for the perception tests (RDKit %s): Kekule bonds as written in the SMILES "
              "where it has them, RDKit's aromatic flags, canonical ranks and SMILES.\n" % Chem.rdBase.rdkitVersion)
    for name, smiles in PERCEPTION:
        mol = Chem.MolFromSmiles(smiles)
        kekule = None
        if not any(ch in smiles for ch in "cnosp"):
            kekule = Chem.MolFromSmiles(smiles, sanitize=False)
            Chem.SanitizeMol(kekule, Chem.SanitizeFlags.SANITIZE_ALL ^ Chem.SanitizeFlags.SANITIZE_SETAROMATICITY)
        out.write("molecule %s\nsource %s\n" % (name, smiles))
        write_tables(out, mol, kekule=kekule)
        out.write("end\n")


SETS = {"ring_data": write_ring_data, "named": write_named, "reactions": write_reactions,
        "perception": write_perception}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "all":
        for key, writer in SETS.items():
            with open(os.path.join(sys.argv[2], key + ".tsv"), "w") as out:
                writer(out)
    elif len(sys.argv) == 2 and sys.argv[1] in SETS:
        SETS[sys.argv[1]](sys.stdout)
    else:
        sys.exit("usage: molecule_tables.py all <folder> | molecule_tables.py {%s}" % ",".join(SETS))


if __name__ == "__main__":
    main()
