#!/usr/bin/python3
"""Writes molecules of rdkit-data with the atom types of two peers, for the rule-based typer's checks
(tests/forcefield/OldAtomTypeSetterPeerTest.cpp reads the sample, bench/atom_typing the whole sets).

Run with Debian's python3 (python3-rdkit, rdkit-data, openbabel):
    tools/forcefield/typer_peers.py sample tests/data/molecules/typer_peers_sample.txt
    tools/forcefield/typer_peers.py all <file>

The sets: the 47 molecules of cdk2.sdf as the file has them (3D, hydrogens), and the first 500 SMILES of
the NCI set with hydrogens added. The sample is every fifth molecule of each set.

The form is that of tools/samples/molecule_tables.py (tests/support/MoleculeTable.h). Atom columns:
symbol, element, charge (formal), ring (the smallest ring through the atom, 0 for none), pcharge (the
charge shared over a delocalised carboxylate or nitro group, else 0), mmff (RDKit's MMFF94 type, 0 when
RDKit has no MMFF typing of the molecule), sybyl (Open Babel's Sybyl type from its mol2 writer), x y z (the file's coordinates; 0 for SMILES). Bond
columns: a, b, order (RDKit's Kekule form), arom (1 for a delocalised bond: aromatic in RDKit, or one of
the two bonds of a carboxylate or nitro group). This is what the model holds after its perception: Kekule
orders with delocalised marks and shared charges.
"""
import subprocess
import sys

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem

RDLogger.DisableLog("rdApp.*")

CDK2 = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"
NCI = "/usr/share/RDKit/Data/NCI/first_5K.smi"
NCI_COUNT = 500
SHARED = [Chem.MolFromSmarts("[CX3](=O)[OX1-]"), Chem.MolFromSmarts("[NX3+](=O)[OX1-]")]


def molecules():
    for index, mol in enumerate(Chem.SDMolSupplier(CDK2, removeHs=False)):
        if mol is not None:
            yield "cdk2 %d %s" % (index + 1, mol.GetProp("_Name")), "cdk2.sdf", mol
    with open(NCI) as lines:
        for index, line in enumerate(lines):
            if index >= NCI_COUNT:
                break
            words = line.split()
            mol = Chem.MolFromSmiles(words[0]) if words else None
            if mol is not None:
                yield "nci %d %s" % (index + 1, words[1] if len(words) > 1 else ""), "first_5K.smi", Chem.AddHs(mol)


def sybyl_types(mols):
    """Open Babel's Sybyl types per molecule, read from its mol2 output of the molecules as SD records."""
    text = "".join(Chem.MolToMolBlock(m, kekulize=True) + "$$$$\n" for m in mols)
    out = subprocess.run(["obabel", "-isdf", "-omol2"], input=text, capture_output=True, text=True,
                         check=True).stdout
    result, current, in_atoms = [], None, False
    for line in out.splitlines():
        if line.startswith("@<TRIPOS>MOLECULE"):
            current = []
            result.append(current)
            in_atoms = False
        elif line.startswith("@<TRIPOS>ATOM"):
            in_atoms = True
        elif line.startswith("@<TRIPOS>"):
            in_atoms = False
        elif in_atoms and line.strip():
            current.append(line.split()[5])
    return result


def block(name, source, mol, sybyl):
    props = AllChem.MMFFGetMoleculeProperties(mol)
    ring_info = mol.GetRingInfo()
    shared = {}
    deloc = set()
    for pattern in SHARED:
        for centre, o1, o2 in mol.GetSubstructMatches(pattern):
            for o in (o1, o2):
                shared[o] = -0.5
                deloc.add(mol.GetBondBetweenAtoms(centre, o).GetIdx())
    kekule = Chem.Mol(mol)
    Chem.Kekulize(kekule, clearAromaticFlags=True)
    lines = ["molecule " + name, "source " + source,
             "atoms %d symbol element charge ring pcharge mmff sybyl x y z" % mol.GetNumAtoms()]
    positions = mol.GetConformer().GetPositions() if mol.GetNumConformers() else None
    for atom in mol.GetAtoms():
        i = atom.GetIdx()
        ring = min((len(r) for r in ring_info.AtomRings() if i in r), default=0)
        mmff = props.GetMMFFAtomType(i) if props else 0
        x, y, z = positions[i] if positions is not None else (0, 0, 0)
        lines.append("%s %d %d %d %g %d %s %.4f %.4f %.4f" % (atom.GetSymbol(), atom.GetAtomicNum(), atom.GetFormalCharge(),
                                                            ring, shared.get(i, 0), mmff, sybyl[i], x, y, z))
    lines.append("bonds %d a b order arom" % mol.GetNumBonds())
    for bond in mol.GetBonds():
        order = int(kekule.GetBondWithIdx(bond.GetIdx()).GetBondTypeAsDouble())
        arom = 1 if bond.GetIsAromatic() or bond.GetIdx() in deloc else 0
        lines.append("%d %d %d %d" % (bond.GetBeginAtomIdx(), bond.GetEndAtomIdx(), order, arom))
    lines.append("end")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("sample", "all"):
        sys.exit("usage: typer_peers.py sample|all <out file>")
    entries = list(molecules())
    if sys.argv[1] == "sample":
        counts = {}
        kept = []
        for entry in entries:
            n = counts.get(entry[1], 0)
            counts[entry[1]] = n + 1
            if n % 5 == 0:
                kept.append(entry)
        entries = kept
    sybyl = sybyl_types([m for _, _, m in entries])
    if len(sybyl) != len(entries):
        sys.exit("Open Babel wrote %d molecules of %d" % (len(sybyl), len(entries)))
    with open(sys.argv[2], "w") as out:
        out.write("# Written by tools/forcefield/typer_peers.py %s: RDKit %s, Open Babel's mol2 writer\n"
                  % (sys.argv[1], Chem.rdBase.rdkitVersion))
        for (name, source, mol), types in zip(entries, sybyl):
            if len(types) != mol.GetNumAtoms():
                sys.exit("%s: Open Babel wrote %d atoms of %d" % (name, len(types), mol.GetNumAtoms()))
            out.write(block(name, source, mol, types))


if __name__ == "__main__":
    main()
