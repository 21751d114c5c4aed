#!/usr/bin/python3
"""Writes the control's force-field data files in data/ from the values this script carries.

    tools/forcefield/make_tables.py            rewrite every table in data/
    tools/forcefield/make_tables.py --check    compare data/ with what would be written (exit 1 on a difference)
    tools/forcefield/make_tables.py --out DIR  write into DIR instead

Nothing is downloaded: every value stands in this file; data/SOURCES.md names where they were published.
Run it with Debian's python3: the geometry of the substructures comes from its RDKit (python3-rdkit) with a
fixed seed. The output depends on nothing but this file and that RDKit, so running it twice gives
identical bytes. Without RDKit the check mode compares every table but "Substructures.xml".

Each table is an XML table: root "XmlTable" version="1", a "data_dict" with one "column" per label (the
label as attribute), and a "row_data" with one "row" per record holding one child element per label, named
by the label, whose text is the cell. UTF-8, line feeds. Before a table is written, every row is checked:
it has every column, numbers parse, keys are type numbers joined by "-", colours are "#RRGGBB", geometry
and bond-order names are the reader's, and type names a row refers to exist in its table.
"""
import argparse
import os
import re
import sys
from xml.etree import ElementTree
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DATA_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "data"))


# ---------------------------------------------------------------------------------------------------------
# The table form and its checks


GEOMETRY_NAMES = ["0 Ligand", "1 Ligand", "Linear", "Bent", "Trigonal planar", "Trigonal pyramidal",
                  "Square planar", "Tetrahedral", "Trigonal bipyramidal", "Square pyramidal", "5 Ligands",
                  "Octahedral", "6 Ligands", "7 Ligands", "8 Ligands", "9 Ligands", "10 Ligands"]
ORDER_NAMES = ["Single", "Double", "Triple", "Delocalized"]

REAL = re.compile(r"^-?\d+(\.\d+)?([eE]-?\d+)?$")
INTEGER = re.compile(r"^-?\d+$")
COLOUR = re.compile(r"^#[0-9A-F]{6}$")
KEY_FORMS = {n: re.compile(r"^\d+" + r"-\d+" * (n - 1) + "$") for n in (1, 2, 3, 4)}
LABEL = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class Table:
    """One table file: its name, its columns as (label, kind) and its rows as lists of cell texts.

    Kinds: "text", "name" (not empty), "real", "int", "key1" to "key4" (type numbers joined by "-"),
    "colour", "geometry", "order" (a bond-order name or empty), "typeref" (a Name of this table or empty).
    """

    def __init__(self, file_name, columns, rows):
        self.file_name = file_name
        self.columns = columns
        self.rows = [[str(cell) for cell in row] for row in rows]

    def labels(self):
        return [label for label, _ in self.columns]

    def validate(self):
        problems = []
        for label, _ in self.columns:
            if not LABEL.match(label):
                problems.append("column label %r is no element name" % label)
        names = set()
        if "Name" in self.labels():
            index = self.labels().index("Name")
            names = {row[index] for row in self.rows if len(row) > index}
        seen_names = set()
        for number, row in enumerate(self.rows):
            where = "%s row %d" % (self.file_name, number)
            if len(row) != len(self.columns):
                problems.append("%s has %d cells for %d columns" % (where, len(row), len(self.columns)))
                continue
            for (label, kind), cell in zip(self.columns, row):
                bad = check_cell(kind, cell, names)
                if bad:
                    problems.append("%s column %s: %r %s" % (where, label, cell, bad))
            if "Name" in self.labels():
                name = row[self.labels().index("Name")].lower()
                if name in seen_names:
                    problems.append("%s repeats the name %r (names are compared without case)" % (where, name))
                seen_names.add(name)
        return problems

    def render(self):
        lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<XmlTable version="1">', "  <data_dict>"]
        for label in self.labels():
            lines.append('    <column label="%s"/>' % label)
        lines.append("  </data_dict>")
        lines.append("  <row_data>")
        for row in self.rows:
            cells = "".join(("<%s>%s</%s>" % (label, escape(cell), label)) if cell else "<%s/>" % label
                            for label, cell in zip(self.labels(), row))
            lines.append("    <row>%s</row>" % cells)
        lines.append("  </row_data>")
        lines.append("</XmlTable>")
        return ("\n".join(lines) + "\n").encode("utf-8")


def check_cell(kind, cell, names):
    """None when the cell fits its kind, else what is wrong."""
    if kind == "text":
        return None
    if kind == "name":
        return None if cell and cell == cell.strip() else "is no name"
    if kind == "real":
        return None if REAL.match(cell) else "is no number"
    if kind == "int":
        return None if INTEGER.match(cell) else "is no integer"
    if kind.startswith("key"):
        n = int(kind[3:])
        if not KEY_FORMS[n].match(cell):
            return "is no key of %d type numbers" % n
        if any(int(part) > 255 for part in cell.split("-")):
            return "holds a type number above 255"
        return None
    if kind == "colour":
        return None if COLOUR.match(cell) else "is no #RRGGBB colour"
    if kind == "geometry":
        return None if cell in GEOMETRY_NAMES else "is no geometry name"
    if kind == "order":
        return None if cell == "" or cell in ORDER_NAMES else "is no bond-order name"
    if kind == "typeref":
        return None if cell == "" or cell in names else "names no type of the table"
    return "has the unknown kind %r" % kind


def check_document(table, data):
    """Reads the written bytes back as XML and checks the form a reader of the format expects."""
    root = ElementTree.fromstring(data)
    problems = []
    if root.tag != "XmlTable" or root.get("version") != "1":
        problems.append("%s: root is not XmlTable version 1" % table.file_name)
    labels = [c.get("label") for c in root.findall("data_dict/column")]
    if labels != table.labels():
        problems.append("%s: the columns read back differ" % table.file_name)
    rows = root.findall("row_data/row")
    if len(rows) != len(table.rows):
        problems.append("%s: %d rows read back for %d" % (table.file_name, len(rows), len(table.rows)))
    for number, (row, cells) in enumerate(zip(rows, table.rows)):
        if [child.tag for child in row] != labels:
            problems.append("%s row %d: the cells are not one per column" % (table.file_name, number))
        elif [child.text or "" for child in row] != cells:
            problems.append("%s row %d: the cell texts read back differ" % (table.file_name, number))
    return problems


# ---------------------------------------------------------------------------------------------------------
# Elements


# Symbols of elements 1 to 109.
SYMBOLS = """H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge As Se Br Kr
Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W
Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt""".split()

