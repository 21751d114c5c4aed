#!/usr/bin/python3
"""Writes the fixtures of the element rule (tests/fileio/ElementRuleTest.cpp) and what gemmi and Open Babel
read of them, into tests/data/fileio/elements/:

  names.pdb               atom lines without element columns: names aligned as the format places them
                          (a one-letter element's from column 14, a two-letter element's from column 13),
                          a ligand atom named from column 13 (C1), old hydrogen names, ions, NMR
                          pseudo-atoms and a few misaligned names;
  columns.pdb             atom lines whose element columns say what the name alone would not;
  names.cif               mmCIF rows with their type symbols: the same kinds of atoms as the archive names
                          them (FE of HEM, SE of MSE, CL1 of a ligand, PA of ATP, ions);
  names_no_symbols.cif    the same rows without _atom_site.type_symbol;
  names.peers.tsv         one line per atom of each file: <file> <serial> <name> <residue> <gemmi Z>
                          <Open Babel Z>, '-' where the peer reads nothing (gemmi refuses mmCIF without
                          type symbols), names with '_' for blanks.

Usage: element_fixtures.py [--check]   (--check compares with the files already written; 77 without the peers)
"""
import os
import subprocess
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "elements")

# record, name columns 13-16, residue
NAMES = [
    ("ATOM  ", " N  ", "ALA"), ("ATOM  ", " CA ", "ALA"), ("ATOM  ", " C  ", "ALA"), ("ATOM  ", " O  ", "ALA"),
    ("ATOM  ", " CB ", "ALA"), ("ATOM  ", " HA ", "ALA"),
    ("ATOM  ", "HG21", "THR"), ("ATOM  ", "1HG2", "THR"), ("ATOM  ", " OG1", "THR"),
    ("ATOM  ", " SG ", "CYS"), ("ATOM  ", " P  ", "  A"), ("ATOM  ", " OP1", "  A"), ("ATOM  ", " C5'", "  A"),
    ("ATOM  ", "H5''", "  A"),
    ("HETATM", "FE  ", "HEM"), ("HETATM", " NA ", "HEM"), ("HETATM", " CHA", "HEM"), ("HETATM", " CAA", "HEM"),
    ("HETATM", " O1A", "HEM"),
    ("HETATM", " CA ", "MSE"), ("HETATM", "SE  ", "MSE"), ("HETATM", " CE ", "MSE"),
    ("HETATM", "C1  ", "LIG"), ("HETATM", " C2 ", "LIG"), ("HETATM", "CL1 ", "LIG"), ("HETATM", "BR  ", "LIG"),
    ("HETATM", "C10 ", "LIG"), ("HETATM", "C101", "LIG"), ("HETATM", " O1 ", "LIG"), ("HETATM", " D1 ", "LIG"),
    ("HETATM", "CA  ", " CA"), ("HETATM", "ZN  ", " ZN"), ("HETATM", "MG  ", " MG"), ("HETATM", "NA  ", " NA"),
    ("HETATM", "CL  ", " CL"), ("HETATM", "FE1 ", "SF4"), ("HETATM", " S1 ", "SF4"), ("HETATM", " O  ", "HOH"),
    # Misaligned: gemmi reads no element here, Open Babel reads one.
    ("HETATM", " ZN ", " ZN"), ("HETATM", "OXT ", "LIG"),
    # An NMR pseudo-atom: no element for either.
    ("ATOM  ", " QA ", "GLY"),
]

# record, name, residue, element columns 77-78
COLUMNS = [
    ("HETATM", " CA ", " CA", "CA"), ("HETATM", "CA  ", "LIG", " C"), ("HETATM", " FE ", "HEM", "FE"),
    ("HETATM", "SE  ", "MSE", "Se"), ("HETATM", " HG ", " HG", "HG"), ("HETATM", " C1 ", "LIG", "1+"),
    ("HETATM", " D1 ", "LIG", " D"), ("ATOM  ", " N  ", "ALA", " N"),
]

