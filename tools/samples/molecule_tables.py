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
columns: a, b, order (Kekule: 1 single, 2 double, 3 triple, 5 dative), arom (1: RDKit reads the bond as
aromatic); the stereo tables add wedge (0 none, 1 up, 2 down, 3 either; the narrow end is atom a). Answer
smiles: RDKit's canonical SMILES without stereo. Stereo answers: cip_atoms and cip_bonds list RDKit's
rdCIPLabeler labels as <index>:<label>.
"""
import os
import sys

import networkx as nx
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem, rdCIPLabeler, rdDepictor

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


def write_block(out, name, source, mol, answers=None, kekule=None):
    """One molecule's block: its name and source, its tables and the answers that answers(out, mol) writes."""
    out.write("molecule %s\nsource %s\n" % (name, source))
    write_tables(out, mol, kekule=kekule)
    if answers:
        answers(out, mol)
    out.write("end\n")


def write_source_blocks(out, paths, answers):
    """One block per molecule of the rdkit-data files, with the answers that answers(out, mol) writes."""
    for path in paths:
        for source, name, mol in read_source(path):
            write_block(out, name, source, mol, answers)


def write_ring_data(out):
    out.write("# Molecules of rdkit-data (RDKit %s, networkx %s) with networkx's minimum cycle basis and "
              "RDKit's GetSymmSSSR.\n" % (Chem.rdBase.rdkitVersion, nx.__version__))
    write_source_blocks(out, RING_SOURCES, ring_answers)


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
        write_block(out, name, smiles, Chem.MolFromSmiles(smiles), ring_answers)
    for name, label, generator in GRAPHS:
        write_block(out, name, "networkx " + label, graph_molecule(generator()), ring_answers)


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
        write_block(out, name, smiles, mol, kekule=kekule)



# Molecules with stereo: 2D drawings with wedges, 3D structures, and textbook cases drawn by RDKit (the 3D
# forms embedded with a fixed seed). Each textbook entry names the descriptors it must show.
STEREO_SOURCES = [
    ("Projects/DbCLI/testData/pubchem.200.sdf", "2D"),
    ("Contrib/Fastcluster/testdata/cdk2.sdf", "3D"),
    ("Contrib/PBF/testData/egfr.sdf", "3D"),
]

TEXTBOOK = [
    ("L-alanine", "N[C@@H](C)C(=O)O", {1: "S"}),
    ("L-cysteine", "N[C@@H](CS)C(=O)O", {1: "R"}),
    ("L-threonine", "C[C@@H](O)[C@H](N)C(=O)O", {1: "R", 3: "S"}),
    ("D-glucose", "O=C[C@H](O)[C@@H](O)[C@H](O)[C@H](O)CO", {2: "R", 4: "S", 6: "R", 8: "R"}),
    ("(E)-but-2-ene", "C/C=C/C", {}),
    ("(Z)-but-2-ene", "C/C=C\\C", {}),
    ("(2R,3r,4S)-pentane-2,3,4-triol", "C[C@@H](O)[C@H](O)[C@H](C)O", {1: "R", 3: "r", 5: "S"}),
    ("(2R,3s,4S)-pentane-2,3,4-triol", "C[C@@H](O)[C@@H](O)[C@H](C)O", {1: "R", 3: "s", 5: "S"}),
    ("D-glyceraldehyde", "O=C[C@H](O)CO", {2: "R"}),
    ("alpha-D-glucopyranose", "OC[C@H]1O[C@H](O)[C@H](O)[C@@H](O)[C@@H]1O", {2: "R", 4: "S", 6: "R", 8: "S", 10: "S"}),
    ("trans-2-methylcyclohexanol", "C[C@@H]1CCCC[C@H]1O", {1: "R", 6: "R"}),
    ("(R)-bromochlorofluoromethane", "F[C@H](Cl)Br", {1: "R"}),
    # Ties broken by double-bond configuration, by like and unlike pairs, and by R before S (or r before s).
    ("(3R,1E,4Z)-hepta-1,4-dien-3-ol", "C/C=C/[C@@H](O)/C=C\\C", {3: "R"}),
    ("(2R,4R)-2,4-dichloro-3-methylpentane", "C[C@@H](Cl)[C@H](C)[C@@H](C)Cl", {1: "R", 5: "R"}),
    ("(2R,3r,4S)-2,4-dihydroxy-3-carboxypentane", "C[C@@H](O)[C@H](C(=O)O)[C@H](C)O", {1: "R", 3: "r", 7: "S"}),
    ("(1E,5E)-1,6-dichloro-3-bromohexa-1,5-diene", "Cl/C=C/[C@H](Br)/C=C/Cl", {}),
    ("myo-inositol", "O[C@H]1[C@@H](O)[C@H](O)[C@@H](O)[C@H](O)[C@@H]1O", {1: "S", 2: "R", 4: "R", 6: "R", 8: "R", 10: "S"}),
    ("trans-1,4-dimethylcyclohexane", "C[C@H]1CC[C@@H](C)CC1", {1: "s", 4: "s"}),
    ("cis-1,4-dimethylcyclohexane", "C[C@H]1CC[C@H](C)CC1", {}),
]
TEXTBOOK_BONDS = {"(E)-but-2-ene": {1: "E"}, "(Z)-but-2-ene": {1: "Z"}, "(3R,1E,4Z)-hepta-1,4-dien-3-ol": {1: "E", 5: "Z"},
                  "(1E,5E)-1,6-dichloro-3-bromohexa-1,5-diene": {1: "E", 5: "E"}}