# Single-bond covalent radii in picometres. Elements 1 to 96: Cordero et al., Dalton Trans. 2008, 2832
# (Mn, Fe, Co: the low-spin values). Carbon is 77, not Cordero's sp3 value 76 (+-1): the read path's bond
# classes from length ratios (double at most 0.86, delocalised at most 0.93 of the radius sum) were fitted to
# 77, and with 76 an aromatic C-C bond of 1.415 A falls out of the delocalised class. Elements 97 to 109,
# which that table does not cover: Pyykko and Atsumi, Chem. Eur. J. 2009, 15, 186.
COVALENT_RADII_PM = [
    31, 28, 128, 96, 84, 77, 71, 66, 57, 58,            # H - Ne
    166, 141, 121, 111, 107, 105, 102, 106,             # Na - Ar
    203, 176, 170, 160, 153, 139, 139, 132, 126, 124,   # K - Ni
    132, 122, 122, 120, 119, 120, 120, 116,             # Cu - Kr
    220, 195, 190, 175, 164, 154, 147, 146, 142, 139,   # Rb - Pd
    145, 144, 142, 139, 139, 138, 139, 140,             # Ag - Xe
    244, 215, 207, 204, 203, 201, 199, 198, 198, 196,   # Cs - Gd
    194, 192, 192, 189, 190, 187, 187, 175, 170, 162,   # Tb - W
    151, 144, 141, 136, 136, 132, 145, 146, 148, 140,   # Re - Po
    150, 150, 260, 221, 215, 206, 200, 196, 190, 187,   # At - Pu
    180, 169,                                           # Am, Cm
    168, 168, 165, 167, 173, 176, 161, 157, 149, 143,   # Bk - Sg
    141, 134, 129,                                      # Bh - Mt
]

# Display colours 0xRRGGBB of elements 1 to 109: the colours the control has drawn atoms with.
ELEMENT_COLOURS = [
    0xFFFFFF, 0xD9FFFF, 0xCC80FF, 0xC2FF00, 0xFFB5B5, 0x909090, 0x3050F8, 0xFF0D0D, 0x90E050, 0xB3E3F5,
    0xAB5CF2, 0x8AFF00, 0xBFA6A6, 0xF0C8A0, 0xFF8000, 0xFFFF30, 0x1FF01F, 0x80D1E3, 0x8F40D4, 0x3DFF00,
    0xE6E6E6, 0xBFC2C7, 0xA6A6AB, 0x8A99C7, 0x9C7AC7, 0xE06633, 0xF090A0, 0x50D050, 0xC88033, 0x7D80B0,
    0xC28F8F, 0x668F8F, 0xBD80E3, 0xFFA100, 0xA62929, 0x5CB8D1, 0x702EB0, 0x00FF00, 0x94FFFF, 0x94E0E0,
    0x73C2C9, 0x54B5B5, 0x3B9E9E, 0x248F8F, 0x0A7D8C, 0x006985, 0xC0C0C0, 0xFFD98F, 0xA67573, 0x668080,
    0x9E63B5, 0xD47A00, 0x940094, 0x429EB0, 0x57178F, 0x00C900, 0x70D4FF, 0xFFFFC7, 0xD9FFC7, 0xC7FFC7,
    0xA3FFC7, 0x8FFFC7, 0x61FFC7, 0x45FFC7, 0x30FFC7, 0x1FFFC7, 0x00FF9C, 0x00E675, 0x00D452, 0x00BF38,
    0x00AB24, 0x4DC2FF, 0x4DA6FF, 0x2194D6, 0x267DAB, 0x266696, 0x175487, 0xD0D0E0, 0xFFD123, 0xB8B8D0,
    0xA6544D, 0x575961, 0x9E4FB5, 0xAB5C00, 0x754F45, 0x428296, 0x420066, 0x007D00, 0x70ABFA, 0x00BAFF,
    0x00A1FF, 0x008FFF, 0x0080FF, 0x006BFF, 0x545CF2, 0x785CE3, 0x8A4FE3, 0xA136D4, 0xB31FD4, 0xB31FBA,
    0xB30DA6, 0xBD0D87, 0xC70066, 0xCC0059, 0xD1004F, 0xD90045, 0xE00038, 0xE6002E, 0xEB0026,
]

# The three symbols that are no elements: deuterium (hydrogen of mass 2, hydrogen's radius), the dummy atom
# and the lone pair. The control has drawn them grey (the colour of a symbol it has no element row for) and
# given them the radius 1.0 it takes for an unknown symbol; deuterium takes hydrogen's radius.
EXTRA_ELEMENTS = [("D", 31, 0x7F7F7F, 1), ("Du", 100, 0x7F7F7F, 0), ("Lp", 100, 0x7F7F7F, 0)]


def angstrom(pm):
    return "%.2f" % (pm / 100.0)


def elements_table():
    assert len(SYMBOLS) == len(COVALENT_RADII_PM) == len(ELEMENT_COLOURS) == 109
    rows = [[symbol, angstrom(radius), "#%06X" % colour, number]
            for number, (symbol, radius, colour) in enumerate(zip(SYMBOLS, COVALENT_RADII_PM, ELEMENT_COLOURS), 1)]
    rows += [[symbol, angstrom(radius), "#%06X" % colour, number] for symbol, radius, colour, number in EXTRA_ELEMENTS]
    return Table("Elements.xml", [("Symbol", "name"), ("Cov_Rad", "real"), ("Color", "colour"),
                                  ("Atomic_Number", "int")], rows)


# ---------------------------------------------------------------------------------------------------------
# The MM2 (1991) set, read from its tables in data/sources/mm2-1991 (one file per kind of parameter,
# tab-separated, first line the column names)

REFERENCE_DIR = os.path.join(DATA_DIR, "sources", "mm2-1991")


def reference_rows(file_name):
    """The rows of one table of the set, each a list of cell texts (trailing empty cells dropped)."""
    with open(os.path.join(REFERENCE_DIR, file_name), encoding="utf-8") as f:
        lines = f.read().splitlines()
    return [line.rstrip("\t").split("\t") for line in lines[1:] if line.strip()]


# Names of the set's atom types as the tables write them; the set's own descriptions are upper-case words.
MM2_TYPE_NAMES = {
    1: "C Alkane", 2: "C Alkene", 3: "C Carbonyl", 4: "C Alkyne", 5: "H", 6: "O Alcohol", 7: "O Carbonyl",
    8: "N Amine", 9: "N Amide", 10: "N Nitrile", 11: "F", 12: "Cl", 13: "Br", 14: "I", 15: "S Thioether",
    16: "S Sulfonium", 17: "S Sulfoxide", 18: "S Sulfone", 19: "Si", 20: "Lp", 21: "H Alcohol",
    22: "C Cyclopropane", 23: "H Amine", 24: "H Carboxyl", 25: "P Phosphine", 26: "B Trigonal",
    27: "B Tetrahedral", 28: "H Amide", 29: "C Radical", 30: "C Carbocation", 31: "Ge", 32: "Sn", 33: "Pb",
    34: "Se", 35: "Te", 36: "D", 37: "N Pyridine", 38: "C Cyclopropene", 39: "N Ammonium", 40: "N Pyrrole",
    41: "O Furan", 42: "S Thiophene", 43: "N Azoxy", 44: "H Thiol", 45: "N Azide Center", 46: "N Nitro",
    47: "O Carboxylate", 48: "H Ammonium", 49: "O Epoxy", 50: "C Benzene", 51: "He", 52: "Ne", 53: "Ar",
    54: "Kr", 55: "Xe", 59: "Mg", 60: "P Phosphorus V", 61: "Fe II", 62: "Fe III", 63: "Ni II", 64: "Ni III",
    65: "Co II", 66: "Co III", 69: "O Amine Oxide", 70: "O Ketonium", 71: "C Ketonium", 72: "N Imine",
    73: "N Pyridinium", 74: "N Iminium", 75: "N Oxime",
}

