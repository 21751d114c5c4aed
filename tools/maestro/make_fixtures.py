#!/usr/bin/python3
"""Writes the Maestro reader's fixture and what two independent readers, RDKit and Open Babel, read from it.

No Maestro file ships on this machine, so the fixture is written here by hand from the format's description:
parts of the public wwPDB entry 5DPV as Debian's rdkit-data ships it (PDB format), read with RDKit (its
connectivity; backbone C=O bonds made double). Table 1 holds the first eight residues of chain A, a gap, four
more residues (a chain break), residue 140 renumbered 139A (an insertion code), the ligand 5DN in chain L and
three waters in chain W; table 2 the ligand SKE alone, its atom indices starting at 1 again. Header values of
the three types (a title with an escaped quote), extra atom columns of the three types with absent values
("<>") and texts with blanks and quotes.

The expected table is what RDKit's MaeMolSupplier and Open Babel's Maestro reader read back, one line each:
  rdkit table <t> atoms <n> bonds <m> title <title>
  rdkit header <t> <name> <value>
  rdkit atom <t> <index> <Z> <charge> <x> <y> <z> <chain> <number> <insertion> <residue> <name>
  rdkit prop <t> <index> <column> <value>
  rdkit bond <t> <a> <b> <order>
  openbabel table <t> atoms <n> bonds <m>
  openbabel atom <t> <index> <Z> <x> <y> <z>
fields separated by tabs (names keep their blanks).

Usage: make_fixtures.py [--check]   (--check compares with the files already written; 77 without the peers)
       make_fixtures.py --read FILE  (prints the two readers' table of any Maestro file, such as our output)
"""
import os
import subprocess
import sys

try:
    from rdkit import Chem
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "maestro")
SOURCE = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/5dpv.pdb"
FIXTURE = "5dpv_parts.mae"
TABLE = "5dpv_parts.peers.tsv"


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def pick(mol):
    """The atoms of the two tables, in file order."""
    first, second = [], []
    waters = 0
    residues = []
    for atom in mol.GetAtoms():
        info = atom.GetPDBResidueInfo()
        key = (info.GetChainId(), info.GetResidueNumber(), info.GetResidueName())
        if info.GetResidueName() == "HOH":
            if key not in residues:
                if waters == 3:
                    continue
                waters += 1
                residues.append(key)
            first.append(atom)
        elif info.GetResidueName() == "5DN":
            first.append(atom)
        elif info.GetResidueName() == "SKE":
            second.append(atom)
        elif info.GetChainId() == "A" and (127 <= info.GetResidueNumber() <= 134 or 137 <= info.GetResidueNumber() <= 140):
            first.append(atom)
    # Chain A, then the ligand, then the waters.
    order = {"5DN": 1, "HOH": 2}
    first.sort(key=lambda a: (order.get(a.GetPDBResidueInfo().GetResidueName(), 0), a.GetIdx()))
    return first, second


def atom_fields(atom):
    info = atom.GetPDBResidueInfo()
    chain, number, insertion = info.GetChainId(), info.GetResidueNumber(), " "
    name = info.GetResidueName()
    if name == "5DN":
        chain = "L"
    elif name == "HOH":
        chain = "W"
    elif number == 140:
        number, insertion = 139, "A"
    return chain, number, insertion, name, info.GetName()


def table_text(mol, atoms, number, header):
    index = {a.GetIdx(): k + 1 for k, a in enumerate(atoms)}
    lines = ["f_m_ct {"]
    lines += [key for key, _ in header] + [" :::"] + [" " + value for _, value in header]
    lines.append(" m_atom[%d] {" % len(atoms))
    lines += ["  # First column is atom index #", "  i_m_atomic_number", "  i_m_formal_charge", "  r_m_x_coord",
              "  r_m_y_coord", "  r_m_z_coord", "  s_m_chain_name", "  i_m_residue_number",
              "  s_m_insertion_code", "  s_m_pdb_residue_name", "  s_m_pdb_atom_name", "  r_m_charge",
              "  i_m_color", "  s_m_label", "  :::"]
    conf = mol.GetConformer()
    for k, atom in enumerate(atoms):
        p = conf.GetAtomPosition(atom.GetIdx())
        chain, resnum, insertion, resname, name = atom_fields(atom)
        charge = "<>" if k % 5 == 4 else "%.4f" % ((k % 7) * 0.125 - 0.375)
        colour = str(2 + (atom.GetAtomicNum() % 7))
        label = "<>" if k % 6 == 5 else quoted({0: "a b", 1: 'say "hi"', 2: "back\\slash"}.get(k % 3, ""))
        if k % 6 == 5:
            label = "<>"
        lines.append("  %d %d %d %.4f %.4f %.4f %s %d %s %s %s %s %s %s" % (
            k + 1, atom.GetAtomicNum(), atom.GetFormalCharge(), p.x, p.y, p.z, quoted(chain), resnum,
            quoted(insertion), quoted(resname), quoted(name), charge, colour, label))
    lines.append("  :::")
    lines.append(" }")
    # Bonds by distance (covalent radii plus 0.45 A) within each residue and between consecutive residues of a
    # chain; the backbone C=O made double.
    table = Chem.GetPeriodicTable()
    bonds = []
    for i, a in enumerate(atoms):
        for b in atoms[i + 1:]:
            fa, fb = atom_fields(a), atom_fields(b)
            if fa[0] != fb[0] or abs(fa[1] - fb[1]) > 1 or fa[3] == "HOH":
                continue
            pa, pb = conf.GetAtomPosition(a.GetIdx()), conf.GetAtomPosition(b.GetIdx())
            limit = table.GetRcovalent(a.GetAtomicNum()) + table.GetRcovalent(b.GetAtomicNum()) + 0.45
            if (pa - pb).Length() >= limit:
                continue
            order = 2 if {fa[4].strip(), fb[4].strip()} == {"C", "O"} and fa[1:3] == fb[1:3] else 1
            bonds.append((index[a.GetIdx()], index[b.GetIdx()], order))
    lines.append(" m_bond[%d] {" % len(bonds))
    lines += ["  # First column is bond index #", "  i_m_from", "  i_m_to", "  i_m_order", "  :::"]
    lines += ["  %d %d %d %d" % (k + 1, a, b, o) for k, (a, b, o) in enumerate(bonds)]
    lines += ["  :::", " }", "}", ""]
    return lines