WEDGES = {1: 1, 6: 2, 4: 3, 3: 3}


def molblock_bonds(block, wedges=True):
    """(a, b, stereo) of every V2000 bond line, atoms from 0, the wedge's narrow end first (stereo 0 for all
    without wedges)."""
    lines = block.splitlines()
    counts = lines[3]
    natoms, nbonds = int(counts[0:3]), int(counts[3:6])
    bonds = []
    for line in lines[4 + natoms:4 + natoms + nbonds]:
        a, b, stereo = int(line[0:3]) - 1, int(line[3:6]) - 1, int(line[9:12] or 0)
        bonds.append((a, b, WEDGES.get(stereo, 0) if wedges else 0))
    return bonds


def cip_labels(mol):
    rdCIPLabeler.AssignCIPLabels(mol)
    atoms = ["%d:%s" % (a.GetIdx(), a.GetProp("_CIPCode")) for a in mol.GetAtoms() if a.HasProp("_CIPCode")]
    bonds = ["%d:%s" % (b.GetIdx(), b.GetProp("_CIPCode")) for b in mol.GetBonds() if b.HasProp("_CIPCode")]
    return atoms, bonds


def write_stereo_tables(out, mol, block, wedges=True):
    """Atoms with coordinates from the molblock's conformer, bonds as the molblock lists them."""
    kek = kekule_copy(mol)
    conf = kek.GetConformer()
    out.write("atoms %d element charge isotope hcount x y z\n" % kek.GetNumAtoms())
    for a in kek.GetAtoms():
        p = conf.GetAtomPosition(a.GetIdx())
        out.write("%d %d %d %d %.4f %.4f %.4f\n" % (a.GetAtomicNum(), a.GetFormalCharge(), a.GetIsotope(),
                                                 a.GetTotalNumHs(), p.x, p.y, p.z))
    lines = molblock_bonds(block, wedges)
    assert len(lines) == kek.GetNumBonds()
    out.write("bonds %d a b order wedge arom\n" % kek.GetNumBonds())
    for (a, b, wedge), bond, original in zip(lines, kek.GetBonds(), mol.GetBonds()):
        assert {a, b} == {bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()}
        out.write("%d %d %d %d %d\n" % (a, b, ORDERS.get(bond.GetBondType(), 0), wedge,
                                        1 if original.GetIsAromatic() else 0))
    atoms, bonds = cip_labels(mol)
    out.write("cip_atoms %s\n" % " ".join(atoms))
    out.write("cip_bonds %s\n" % " ".join(bonds))


def textbook_molecules():
    """(name, source, mol, molblock, wedges, expected atom labels, expected bond labels) in 2D and 3D forms; the
    3D forms carry no wedges, as 3D files do not."""
    for name, smiles, atoms in TEXTBOOK:
        mol = Chem.MolFromSmiles(smiles)
        rdDepictor.SetPreferCoordGen(False)
        rdDepictor.Compute2DCoords(mol)
        yield name, smiles, mol, Chem.MolToMolBlock(mol), True, atoms, TEXTBOOK_BONDS.get(name, {})
        three = Chem.AddHs(Chem.MolFromSmiles(smiles))
        assert AllChem.EmbedMolecule(three, randomSeed=0xC1B) == 0
        Chem.AssignStereochemistryFrom3D(three)
        yield name + " 3D", smiles + " (embedded, seed 0xC1B)", three, Chem.MolToMolBlock(three), False, atoms, \
            TEXTBOOK_BONDS.get(name, {})