# Heavy-atom and hydrogen ligands of the types whose count in the set's atom list includes their lone pairs
# (the set lists the ether oxygen with four, the amine nitrogen with four) or differs from their bonding.
MM2_LIGANDS = {6: 2, 8: 3, 16: 3, 37: 2, 41: 2, 43: 3, 49: 2}
# The charge a type stands for where the set's charge list gives none: the ions of the metals, the charged
# nitrogens and the tetrahedral boron.
MM2_TYPE_CHARGES = {27: -1, 45: 1, 46: 1, 59: 2, 61: 2, 62: 3, 63: 2, 64: 3, 65: 2, 66: 3, 73: 1, 74: 1}


def mm2_types():
    """number -> (symbol, name, ligands, charge, mass) for every type of the set."""
    charges = {int(t): float(c) for t, c in reference_rows("charges.tsv")}
    types = {}
    for number, symbol, _, _, mass, ligands in reference_rows("atom_types.tsv"):
        number = int(number)
        element = symbol.rstrip("+*")
        charge = charges.get(number, MM2_TYPE_CHARGES.get(number, 1 if symbol.endswith("+") else 0))
        types[number] = (element, MM2_TYPE_NAMES[number], MM2_LIGANDS.get(number, int(ligands)), charge,
                         float(mass))
    return types


def mm2_van_der_waals():
    """number -> (radius (R-min, angstrom), well depth (kcal/mol), reduction of the hydrogens (0: none))."""
    out = {}
    for cells in reference_rows("van_der_waals.tsv"):
        reduction = float(cells[3]) if len(cells) > 3 and cells[3] else 0
        out[int(cells[0])] = (float(cells[1]), float(cells[2]), reduction)
    return out


MM2_TYPES = mm2_types()
MM2_VDW = mm2_van_der_waals()

# The non-bonding electron pairs of the type, counted from its bonding (not a value of the set).
MM2_LONE_PAIRS = {6: 2, 7: 2, 8: 1, 9: 1, 10: 1, 11: 3, 12: 3, 13: 3, 14: 3, 15: 2, 16: 1, 17: 1, 18: 0,
                  25: 1, 34: 2, 35: 2, 37: 1, 40: 0, 41: 2, 42: 2, 43: 0, 45: 0, 46: 0, 47: 3, 49: 2, 51: 1,
                  52: 4, 53: 4, 54: 4, 55: 4, 69: 3, 70: 1, 72: 1, 75: 1}

# Geometry names by ligand count for the plain MM2 list; the building table names its own.
GEOMETRY_BY_LIGANDS = {0: "0 Ligand", 1: "1 Ligand", 2: "Bent", 3: "Trigonal planar", 4: "Tetrahedral"}
MM2_GEOMETRY = {4: "Linear", 8: "Trigonal pyramidal", 10: "1 Ligand", 16: "Trigonal pyramidal",
                17: "Trigonal pyramidal", 25: "Trigonal pyramidal", 45: "Linear", 71: "Linear"}

ATOM_TYPE_COLUMNS = [("Name", "name"), ("Symbol", "name"), ("VDW", "real"), ("Text__", "int"),
                     ("Charge", "real"), ("Max_Ring", "int"), ("Rectification_Type", "typeref"),
                     ("Geometry", "geometry"), ("Double", "int"), ("Triple", "int"), ("Delocalized", "int"),
                     ("Bound_to_Order", "order"), ("Bound_to_Type", "typeref")]


def real(value, digits=3):
    text = "%.*f" % (digits, value)
    return "0" if float(text) == 0 else text


def charge_text(value):
    return "%g" % value if value else "0"


def mm2_atom_types_table():
    rows = []
    for number in sorted(MM2_TYPES):
        symbol, name, ligands, charge, _ = MM2_TYPES[number]
        geometry = MM2_GEOMETRY.get(number, GEOMETRY_BY_LIGANDS[ligands])
        rows.append([name, symbol, real(MM2_VDW[number][0]), number, charge_text(charge), 0, "", geometry,
                     0, 0, 0, "", ""])
    return Table("MM2 Atom Types.xml", ATOM_TYPE_COLUMNS, rows)