# group, atom name, residue, type symbol, sequence number ('.' for hetero groups)
ROWS = [
    ("ATOM", "N", "ALA", "N", "1"), ("ATOM", "CA", "ALA", "C", "1"), ("ATOM", "C", "ALA", "C", "1"),
    ("ATOM", "O", "ALA", "O", "1"), ("ATOM", "CB", "ALA", "C", "1"), ("ATOM", "HA", "ALA", "H", "1"),
    ("ATOM", "HG21", "THR", "H", "2"), ("ATOM", "OG1", "THR", "O", "2"), ("ATOM", "SG", "CYS", "S", "3"),
    ("ATOM", "NE2", "GLN", "N", "4"), ("ATOM", "CD", "GLN", "C", "4"),
    ("HETATM", "FE", "HEM", "FE", "."), ("HETATM", "NA", "HEM", "N", "."), ("HETATM", "NB", "HEM", "N", "."),
    ("HETATM", "CHA", "HEM", "C", "."), ("HETATM", "CAA", "HEM", "C", "."), ("HETATM", "O1A", "HEM", "O", "."),
    ("HETATM", "CA", "MSE", "C", "."), ("HETATM", "SE", "MSE", "SE", "."), ("HETATM", "CE", "MSE", "C", "."),
    ("HETATM", "PG", "ATP", "P", "."), ("HETATM", "PB", "ATP", "P", "."), ("HETATM", "PA", "ATP", "P", "."),
    ("HETATM", "O1G", "ATP", "O", "."), ("HETATM", "C1", "LIG", "C", "."), ("HETATM", "CL1", "LIG", "CL", "."),
    ("HETATM", "CL2", "LIG", "CL", "."), ("HETATM", "BR", "LIG", "BR", "."), ("HETATM", "C10", "LIG", "C", "."),
    ("HETATM", "HO1", "LIG", "H", "."), ("HETATM", "CA", "CA", "CA", "."), ("HETATM", "ZN", "ZN", "ZN", "."),
    ("HETATM", "MG", "MG", "MG", "."), ("HETATM", "NA", "NA", "NA", "."), ("HETATM", "CL", "CL", "CL", "."),
    ("HETATM", "CU", "CU", "CU", "."), ("HETATM", "FE", "FE2", "FE", "."), ("HETATM", "FE1", "SF4", "FE", "."),
    ("HETATM", "S1", "SF4", "S", "."), ("HETATM", "O", "HOH", "O", "."),
]


def pdb_line(serial, record, name, residue, element="  "):
    return "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n" % (
        record, serial, name, residue, serial, serial * 2.0, 0.0, 0.0, element)


def cif_text(symbols):
    items = ["group_PDB", "id"] + (["type_symbol"] if symbols else []) + [
        "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id",
        "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv", "auth_seq_id", "auth_asym_id",
        "pdbx_PDB_model_num"]
    text = "data_names\n#\nloop_\n" + "".join("_atom_site.%s\n" % i for i in items)
    for serial, (group, name, residue, symbol, seq) in enumerate(ROWS, 1):
        fields = [group, str(serial)] + ([symbol] if symbols else []) + [
            name, ".", residue, "A", "1", seq, "%.3f" % (serial * 2.0), "0.000", "0.000", "1.00", "0.00",
            str(serial), "A", "1"]
        text += " ".join(fields) + "\n"
    return text + "#\n"


def gemmi_elements(path):
    try:
        st = gemmi.read_structure(path)
    except RuntimeError:
        return {}
    if len(st) == 0:
        return {}
    return {a.serial: a.element.atomic_number for ch in st[0] for res in ch for a in res}


def openbabel_elements(path, form):
    out = subprocess.run(["obabel", "-i" + form, path, "-opdb"], capture_output=True, text=True).stdout
    table = gemmi.Element
    found = {}
    for line in out.splitlines():
        if line.startswith(("ATOM  ", "HETATM")):
            symbol = line[76:78].strip()
            found[int(line[6:11])] = table(symbol).atomic_number if symbol and symbol != "*" else 0
    return found


def outputs(folder):
    files = {
        "names.pdb": "".join(pdb_line(i, r, n, res) for i, (r, n, res) in enumerate(NAMES, 1)) + "END\n",
        "columns.pdb": "".join(pdb_line(i, r, n, res, e) for i, (r, n, res, e) in enumerate(COLUMNS, 1)) + "END\n",
        "names.cif": cif_text(True),
        "names_no_symbols.cif": cif_text(False),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    lines = []
    atoms = {"names.pdb": [(n, res) for _, n, res in NAMES], "columns.pdb": [(n, res) for _, n, res, _ in COLUMNS],
             "names.cif": [(n, res) for _, n, res, _, _ in ROWS],
             "names_no_symbols.cif": [(n, res) for _, n, res, _, _ in ROWS]}
    for name, entries in atoms.items():
        path = os.path.join(folder, name)
        form = "pdb" if name.endswith(".pdb") else "mmcif"
        g, o = gemmi_elements(path), openbabel_elements(path, form)
        for serial, (atom, residue) in enumerate(entries, 1):
            lines.append("%s %d %s %s %s %s\n" % (name, serial, atom.replace(" ", "_"), residue.strip(),
                                                  g.get(serial, "-"), o.get(serial, "-")))
    files["names.peers.tsv"] = "".join(lines)
    return files


def main():
    import tempfile
    check = "--check" in sys.argv
    with tempfile.TemporaryDirectory() as scratch:
        files = outputs(scratch if check else OUT)
    if not check:
        with open(os.path.join(OUT, "names.peers.tsv"), "w") as f:
            f.write(files["names.peers.tsv"])
        return 0
    bad = [name for name, text in files.items() if open(os.path.join(OUT, name)).read() != text]
    if bad:
        print("differ from what the script and the peers write: " + " ".join(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