def write_stereo(out):
    out.write("# Stereo molecules from rdkit-data and textbook SMILES (RDKit %s; 2D depictions by RDKit with its "
              "wedges, 3D forms embedded with a fixed seed) with rdCIPLabeler's labels.\n" % Chem.rdBase.rdkitVersion)
    for name, source, mol, block, wedges, atoms, bonds in textbook_molecules():
        got_atoms, got_bonds = cip_labels(Chem.Mol(mol))
        for index, label in atoms.items():
            assert "%d:%s" % (index, label) in got_atoms, (name, got_atoms)
        for index, label in bonds.items():
            assert "%d:%s" % (index, label) in got_bonds, (name, got_bonds)
        out.write("molecule %s\nsource %s\n" % (name, source))
        write_stereo_tables(out, mol, block, wedges)
        out.write("end\n")
    for path, kind in STEREO_SOURCES:
        suppl = Chem.SDMolSupplier(os.path.join(DATA, path), removeHs=False)
        for i in range(len(suppl)):
            mol = suppl[i]
            if mol is None:
                continue
            name = mol.GetProp("_Name").strip() if mol.HasProp("_Name") else ""
            out.write("molecule %s\nsource %s:%d (%s)\n" % (name or "record %d" % (i + 1), path, i + 1, kind))
            write_stereo_tables(out, mol, suppl.GetItemText(i))
            out.write("end\n")


# Cyclohexanes drawn as textbook chairs: a chair in 3D (ring atoms alternately above and below the mean
# plane) gives RDKit's labels, and the drawing shows the same molecule the way a chemist draws a chair seen
# from the front: axial bonds vertical, equatorial bonds parallel to the ring bonds once removed.
CHAIR_OUTLINE = [(0.0, 0.0), (0.5, 0.866), (1.44, 0.526), (2.38, 0.866), (1.88, 0.0), (0.94, 0.34)]
CHAIR_OF_RING = [3, 2, 1, 0, 5, 4]  # drawing corner of the 3D ring atom at 0, 60, ... 300 degrees


def chair_equatorial(corner):
    """The drawn equatorial direction at a corner: along the ring bond once removed, pointing out."""
    import math
    centre = [sum(p[k] for p in CHAIR_OUTLINE) / 6 for k in (0, 1)]
    a, b = CHAIR_OUTLINE[(corner + 1) % 6], CHAIR_OUTLINE[(corner + 2) % 6]
    d = (b[0] - a[0], b[1] - a[1])
    length = math.hypot(*d)
    d = (d[0] / length, d[1] / length)
    p = CHAIR_OUTLINE[corner]
    if d[0] * (p[0] - centre[0]) + d[1] * (p[1] - centre[1]) < 0:
        d = (-d[0], -d[1])
    return d