# The building atom types: the MM2 types as the rule-based typer tells them apart, by element, charge,
# ring size, counts of double, triple and delocalised bonds, and a partner type with its bond order.
# Fields: name, MM2 type number, charge, Max_Ring, rectification type, geometry, double, triple,
# delocalised, bound-to order, bound-to type. The typer tries the entries of an element from the most
# demanding, so entries of equal demand never fit the same uncharged atom. A charged atom whose partial
# charge is 0 also fits the uncharged entries (the formal charge is only an alternative), so each charged
# entry stands before the uncharged entry it ties with. The typer of files without bonds or types tells
# entries apart only by pi-bond weight, charge, number of multiple bonds and ligands, and of entries alike
# in these it keeps the last: so the plain entry (no partner, no ring size) closes each such group.
# The two-bonded aromatic nitrogen of a five-membered ring (the ring size tells it) and the hydrogen of a
# pyrrole nitrogen have names of their own but the MM2 numbers and geometry of their six-ring kin, so
# parameters and built geometry stay those of the six-ring types. So have the aromatic carbons of
# five-membered rings by their place beside the heteroatom: bonded to it by a delocalised bond (alpha) or
# to such an alpha carbon (beta). The other carbons whose smallest ring is of five stay benzene carbons: a
# benzene carbon fused to a saturated five-ring has that ring size too, and the bond counts cannot tell
# three delocalised bonds from two.
BUILDING_TYPES = [
    # Carbon
    ("C Carbocation", 30, 1, 0, "H", "Trigonal planar", 0, 0, 0, "", ""),
    ("C Cyclopropane", 22, 0, 3, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("C Cyclobutane", 1, 0, 4, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("C Alkane", 1, 0, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("C Cyclopropene", 38, 0, 3, "H", "Trigonal planar", 1, 0, 0, "", ""),
    ("C Carbonyl", 3, 0, 0, "H", "Trigonal planar", 1, 0, 0, "Double", "O Carbonyl"),
    ("C Imine", 2, 0, 0, "H", "Trigonal planar", 1, 0, 0, "Double", "N Imine"),
    ("C Alkene", 2, 0, 0, "H", "Trigonal planar", 1, 0, 0, "", ""),
    ("C Carboxylate", 3, 0, 0, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "O Carboxylate"),
    ("C Pyrrole Alpha", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "N Pyrrole"),
    ("C Furan Alpha", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "O Furan"),
    ("C Thiophene Alpha", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "S Thiophene"),
    ("C Pyrrole Beta", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "C Pyrrole Alpha"),
    ("C Furan Beta", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "C Furan Alpha"),
    ("C Thiophene Beta", 50, 0, 5, "H", "Trigonal planar", 0, 0, 2, "Delocalized", "C Thiophene Alpha"),
    ("C Benzene", 50, 0, 0, "H", "Trigonal planar", 0, 0, 2, "", ""),
    ("C Alkyne", 4, 0, 0, "H", "Linear", 0, 1, 0, "", ""),
    ("C Allene", 4, 0, 0, "", "Linear", 2, 0, 0, "Double", "C Alkene"),
    ("C Cumulene", 4, 0, 0, "", "Linear", 2, 0, 0, "", ""),
    # Hydrogen and deuterium
    ("H Alcohol", 21, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "O Alcohol"),
    ("H Carboxyl", 24, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "O Carboxyl"),
    ("H Amine", 23, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "N Amine"),
    ("H Amide", 28, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "N Amide"),
    ("H Pyrrole", 28, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "N Pyrrole"),
    ("H Phenol", 21, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "O Phenol"),
    ("H Ammonium", 48, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "N Ammonium"),
    ("H Thiol", 44, 0, 0, "", "1 Ligand", 0, 0, 0, "Single", "S Thiol"),
    ("H", 5, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("D", 36, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    # Oxygen
    ("O Alcohol", 6, 0, 0, "H Alcohol", "Bent", 0, 0, 0, "Single", "H Alcohol"),
    ("O Carboxyl", 6, 0, 0, "H Carboxyl", "Bent", 0, 0, 0, "Single", "C Carbonyl"),
    ("O Phenol", 6, 0, 0, "H Phenol", "Bent", 0, 0, 0, "Single", "C Benzene"),
    ("O Phenol Pyrrole Alpha", 6, 0, 0, "H Phenol", "Bent", 0, 0, 0, "Single", "C Pyrrole Alpha"),
    ("O Phenol Furan Alpha", 6, 0, 0, "H Phenol", "Bent", 0, 0, 0, "Single", "C Furan Alpha"),
    ("O Phenol Thiophene Alpha", 6, 0, 0, "H Phenol", "Bent", 0, 0, 0, "Single", "C Thiophene Alpha"),
    ("O Epoxy", 49, 0, 3, "H Alcohol", "Bent", 0, 0, 0, "", ""),
    ("O Ether", 6, 0, 0, "H Alcohol", "Bent", 0, 0, 0, "", ""),
    ("O Sulfone", 7, 0, 0, "", "1 Ligand", 1, 0, 0, "Double", "S Sulfone"),
    ("O Sulfoxide", 7, 0, 0, "", "1 Ligand", 1, 0, 0, "Double", "S Sulfoxide"),
    ("O Phosphoryl", 7, 0, 0, "", "1 Ligand", 1, 0, 0, "Double", "P Phosphate"),
    ("O Carbonyl", 7, 0, 0, "", "1 Ligand", 1, 0, 0, "", ""),
    ("O Carboxylate", 47, -0.5, 0, "", "1 Ligand", 0, 0, 1, "", ""),
    ("O Oxide", 47, -1, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("O Furan", 41, 0, 0, "", "Bent", 0, 0, 2, "", ""),
    # Nitrogen
    ("N Ammonium", 39, 1, 0, "H Ammonium", "Tetrahedral", 0, 0, 0, "", ""),
    ("N Guanidine", 9, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Imine"),
    ("N Amide", 9, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Carbonyl"),
    ("N Sulfonamide", 8, 0, 0, "H Amide", "Trigonal pyramidal", 0, 0, 0, "Single", "S Sulfone"),
    ("N Aniline", 40, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Benzene"),
    ("N Aniline Pyrrole Alpha", 40, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Pyrrole Alpha"),
    ("N Aniline Furan Alpha", 40, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Furan Alpha"),
    ("N Aniline Thiophene Alpha", 40, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Thiophene Alpha"),
    ("N Enamine", 40, 0, 0, "H Amide", "Trigonal planar", 0, 0, 0, "Single", "C Alkene"),
    ("N Amine", 8, 0, 0, "H Amine", "Trigonal pyramidal", 0, 0, 0, "", ""),
    ("N Imine", 72, 0, 0, "H Amine", "Bent", 1, 0, 0, "", ""),
    ("N Nitrile", 10, 0, 0, "", "1 Ligand", 0, 1, 0, "", ""),
    ("N Azide Center", 45, 1, 0, "", "Linear", 2, 0, 0, "", ""),
    ("N Azide End", 10, -1, 0, "", "1 Ligand", 1, 0, 0, "Double", "N Azide Center"),
    ("N Azole", 37, 0, 5, "", "Bent", 0, 0, 2, "", ""),
    ("N Pyridine", 37, 0, 0, "", "Bent", 0, 0, 2, "", ""),
    ("N Pyrrole", 40, 0, 0, "H Pyrrole", "Trigonal planar", 0, 0, 2, "Single", "H Pyrrole"),
    ("N Nitro", 46, 1, 0, "", "Trigonal planar", 0, 0, 2, "Delocalized", "O Carboxylate"),
    ("N Nitro Kekule", 46, 1, 0, "", "Trigonal planar", 1, 0, 0, "Double", "O Carbonyl"),
    # Halogens
    ("F Fluoride", 11, -1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("Cl Chloride", 12, -1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("Br Bromide", 13, -1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("I Iodide", 14, -1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("Cl Perchlorate", 12, 3, 0, "", "Tetrahedral", 0, 0, 0, "", ""),
    ("F", 11, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("Cl", 12, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("Br", 13, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("I", 14, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    # Sulfur
    ("S Sulfonium", 16, 1, 0, "H", "Trigonal pyramidal", 0, 0, 0, "", ""),
    ("S Thiol", 15, 0, 0, "H Thiol", "Bent", 0, 0, 0, "Single", "H Thiol"),
    ("S Thioether", 15, 0, 0, "H Thiol", "Bent", 0, 0, 0, "", ""),
    ("S Sulfoxide", 17, 0, 0, "", "Trigonal pyramidal", 1, 0, 0, "Double", "O Sulfoxide"),
    ("S Sulfone", 18, 0, 0, "", "Tetrahedral", 2, 0, 0, "Double", "O Sulfone"),
    ("S Thiophene", 42, 0, 0, "", "Bent", 0, 0, 2, "", ""),
    ("S Thiolate", 15, -1, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    # Other elements of the set
    ("Si", 19, 0, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("P Phosphonium", 25, 1, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("P Phosphine", 25, 0, 0, "H", "Trigonal pyramidal", 0, 0, 0, "", ""),
    ("P Phosphate", 25, 0, 0, "H", "Tetrahedral", 1, 0, 0, "Double", "O Phosphoryl"),
    ("B Tetrahedral", 27, -1, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("B Trigonal", 26, 0, 0, "H", "Trigonal planar", 0, 0, 0, "", ""),
    ("Ge", 31, 0, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("Sn", 32, 0, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("Pb", 33, 0, 0, "H", "Tetrahedral", 0, 0, 0, "", ""),
    ("Se", 34, 0, 0, "H", "Bent", 0, 0, 0, "", ""),
    ("Te", 35, 0, 0, "H", "Bent", 0, 0, 0, "", ""),
    # Alkali metal cations of salts: no ligands and no type of the set
    ("Li Ion", 0, 1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("Na Ion", 0, 1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    ("K Ion", 0, 1, 0, "", "0 Ligand", 0, 0, 0, "", ""),
    # Symbols that are no elements
    ("Lp", 20, 0, 0, "", "1 Ligand", 0, 0, 0, "", ""),
    ("Du", 0, 0, 0, "", "0 Ligand", 0, 0, 0, "", ""),
]


def building_atom_types_table():
    rows = []
    for name, number, charge, max_ring, rect, geometry, double, triple, deloc, order, bound in BUILDING_TYPES:
        if number:
            symbol = MM2_TYPES[number][0]
            vdw = real(MM2_VDW[number][0])
        else:
            symbol, vdw = name.split()[0], "0"
        rows.append([name, symbol, vdw, number, charge_text(charge), max_ring, rect, geometry, double, triple,
                     deloc, order, bound])
    return Table("Veranth Building Atom Types.xml", ATOM_TYPE_COLUMNS, rows)


def check_building_types(table):
    """Entries of one element whose typer score is equal must not fit the same atom: they must differ in
    charge, ring size, an exact bond count or the partner they need, or ask for more double, triple and
    delocalised bonds together than four valences hold (a cumulated carbon's two double bonds leave none for
    the delocalised bonds of an aromatic ring; the typer's order among equal scores is not fixed)."""
    by_name = {row[0]: row for row in table.rows}

    def score(row):
        value = 20 * (int(row[8]) + int(row[9]) + int(row[10]))
        if row[12]:
            value += 10 if by_name[row[12]][1] in ("H", "D") else 15
        return value + (1 if int(row[5]) > 0 else 0)

    problems = []
    by_symbol = {}
    for row in table.rows:
        by_symbol.setdefault(row[1], []).append(row)
    for rows in by_symbol.values():
        for i, a in enumerate(rows):
            for b in rows[i + 1:]:
                if score(a) != score(b):
                    continue
                differs = (a[4] != b[4] or a[5] != b[5] or a[12] != b[12] or
                           any(a[k] != b[k] and "0" not in (a[k], b[k]) for k in (8, 9)) or
                           (a[10] != b[10] and "1" in (a[10], b[10])) or
                           2 * max(int(a[8]), int(b[8])) + 3 * max(int(a[9]), int(b[9])) > 4 or
                           2 * max(int(a[8]), int(b[8])) + max(int(a[10]), int(b[10])) > 4)
                if not differs:
                    problems.append("%s: %r and %r score alike and fit the same atoms" % (table.file_name, a[0], b[0]))
    return problems + check_file_typer_order(table)


def check_file_typer_order(table):
    """Among entries of one element alike in pi-bond weight, charge size, number of multiple bonds and
    ligand count, the last one is plain: it needs no partner and no ring size."""
    ligands = {name: count for count, name in zip([0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 8, 9, 10], GEOMETRY_NAMES)}
    groups = {}
    for row in table.rows:
        double, triple, deloc = int(row[8]), int(row[9]), int(row[10])
        group = (row[1], deloc + 2 * double + 4 * triple, abs(float(row[4])), double + triple + deloc, ligands[row[7]])
        groups.setdefault(group, []).append(row)
    return ["%s: %r closes the entries alike for the file typer but is not plain" % (table.file_name, rows[-1][0])
            for rows in groups.values() if len(rows) > 1 and (rows[-1][12] or int(rows[-1][5]))]


# ---------------------------------------------------------------------------------------------------------
# The MM2 set: parameters
#
# Keys are the type numbers as the set lists them, joined by "-"; angles have the centre in the middle.
# Every parameter of the set's tables stands here, in the set's order; data/SOURCES.md says what the set has
# no table for. QUALITY grades every row taken from the set.

QUALITY = 4


def mm2_bonds():
    """(key, force constant (mdyn/A), natural length (A), bond dipole (debye)) of every bond of the set. A
    dipole listed for the pair written the other way round points the other way."""
    dipoles = {}
    for first, second, dipole, _ in reference_rows("bond_dipoles.tsv"):
        dipoles[(int(first), int(second))] = float(dipole)
        dipoles.setdefault((int(second), int(first)), -float(dipole))
    return [("%s-%s" % (a, b), float(ks), float(length), dipoles.get((int(a), int(b)), 0.0))
            for a, b, ks, length in reference_rows("bond_stretching.tsv")]


def mm2_angles():
    """(key, force constant (mdyn A/rad2), natural angle of a centre without hydrogens (XR2), with two (XH2),
    with one (XRH)) of every angle of the set: the bending table, then the in-plane angles of its trigonal
    centres. A natural angle the set does not give is 0."""
    rows = []
    for file_name in ("angle_bending.tsv", "angle_bending_in_plane.tsv"):
        for cells in reference_rows(file_name):
            cells = cells + [""] * (7 - len(cells))
            theta = [float(cell) if cell else 0.0 for cell in cells[4:7]]
            rows.append(("%s-%s-%s" % tuple(cells[:3]), float(cells[3]), theta[0], theta[2], theta[1]))
    return rows


def mm2_torsions():
    """(key, V1, V2, V3 (kcal/mol)) of every torsion of the set; its phases are the usual 0, 180, 0."""
    return [("%s-%s-%s-%s" % tuple(cells[:4]), float(cells[4]), float(cells[7]), float(cells[10]))
            for cells in reference_rows("torsions.tsv")]


MM2_BONDS = mm2_bonds()
MM2_ANGLES = mm2_angles()
MM2_TORSIONS = mm2_torsions()

# Atoms of conjugated pi systems: pi electrons, ionisation potential and repulsion integral (eV).
MM2_PI_ATOMS = [(int(t), float(e), float(i), float(r)) for t, e, i, r in reference_rows("pi_system_atoms.tsv")]
# Bonds of conjugated pi systems: how much the force constant (mdyn/A) and the natural length (A) change per
# unit of pi bond order (a bond of pi order 1 has the bond table's values).
MM2_PI_BONDS = [("%s-%s" % (a, b), float(force), float(length))
                for a, b, force, length in reference_rows("pi_system_bonds.tsv")]
# Out-of-plane bending of the bond from a trigonal centre (first type) to a neighbour: force constant.
MM2_OUT_OF_PLANE = [("%s-%s" % (centre, out), float(k))
                    for out, centre, _, _, k in reference_rows("out_of_plane_bending.tsv")]

# The set's numeric constants, by the names its unit list gives them.
MM2_CONSTANT_NAMES = [
    ("bondunit", "Bond stretching unit"), ("bond-cubic", "Cubic stretching constant"),
    ("bond-quartic", "Quartic stretching constant"), ("angleunit", "Angle bending unit"),
    ("angle-sextic", "Sextic bending constant"), ("strbndunit", "Stretch-bend unit"),
    ("opbendunit", "Out-of-plane bending unit"), ("opbend-sextic", "Sextic out-of-plane bending constant"),
    ("torsionunit", "Torsion unit"), ("a-expterm", "Buckingham A"), ("b-expterm", "Buckingham B"),
    ("c-expterm", "Buckingham C"), ("vdw-14-scale", "Van der Waals 1-4 scale"),
    ("chg-14-scale", "Charge 1-4 scale"), ("electric", "Coulomb constant"), ("dielectric", "Dielectric constant"),
]


def mm2_constants():
    units = dict(reference_rows("units.tsv"))
    return [(description, units[key]) for key, description in MM2_CONSTANT_NAMES]


MM2_CONSTANTS = mm2_constants()


# Natural lengths of bonds the set has no row for: the bonds of aromatic rings of benzene carbons (type 50,
# which the set gives only its C-C bonds) with the pyridine, pyrrole/aniline, furan and thiophene types 37,
# 40, 41, 42 and their substituents, and the common carbonyl, amide, nitrile, nitro, sulfoxide and sulfone
# bonds. Without a row the builder takes the covalent radius sum of the Kekule order, which makes a
# pyridine's C-N bond 1.48 A. The lengths are mean bond lengths measured in crystal structures (Allen et al.
# 1987, data/SOURCES.md); the force constant is not carried (0), and the rows are graded MEASURED_QUALITY
# apart from the set's. A key the set has a row for keeps the set's row.
MEASURED_QUALITY = 2
MEASURED_BONDS = [
    ("1-50", 1.513), ("2-50", 1.470), ("3-50", 1.488), ("4-50", 1.434), ("5-50", 1.083),
    ("6-50", 1.362), ("9-50", 1.410), ("11-50", 1.363), ("12-50", 1.739), ("13-50", 1.899), ("14-50", 2.095),
    ("15-50", 1.773), ("18-50", 1.763), ("37-50", 1.337), ("40-50", 1.375), ("41-50", 1.368), ("42-50", 1.712),
    ("46-50", 1.468), ("4-10", 1.136), ("46-47", 1.218), ("3-47", 1.254),
]


def pair_key(key):
    a, b = (int(n) for n in key.split("-"))
    return min(a, b), max(a, b)


def bond_stretching_table():
    rows = [[key, real(ks), real(length, 4), real(dipole), QUALITY] for key, ks, length, dipole in MM2_BONDS]
    in_set = {pair_key(key) for key, _, _, _ in MM2_BONDS}
    rows += [[key, real(0), real(length), real(0), MEASURED_QUALITY] for key, length in MEASURED_BONDS
             if pair_key(key) not in in_set]
    return Table("Bond Stretching Parameters.xml",
                 [("Bond_Type", "key2"), ("KS", "real"), ("Length", "real"), ("Bond_Dpl", "real"), ("Quality", "int")],
                 rows)


ANGLE_COLUMNS = [("Angle_Type", "key3"), ("KB", "real"), ("_XR2_", "real"), ("_XH2_", "real"), ("_XRH_", "real"),
                 ("Quality", "int")]
TORSION_COLUMNS = [("Dihedral_Type", "key4"), ("V1", "real"), ("V2", "real"), ("V3", "real"), ("Quality", "int")]


def angle_table(file_name, angles):
    return Table(file_name, ANGLE_COLUMNS,
                 [[key, real(kb), real(xr2, 2), real(xh2, 2), real(xrh, 2), QUALITY]
                  for key, kb, xr2, xh2, xrh in angles])


def torsion_table(file_name, torsions):
    return Table(file_name, TORSION_COLUMNS,
                 [[key, real(v1), real(v2), real(v3), QUALITY] for key, v1, v2, v3 in torsions])


def conjugated_atoms_table():
    return Table("Conjugated Pisystem Atoms.xml",
                 [("Text_Number", "key1"), ("Electron", "real"), ("Ionization", "real"), ("Repulsion", "real"),
                  ("Quality", "int")],
                 [[number, real(electrons, 1), real(ionisation), real(repulsion), QUALITY]
                  for number, electrons, ionisation, repulsion in MM2_PI_ATOMS])


def conjugated_bonds_table():
    return Table("Conjugated Pisystem Bonds.xml",
                 [("Bond_Type", "key2"), ("d_Force", "real"), ("d_Length", "real"), ("Quality", "int")],
                 [[key, real(force), real(length, 4), QUALITY] for key, force, length in MM2_PI_BONDS])


def vdw_interactions_table():
    return Table("VDW Interactions.xml",
                 [("Atom_Types", "key2"), ("R_", "real"), ("Eps", "real"), ("Quality", "int")], [])


def mm2_atom_type_parameters_table():
    rows = []
    for number in sorted(MM2_TYPES):
        radius, eps, reduction = MM2_VDW[number]
        rows.append([number, real(radius, 4), real(eps, 4), real(reduction), real(MM2_TYPES[number][4]),
                     MM2_LONE_PAIRS.get(number, 0), QUALITY])
    return Table("MM2 Atom Type Parameters.xml",
                 [("Text_Number", "int"), ("R_", "real"), ("Eps", "real"), ("Reduct", "real"),
                  ("Atomic_Weight", "real"), ("Lone_Pairs", "int"), ("Quality", "int")], rows)


def out_of_plane_table():
    return Table("Out-of-Plane Bending Parameters.xml",
                 [("Bond_Type", "key2"), ("Force_Constant", "real"), ("Quality", "int")],
                 [[key, real(k), QUALITY] for key, k in MM2_OUT_OF_PLANE])


def electronegativity_table():
    return Table("Electronegativity Adjustments.xml",
                 [("Angle_Type", "key3"), ("d_Bond_Length", "real"), ("Quality", "int")], [])


def mm2_constants_table():
    return Table("MM2 Constants.xml", [("Description", "name"), ("Value", "real"), ("Quality", "int")],
                 [[description, value, QUALITY] for description, value in MM2_CONSTANTS])


def check_parameter_types(tables):
    """Every type number a parameter key names is a type of the MM2 atom list."""
    problems = []
    key_columns = ("Bond_Type", "Angle_Type", "Dihedral_Type", "Atom_Types", "Text_Number")
    for table in tables:
        for label in key_columns:
            if label not in table.labels():
                continue
            index = table.labels().index(label)
            for row in table.rows:
                unknown = [n for n in row[index].split("-") if int(n) not in MM2_TYPES]
                if unknown:
                    problems.append("%s: %s names types the set does not list" % (table.file_name, row[index]))
    return problems


# ---------------------------------------------------------------------------------------------------------
# Substructures and references
#
# Each substructure is a stored model: the group's atoms with their hydrogens, in a geometry that RDKit
# embeds (ETKDG, fixed seed, several conformers) and relaxes (MMFF94, the lowest one kept) with the
# attachment capped by a methyl group, which is then removed. The attaching atom comes first and stands at the origin, the bond to the rest of the model
# pointing along -x. Bonds are written in Kekule form; a charged atom carries its charge.

SUBSTRUCTURE_SEED = 20261216
SUBSTRUCTURE_CONFORMERS = 30

# Colours of the groups by kind.
ALKYL, ARYL, ACYL, OXY, NITROGEN, HALO, SULFUR, SILYL = ("#A0A0A0", "#C87C2E", "#E04040", "#F07070",
                                                        "#4060E0", "#40B040", "#D0B000", "#B08060")

# Name, SMILES with the attachment as "*" (written first), colour.
SUBSTRUCTURES = [
    ("Me", "*C", ALKYL), ("Et", "*CC", ALKYL), ("Pr", "*CCC", ALKYL), ("iPr", "*C(C)C", ALKYL),
    ("Bu", "*CCCC", ALKYL), ("iBu", "*CC(C)C", ALKYL), ("sBu", "*C(C)CC", ALKYL), ("tBu", "*C(C)(C)C", ALKYL),
    ("Cy", "*C1CCCCC1", ALKYL), ("Vinyl", "*C=C", ALKYL), ("Allyl", "*CC=C", ALKYL), ("Ethynyl", "*C#C", ALKYL),
    ("Ph", "*c1ccccc1", ARYL), ("Bn", "*Cc1ccccc1", ARYL), ("Tol", "*c1ccc(C)cc1", ARYL),
    ("Mes", "*c1c(C)cc(C)cc1C", ARYL), ("Py", "*c1ccccn1", ARYL),
    ("Ac", "*C(C)=O", ACYL), ("Bz", "*C(=O)c1ccccc1", ACYL), ("Piv", "*C(=O)C(C)(C)C", ACYL),
    ("CHO", "*C=O", ACYL), ("COOH", "*C(=O)O", ACYL), ("COOMe", "*C(=O)OC", ACYL), ("CO2Et", "*C(=O)OCC", ACYL),
    ("CONH2", "*C(N)=O", ACYL), ("COCl", "*C(Cl)=O", ACYL), ("Boc", "*C(=O)OC(C)(C)C", ACYL),
    ("Cbz", "*C(=O)OCc1ccccc1", ACYL),
    ("OMe", "*OC", OXY), ("OEt", "*OCC", OXY), ("OAc", "*OC(C)=O", OXY), ("OPh", "*Oc1ccccc1", OXY),
    ("CN", "*C#N", NITROGEN), ("NO2", "*[N+](=O)[O-]", NITROGEN), ("NMe2", "*N(C)C", NITROGEN),
    ("NHAc", "*NC(C)=O", NITROGEN),
    ("CF3", "*C(F)(F)F", HALO), ("CCl3", "*C(Cl)(Cl)Cl", HALO),
    ("SMe", "*SC", SULFUR), ("SO3H", "*S(=O)(=O)O", SULFUR), ("Ms", "*S(C)(=O)=O", SULFUR),
    ("Ts", "*S(=O)(=O)c1ccc(C)cc1", SULFUR), ("Tf", "*S(=O)(=O)C(F)(F)F", SULFUR),
    ("TMS", "*[Si](C)(C)C", SILYL),
]

# Model bond codes by order: (type code, stored order).
BOND_CODES = {1: (0, 1), 2: (13, 2), 3: (14, 3)}


def coordinate(value):
    text = ("%.4f" % value).rstrip("0").rstrip(".")
    return "0" if text in ("", "-0") else text


def substructure_atoms(smiles):
    """The group's atoms as (symbol, position, charge) and bonds as (index, index, order)."""
    import numpy
    from rdkit import Chem
    from rdkit.Chem import AllChem

    mol = Chem.RWMol(Chem.MolFromSmiles(smiles))
    cap = [a.GetIdx() for a in mol.GetAtoms() if a.GetAtomicNum() == 0]
    assert len(cap) == 1 and cap[0] == 0, smiles
    # The cap is a methyl with its hydrogens: a dummy atom made carbon keeps none of its own, and the bare
    # carbon bent the group's angles at the attaching atom (a carboxyl's C-C=O of 117 degrees).
    cap_atom = mol.GetAtomWithIdx(0)
    cap_atom.SetAtomicNum(6)
    cap_atom.SetNoImplicit(False)
    cap_atom.SetNumExplicitHs(0)
    mol = mol.GetMol()
    Chem.SanitizeMol(mol)
    mol = Chem.AddHs(mol)
    # The lowest of several relaxed conformers: one embedding leaves a chain's dihedrals where it fell (a
    # propyl's C-C-C-C gauche), which a group typed under a CH2 turns onto its neighbours.
    params = AllChem.ETKDGv3()
    params.randomSeed = SUBSTRUCTURE_SEED
    conformers = list(AllChem.EmbedMultipleConfs(mol, SUBSTRUCTURE_CONFORMERS, params))
    if not conformers:
        raise RuntimeError("RDKit cannot embed %s" % smiles)
    energies = AllChem.MMFFOptimizeMoleculeConfs(mol, maxIters=5000)
    best = min(range(len(conformers)), key=lambda k: (round(energies[k][1], 6), k))
    kept_conformer = Chem.Conformer(mol.GetConformer(conformers[best]))
    mol.RemoveAllConformers()
    mol.AddConformer(kept_conformer, assignId=True)
    Chem.Kekulize(mol, clearAromaticFlags=True)

    removed = {0} | {n.GetIdx() for n in mol.GetAtomWithIdx(0).GetNeighbors() if n.GetAtomicNum() == 1}
    kept = [a.GetIdx() for a in mol.GetAtoms() if a.GetIdx() not in removed and a.GetAtomicNum() > 1]
    kept += [a.GetIdx() for a in mol.GetAtoms() if a.GetIdx() not in removed and a.GetAtomicNum() == 1]
    attach = kept[0]
    positions = mol.GetConformer().GetPositions()
    origin = positions[attach]
    direction = positions[0] - origin
    rotation = rotation_onto(direction / numpy.linalg.norm(direction), numpy.array([-1.0, 0.0, 0.0]))
    index = {old: new for new, old in enumerate(kept)}
    atoms = [(mol.GetAtomWithIdx(i).GetSymbol(), rotation.dot(positions[i] - origin),
              mol.GetAtomWithIdx(i).GetFormalCharge()) for i in kept]
    bonds = []
    for bond in mol.GetBonds():
        a, b = bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()
        if a in index and b in index:
            bonds.append((min(index[a], index[b]), max(index[a], index[b]), int(bond.GetBondTypeAsDouble())))
    bonds.sort()
    return atoms, bonds


def rotation_onto(u, v):
    """The rotation matrix that turns the unit vector u onto the unit vector v."""
    import numpy
    axis = numpy.cross(u, v)
    s, c = numpy.linalg.norm(axis), float(numpy.dot(u, v))
    if s < 1e-12:
        if c > 0:
            return numpy.identity(3)
        other = numpy.array([0.0, 1.0, 0.0]) if abs(u[1]) < 0.9 else numpy.array([0.0, 0.0, 1.0])
        axis = numpy.cross(u, other)
        axis /= numpy.linalg.norm(axis)
        return 2.0 * numpy.outer(axis, axis) - numpy.identity(3)
    k = numpy.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]]) / s
    return numpy.identity(3) + s * k + (1 - c) * k.dot(k)


def substructure_document(atoms, bonds):
    """The stored model: an XML model document of one substructure model, with line feeds."""
    lines = ['<?xml version="1.0" encoding="UTF-8" ?>', "<VrxML", ' version="11.0"', "><model", ' id="1"',
             ' isSubstructure="yes"']
    next_id = 2
    atom_ids = []
    for symbol, position, charge in atoms:
        atom_ids.append(next_id)
        lines += ["><atom" if len(atom_ids) == 1 else "/><atom", ' id="%d"' % next_id, ' symbol="%s"' % symbol,
                  ' cartCoords="%s"' % " ".join(coordinate(c) for c in position)]
        if charge:
            lines.append(' charge="%d"' % charge)
        next_id += 1
    for a, b, order in bonds:
        type_code, stored = BOND_CODES[order]
        lines += ["/><bond", ' id="%d"' % next_id, ' bondAtom1="%d"' % atom_ids[a], ' bondAtom2="%d"' % atom_ids[b],
                  ' bondOrderType="%d"' % type_code, ' bondOrder="%d"' % stored]
        next_id += 1
    lines += ["/><attachmentPoint", ' id="%d"' % next_id, ' attAtom="%d"' % atom_ids[0], ' attBondOrder="1"',
              "/></model></VrxML>"]
    return "\n".join(lines) + "\n"


def substructures_table():
    rows = []
    for name, smiles, colour in SUBSTRUCTURES:
        atoms, bonds = substructure_atoms(smiles)
        check_substructure_structure(name, smiles, atoms, bonds)
        rows.append([name, substructure_document(atoms, bonds), colour])
    return Table("Substructures.xml", [("Name", "name"), ("Model", "text"), ("Color", "colour")], rows)


def check_substructure_structure(name, smiles, atoms, bonds):
    """The stored atoms and bonds, with a hydrogen on the attachment, are the molecule of the SMILES, and no
    bond is far from its usual length."""
    import numpy
    from rdkit import Chem

    mol = Chem.RWMol()
    for symbol, _, charge in atoms:
        atom = Chem.Atom(symbol)
        atom.SetFormalCharge(charge)
        atom.SetNoImplicit(True)
        mol.AddAtom(atom)
    kinds = {1: Chem.BondType.SINGLE, 2: Chem.BondType.DOUBLE, 3: Chem.BondType.TRIPLE}
    for a, b, order in bonds:
        mol.AddBond(a, b, kinds[order])
    cap = mol.AddAtom(Chem.Atom(1))
    mol.AddBond(0, cap, Chem.BondType.SINGLE)
    Chem.SanitizeMol(mol)
    expected = Chem.MolToSmiles(Chem.MolFromSmiles(smiles.replace("*", "[H]", 1)))
    if Chem.MolToSmiles(Chem.RemoveHs(mol)) != expected:
        raise RuntimeError("the stored model of %s is not %s" % (name, smiles))
    for a, b, _ in bonds:
        length = numpy.linalg.norm(atoms[a][1] - atoms[b][1])
        if not 0.9 < length < 2.0:
            raise RuntimeError("%s: a bond of %.2f A between atoms %d and %d" % (name, length, a, b))


def check_substructures(table):
    """Each stored model reads as XML, holds one substructure model whose bonds and attachment point name
    its atoms, and the names differ also without regard to case."""
    problems = []
    for name, model, _ in table.rows:
        root = ElementTree.fromstring(model.encode("utf-8"))
        models = root.findall("model")
        if root.tag != "VrxML" or len(models) != 1 or models[0].get("isSubstructure") != "yes":
            problems.append("Substructures.xml %s: not one substructure model" % name)
            continue
        ids = {atom.get("id") for atom in models[0].findall("atom")}
        refs = [b.get(k) for b in models[0].findall("bond") for k in ("bondAtom1", "bondAtom2")]
        refs += [p.get("attAtom") for p in models[0].findall("attachmentPoint")]
        if not ids or any(ref not in ids for ref in refs):
            problems.append("Substructures.xml %s: a bond or attachment names no atom" % name)
    return problems


def references_table():
    return Table("References.xml", [], [])


# ---------------------------------------------------------------------------------------------------------
# Writing and checking


def all_tables():
    return [elements_table(), mm2_atom_types_table(), building_atom_types_table(), bond_stretching_table(),
            angle_table("Angle Bending Parameters.xml", MM2_ANGLES), angle_table("3-Membered Ring Angles.xml", []),
            angle_table("4-Membered Ring Angles.xml", []), torsion_table("Torsional Parameters.xml", MM2_TORSIONS),
            torsion_table("4-Membered Ring Torsionals.xml", []), conjugated_atoms_table(), conjugated_bonds_table(),
            vdw_interactions_table(), mm2_atom_type_parameters_table(), out_of_plane_table(),
            electronegativity_table(), mm2_constants_table(), references_table()]


def rdkit_available():
    try:
        import rdkit  # noqa: F401
        return True
    except ImportError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare the files with what would be written")
    parser.add_argument("--out", default=DATA_DIR, help="the folder to write (default: data/)")
    args = parser.parse_args()

    tables = all_tables()
    if rdkit_available():
        tables.append(substructures_table())
    elif args.check:
        print("Substructures.xml not compared: its geometry needs Debian's python3-rdkit", file=sys.stderr)
    else:
        print("Substructures.xml needs Debian's python3-rdkit", file=sys.stderr)
        return 2
    problems = []
    for table in tables:
        problems += table.validate()
        if table.file_name == "Veranth Building Atom Types.xml":
            problems += check_building_types(table)
        if table.file_name == "Substructures.xml":
            problems += check_substructures(table)
        problems += check_document(table, table.render())
    problems += check_parameter_types(tables)
    if problems:
        for problem in problems:
            print(problem, file=sys.stderr)
        return 2

    return write_or_check(tables, args.out, args.check)


def write_or_check(tables, out, check):
    """Writes the tables into the folder, or with `check` compares the folder's files with them: 0, or 1 when
    a file differs."""
    if check:
        stale = []
        for table in tables:
            path = os.path.join(out, table.file_name)
            try:
                with open(path, "rb") as f:
                    if f.read() == table.render():
                        continue
            except OSError:
                pass
            stale.append(table.file_name)
        for name in stale:
            print("%s differs from what %s writes" % (os.path.join(out, name), os.path.basename(sys.argv[0])),
                  file=sys.stderr)
        if not stale:
            print("%d tables in %s are as this script writes them" % (len(tables), out))
        return 1 if stale else 0

    os.makedirs(out, exist_ok=True)
    for table in tables:
        with open(os.path.join(out, table.file_name), "wb") as f:
            f.write(table.render())
    print("wrote %d tables to %s" % (len(tables), out))
    return 0

if __name__ == "__main__":
    sys.exit(main())