def fixture():
    mol = Chem.MolFromPDBFile(SOURCE, removeHs=False, sanitize=False, proximityBonding=True)
    first, second = pick(mol)
    lines = ["{", " s_m_m2io_version", " :::", " 2.0.0", "}", ""]
    lines += table_text(mol, first, 1, [("s_m_title", quoted('5DPV "parts"')), ("r_m_energy", "-123.4567891234"),
                                        ("i_m_ct_format", "2"), ("s_m_note", "plain")])
    lines += table_text(mol, second, 2, [("s_m_title", quoted("SKE alone"))])
    return "\n".join(lines)


def peers(path):
    rows = []
    supplier = Chem.MaeMolSupplier(path, removeHs=False, sanitize=False)
    for t, m in enumerate(supplier, 1):
        rows.append("rdkit\ttable\t%d\tatoms\t%d\tbonds\t%d\ttitle\t%s" % (t, m.GetNumAtoms(), m.GetNumBonds(),
                                                                         m.GetProp("_Name")))
        for name, value in sorted(m.GetPropsAsDict(False, False).items()):
            rows.append("rdkit\theader\t%d\t%s\t%r" % (t, name, value))
        conf = m.GetConformer()
        for a in m.GetAtoms():
            info = a.GetPDBResidueInfo()
            p = conf.GetAtomPosition(a.GetIdx())
            rows.append("rdkit\tatom\t%d\t%d\t%d\t%d\t%.4f\t%.4f\t%.4f\t%s\t%d\t%s\t%s\t%s" % (
                t, a.GetIdx() + 1, a.GetAtomicNum(), a.GetFormalCharge(), p.x, p.y, p.z, info.GetChainId(),
                info.GetResidueNumber(), info.GetInsertionCode(), info.GetResidueName(), info.GetName()))
            for name, value in sorted(a.GetPropsAsDict(False, False).items()):
                rows.append("rdkit\tprop\t%d\t%d\t%s\t%s" % (t, a.GetIdx() + 1, name,
                                                            "%.4f" % value if isinstance(value, float) else value))
        for b in m.GetBonds():
            rows.append("rdkit\tbond\t%d\t%d\t%d\t%d" % (t, b.GetBeginAtomIdx() + 1, b.GetEndAtomIdx() + 1,
                                                        int(b.GetBondTypeAsDouble())))
    out = subprocess.run(["obabel", "-imae", path, "-osdf"], capture_output=True, text=True, check=True).stdout
    for t, record in enumerate([r for r in out.split("$$$$\n") if r.strip()], 1):
        lines = record.split("\n")
        atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
        rows.append("openbabel\ttable\t%d\tatoms\t%d\tbonds\t%d" % (t, atoms, bonds))
        for k in range(atoms):
            line = lines[4 + k]
            symbol = line[31:34].strip()
            rows.append("openbabel\tatom\t%d\t%d\t%d\t%.4f\t%.4f\t%.4f" % (
                t, k + 1, Chem.GetPeriodicTable().GetAtomicNumber(symbol), float(line[0:10]), float(line[10:20]),
                float(line[20:30])))
    return "\n".join(rows) + "\n"


def main():
    if "--read" in sys.argv:
        sys.stdout.write(peers(sys.argv[sys.argv.index("--read") + 1]))
        return 0
    check = "--check" in sys.argv
    text = fixture()
    fixture_path = os.path.join(OUT, FIXTURE)
    if not check:
        os.makedirs(OUT, exist_ok=True)
        with open(fixture_path, "w") as f:
            f.write(text)
    elif open(fixture_path).read() != text:
        print("the fixture differs from what this script writes")
        return 1
    table = peers(fixture_path)
    table_path = os.path.join(OUT, TABLE)
    if not check:
        with open(table_path, "w") as f:
            f.write(table)
    elif open(table_path).read() != table:
        print("the peers' table differs from what they read now")
        return 1
    print("fixture and peer table as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