def write_chairs(out):
    import math
    import random
    from rdkit.Geometry import Point3D
    out.write("# Cyclohexanes with six different substituents drawn as textbook chairs (2D, hydrogens implicit or "
              "explicit), with rdCIPLabeler's labels (RDKit %s) of the same chair in 3D.\n" % Chem.rdBase.rdkitVersion)
    rng = random.Random(7)
    for case in range(12):
        substituents = rng.sample([9, 17, 35, 8, 7, 6], 6)
        axial = [rng.random() < 0.5 for _ in range(6)]
        explicit = case % 2 == 1
        m = Chem.RWMol()
        for z in [6] * 6 + substituents + ([1] * 6 if explicit else []):
            m.AddAtom(Chem.Atom(z))
        for i in range(6):
            m.AddBond(i, (i + 1) % 6, Chem.BondType.SINGLE)
        for i in range(6):
            m.AddBond(i, 6 + i, Chem.BondType.SINGLE)
        for i in range(6 if explicit else 0):
            m.AddBond(i, 12 + i, Chem.BondType.SINGLE)
        mol = m.GetMol()
        Chem.SanitizeMol(mol)
        conf = Chem.Conformer(mol.GetNumAtoms())
        drawn = {}
        for i in range(6):
            t, up = math.radians(60 * i), 1 if i % 2 == 0 else -1
            ring = (1.45 * math.cos(t), 1.45 * math.sin(t), 0.25 * up)
            ax3, eq3 = (0, 0, up), (0.94 * math.cos(t), 0.94 * math.sin(t), -0.33 * up)
            corner = CHAIR_OF_RING[i]
            ax2, eq2 = (0, up), chair_equatorial(corner)
            p = CHAIR_OUTLINE[corner]
            drawn[i] = p
            sub3, h3 = (ax3, eq3) if axial[i] else (eq3, ax3)
            sub2, h2 = (ax2, eq2) if axial[i] else (eq2, ax2)
            conf.SetAtomPosition(i, Point3D(*ring))
            conf.SetAtomPosition(6 + i, Point3D(*[ring[k] + 1.4 * sub3[k] for k in range(3)]))
            drawn[6 + i] = (p[0] + sub2[0], p[1] + sub2[1])
            if explicit:
                conf.SetAtomPosition(12 + i, Point3D(*[ring[k] + 1.0 * h3[k] for k in range(3)]))
                drawn[12 + i] = (p[0] + 0.8 * h2[0], p[1] + 0.8 * h2[1])
        mol.AddConformer(conf, assignId=True)
        Chem.AssignStereochemistryFrom3D(mol)
        atoms, _ = cip_labels(mol)
        out.write("molecule chair %d\nsource substituents %s, %s\n" % (case, " ".join(map(str, substituents)),
                                                                     "".join("a" if a else "e" for a in axial)))
        out.write("atoms %d element x y z\n" % mol.GetNumAtoms())
        for a in mol.GetAtoms():
            x, y = drawn[a.GetIdx()]
            out.write("%d %.4f %.4f 0.0000\n" % (a.GetAtomicNum(), x, y))
        out.write("bonds %d a b order\n" % mol.GetNumBonds())
        for b in mol.GetBonds():
            out.write("%d %d 1\n" % (b.GetBeginAtomIdx(), b.GetEndAtomIdx()))
        out.write("cip_atoms %s\nend\n" % " ".join(atoms))


# Formulas and masses: the rdkit-data files and a few named molecules with isotopes, charges and no carbon.
FORMULA_SOURCES = ["Projects/DbCLI/testData/pubchem.200.sdf", "Data/NCI/first_200.props.sdf"]
FORMULA_NAMED = [
    ("dideuteriomethane", "[2H]C[2H]"),
    ("tritiated water", "[3H]O"),
    ("13C-methane", "[13CH4]"),
    ("hydrogen bromide", "Br"),
    ("water", "O"),
    ("nitric acid", "O[N+](=O)[O-]"),
    ("acetate", "CC(=O)[O-]"),
    ("ammonium", "[NH4+]"),
    ("glycylglycine", "NCC(=O)NCC(=O)O"),
    ("cyclo(Gly-Gly)", "O=C1CNC(=O)CN1"),
]


def formula_answers(out, mol):
    from rdkit.Chem import Descriptors, rdMolDescriptors
    isotopic_h = any(a.GetAtomicNum() == 1 and a.GetIsotope() in (2, 3) for a in mol.GetAtoms())
    out.write("formula %s\n" % rdMolDescriptors.CalcMolFormula(mol, isotopic_h, True))
    out.write("molwt %.6f\n" % Descriptors.MolWt(mol))
    out.write("exactmw %.6f\n" % rdMolDescriptors.CalcExactMolWt(mol))


def write_formulas(out):
    out.write("# Molecules of rdkit-data and named molecules with RDKit's CalcMolFormula (isotopes separated where D or "
              "T occur), Descriptors.MolWt and CalcExactMolWt (RDKit %s); the first block lists RDKit's atomic weights "
              "(z:weight).\n" % Chem.rdBase.rdkitVersion)
    table = Chem.GetPeriodicTable()
    out.write("molecule RDKit atomic weights\nsource Chem.GetPeriodicTable().GetAtomicWeight\n")
    out.write("atoms 0 element\nbonds 0 a b order\n")
    out.write("weights %s\nend\n" % " ".join("%d:%.6f" % (z, table.GetAtomicWeight(z)) for z in range(1, 112)))
    write_source_blocks(out, FORMULA_SOURCES, formula_answers)
    for name, smiles in FORMULA_NAMED:
        write_block(out, name, smiles, Chem.MolFromSmiles(smiles), formula_answers)


SETS = {"ring_data": write_ring_data, "named": write_named, "reactions": write_reactions, "stereo": write_stereo,
        "chairs": write_chairs, "perception": write_perception, "formulas": write_formulas}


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
