#!/usr/bin/python3
"""Writes the atom-type translation tables of the text-format filters in data/ from the values this script carries.

    tools/fileio/make_filter_tables.py            rewrite the tables in data/
    tools/fileio/make_filter_tables.py --check    compare data/ with what would be written (exit 1 on a difference)
    tools/fileio/make_filter_tables.py --out DIR  write into DIR instead

Each table is an atom-type table in the form of the force-field tables (tools/forcefield/make_tables.py writes
those, and this script takes its table form, checks and building atom types from there): one row per type of
the file format, named by the format's type text (a type name such as "C.ar", or a type number written as
decimal text), with the element, the charge, the program's type number (Text__), the ring size, the
rectification type, the geometry, the counts of double, triple and delocalised bonds, and the partner type
with its bond order. Reading a file, a filter looks its type texts up by name (element, charge and bond
counts); writing one, the control's rule-based typer picks for every atom the row that fits it best, so the
columns also say which atoms a row fits. Nothing is downloaded; data/SOURCES.md names the sources.
"""
import argparse
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "data"))


def load_force_field_tables():
    path = os.path.join(HERE, "..", "forcefield", "make_tables.py")
    spec = importlib.util.spec_from_file_location("make_tables", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


ff = load_force_field_tables()

COLUMNS = [("Name", "name"), ("Symbol", "name"), ("Text__", "int"), ("Charge", "real"), ("Max_Ring", "int"),
           ("Rectification_Type", "typeref"), ("Geometry", "geometry"), ("Double", "int"), ("Triple", "int"),
           ("Delocalized", "int"), ("Bound_to_Order", "order"), ("Bound_to_Type", "typeref")]


def row(name, symbol, number=0, charge=0, geometry="Tetrahedral", double=0, triple=0, deloc=0, order="", bound="",
        max_ring=0, rect=""):
    return [name, symbol, number, ff.charge_text(charge), max_ring, rect, geometry, double, triple, deloc, order,
            bound]


# ---------------------------------------------------------------------------------------------------------
# Tables keyed by the program's type numbers (the MM2 numbering of the building atom types)


def numbered_rows(renumber=None):
    """One row per MM2 type number of the building atom types, named by the number: of the building types
    that share a number, the one PREFERRED_OF_NUMBER names, else the first that needs no partner and no ring
    size (else the first), so that the row fits every atom of that number. Types whose charge is not the one the MM2 set gives the number (the
    halide ions, phosphonium, oxide that share the numbers of covalent halogens, phosphines, carboxylates)
    are taken only when the number has no other. Partner and rectification types are named by their numbers,
    and left out when the number has no row. `renumber` maps building type names to another numbering."""
    renumber = renumber or {}
    number_of = {entry[0]: renumber.get(entry[0], entry[1]) for entry in ff.BUILDING_TYPES}
    chosen = {}
    for entry in ff.BUILDING_TYPES:
        name, number = entry[0], number_of[entry[0]]
        if not number:
            continue
        if PREFERRED_OF_NUMBER.get(number) == name:
            chosen[number] = (entry, True, True)
            continue
        if number in chosen and chosen[number][0][0] == PREFERRED_OF_NUMBER.get(number):
            continue
        plain = not entry[10] and not entry[3]
        usual = entry[1] not in ff.MM2_TYPES or entry[2] == ff.MM2_TYPES[entry[1]][3]
        if (number not in chosen or (usual and not chosen[number][2])
                or (plain and not chosen[number][1] and usual == chosen[number][2])):
            chosen[number] = (entry, plain, usual)
    rows = []
    for number in sorted(chosen):
        name, _, charge, max_ring, rect, geometry, double, triple, deloc, order, bound = chosen[number][0]
        symbol = ff.MM2_TYPES[ff.BUILDING_TYPES_BY_NAME[name][1]][0]
        ref = lambda other: str(number_of[other]) if other and number_of.get(other) in chosen else ""
        bound_ref = ref(bound)
        rows.append(row(str(number), symbol, number, charge, geometry, double, triple, deloc,
                        order if bound_ref else "", bound_ref, max_ring, ref(rect)))
    return rows


ff.BUILDING_TYPES_BY_NAME = {entry[0]: entry for entry in ff.BUILDING_TYPES}

# The building type a number's row is taken from where several share the number and the set's own meaning
# of it decides: the set's type 9 is the amide nitrogen, which the guanidine nitrogen only shares.
PREFERRED_OF_NUMBER = {9: "N Amide"}

# The MM3 numbering differs from MM2's for the types carried here only for the cyclobutane carbon, which MM3
# numbers 56 (MM2 gives it type 1 with small-ring parameters).
MM3_RENUMBER = {"C Cyclobutane": 56}


# The Tinker programs' type-number pairs (program number, Tinker number) that the filter carries; the rows
# of the Tinker tables are the program numbers that have a Tinker number in the variant's pairs. Kept in the
# filter's source (fileio/filters/TinkerFilter.cpp); only the program numbers are needed here.
def tinker_program_numbers(variant):
    path = os.path.join(HERE, "..", "..", "fileio", "filters", "TinkerFilter.cpp")
    numbers = set()
    try:
        text = open(path).read()
    except OSError:
        return None
    marker = "kMM2Pairs" if variant == "MM2" else "kMM3Pairs"
    start = text.find(marker + "[]")
    if start < 0:
        return None
    body = text[text.find("{", start) + 1:text.find("};", start)]
    for pair in body.replace("\n", " ").split("},"):
        pair = pair.strip(" {},")
        if not pair:
            continue
        program, tinker = (int(v) for v in pair.split(","))
        if tinker != -1:
            numbers.add(program)
    return numbers


# Rows the MM2 writer matches besides the plainest row of each number: a second row of a number is named by
# the number and what it stands for (the writer writes a name's leading number; reading finds the row named
# by the number alone). A carboxylate's carbon, held with two delocalised bonds, is the set's carbonyl
# carbon 3 (not benzene's 50); the centre of a ketene, an allene or carbon dioxide, with two double bonds,
# its sp carbon 4 ("CSP ALKYNE, C=C=O"); a pyrrole's NH nitrogen in a delocalised ring 40 (not pyridine's
# 37), its hydrogen 28; a charged nitrogen in a delocalised ring the pyridinium 73, one with a double bond
# the iminium 74 (not the ammonium's 39); a carboxylic acid's hydrogen 24 (not the alcohol's 21); a
# phosphorus of four ligands, a phosphate's or a phosphonium's, the phosphorus (V) 60 (not the phosphine's
# 25).
MM2_MORE_ROWS = [
    row("3 carboxylate", "C", 3, geometry="Trigonal planar", deloc=2, order="Delocalized", bound="47"),
    row("4 cumulene", "C", 4, geometry="Linear", double=2),
    row("40 pyrrole", "N", 40, geometry="Trigonal planar", deloc=2, order="Single", bound="28 pyrrole"),
    row("28 pyrrole", "H", 28, geometry="1 Ligand", order="Single", bound="40 pyrrole"),
    row("73", "N", 73, charge=1, geometry="Trigonal planar", deloc=2),
    row("74", "N", 74, charge=1, geometry="Trigonal planar", double=1),
    row("6 carboxyl", "O", 6, geometry="Bent", order="Single", bound="3"),
    row("24 carboxyl", "H", 24, geometry="1 Ligand", order="Single", bound="6 carboxyl"),
    row("60", "P", 60, geometry="Tetrahedral", double=1),
    row("60 phosphonium", "P", 60, charge=1, geometry="Tetrahedral"),
]


def tinker_rows(variant):
    numbers = tinker_program_numbers(variant)
    if numbers is not None and variant == "MM2":
        # The MM2 variant writes every type number of the MM2 (1991) set as itself.
        numbers |= set(ff.MM2_TYPES)
    rows = numbered_rows(MM3_RENUMBER if variant != "MM2" else None)
    if numbers is None:
        return rows
    kept = [r for r in rows if int(r[0]) in numbers]
    if variant == "MM2":
        kept += MM2_MORE_ROWS
    names = {r[0] for r in kept}
    for r in kept:
        if r[5] not in names:
            r[5] = ""
        if r[11] not in names:
            r[10], r[11] = "", ""
    return kept


# ---------------------------------------------------------------------------------------------------------
# SYBYL atom types (Mol2 and the older MOL format)

# The SYBYL atom types of the Tripos Mol2 file format description ("Tripos Mol2 File Format", SYBYL atom
# types): element, charge, geometry, double/triple/delocalised bond counts and the partner the control's
# typer needs. "Du", "LP", "Any", "Hal", "Het" and "Hev" stand for no element and are left out (their type
# text gives a dummy atom on reading, from its letters). Ti.th, Ti.oh and Ru.oh are the titanium and
# ruthenium types of later SYBYL releases, which the Mol2 writer's typing gives.
SYBYL_TYPES = [
    row("C.3", "C", 1, geometry="Tetrahedral"),
    row("C.2", "C", 2, geometry="Trigonal planar", double=1),
    row("C.1", "C", 4, geometry="Linear", triple=1),
    row("C.ar", "C", 50, geometry="Trigonal planar", deloc=2),
    row("C.cat", "C", 30, charge=1, geometry="Trigonal planar", double=1),
    row("N.3", "N", 8, geometry="Trigonal pyramidal"),
    row("N.2", "N", 37, geometry="Bent", double=1),
    row("N.1", "N", 10, geometry="1 Ligand", triple=1),
    row("N.ar", "N", 37, geometry="Bent", deloc=2),
    row("N.am", "N", 9, geometry="Trigonal planar", order="Single", bound="C.2"),
    row("N.pl3", "N", 40, geometry="Trigonal planar", order="Single", bound="C.ar"),
    row("N.4", "N", 39, charge=1, geometry="Tetrahedral"),
    row("O.3", "O", 6, geometry="Bent"),
    row("O.2", "O", 7, geometry="1 Ligand", double=1),
    row("O.co2", "O", 47, charge=-1, geometry="1 Ligand"),
    row("O.spc", "O", 6, geometry="Bent", max_ring=0),
    row("O.t3p", "O", 6, geometry="Bent", max_ring=0),
    row("S.3", "S", 15, geometry="Bent"),
    row("S.2", "S", 15, geometry="1 Ligand", double=1),
    row("S.O", "S", 17, geometry="Trigonal pyramidal", double=1, order="Double", bound="O.2"),
    row("S.O2", "S", 18, geometry="Tetrahedral", double=2, order="Double", bound="O.2"),
    row("P.3", "P", 25, geometry="Tetrahedral"),
    row("H", "H", 5, geometry="1 Ligand"),
    row("H.spc", "H", 21, geometry="1 Ligand", order="Single", bound="O.spc"),
    row("H.t3p", "H", 21, geometry="1 Ligand", order="Single", bound="O.t3p"),
    row("F", "F", 11, geometry="1 Ligand"),
    row("Cl", "Cl", 12, geometry="1 Ligand"),
    row("Br", "Br", 13, geometry="1 Ligand"),
    row("I", "I", 14, geometry="1 Ligand"),
    row("Li", "Li", geometry="0 Ligand"),
    row("Na", "Na", geometry="0 Ligand"),
    row("Mg", "Mg", geometry="0 Ligand"),
    row("Al", "Al", geometry="Tetrahedral"),
    row("Si", "Si", 19, geometry="Tetrahedral"),
    row("K", "K", geometry="0 Ligand"),
    row("Ca", "Ca", geometry="0 Ligand"),
    row("Cr.th", "Cr", geometry="Tetrahedral"),
    row("Cr.oh", "Cr", geometry="Octahedral"),
    row("Mn", "Mn", geometry="Octahedral"),
    row("Fe", "Fe", geometry="Octahedral"),
    row("Co.oh", "Co", geometry="Octahedral"),
    row("Cu", "Cu", geometry="Square planar"),
    row("Zn", "Zn", geometry="Tetrahedral"),
    row("Se", "Se", 34, geometry="Bent"),
    row("Mo", "Mo", geometry="Octahedral"),
    row("Sn", "Sn", 32, geometry="Tetrahedral"),
    row("Ti.th", "Ti", geometry="Tetrahedral"),
    row("Ti.oh", "Ti", geometry="Octahedral"),
    row("Ru.oh", "Ru", geometry="Octahedral"),
]

# The older MOL format writes its type texts in four columns: the same names, those of five or more
# characters (N.pl3, O.co2, O.spc, O.t3p, H.spc, H.t3p, Cr.th, Cr.oh, Co.oh, Ti.th, Ti.oh, Ru.oh) left out.
SYBYL_MOL_TYPES = [r for r in SYBYL_TYPES if len(r[0]) <= 4]


# ---------------------------------------------------------------------------------------------------------
# Alchemy atom types

# The atom types of the Alchemy file format (Tripos Alchemy II/III structure files): upper-case names of at
# most four characters; the reader turns the file's type texts to upper case before it looks them up. The
# amide nitrogen has no type of its own there (it is NPL3 or N3).
ALCHEMY_TYPES = [
    row("C3", "C", 1, geometry="Tetrahedral"),
    row("C2", "C", 2, geometry="Trigonal planar", double=1),
    row("C1", "C", 4, geometry="Linear", triple=1),
    row("CAR", "C", 50, geometry="Trigonal planar", deloc=2),
    row("N3", "N", 8, geometry="Trigonal pyramidal"),
    row("N3+", "N", 39, charge=1, geometry="Tetrahedral"),
    row("N2", "N", 37, geometry="Bent", double=1),
    row("N1", "N", 10, geometry="1 Ligand", triple=1),
    row("NAR", "N", 37, geometry="Bent", deloc=2),
    row("NPL3", "N", 40, geometry="Trigonal planar", order="Single", bound="CAR"),
    row("O3", "O", 6, geometry="Bent"),
    row("O2", "O", 7, geometry="1 Ligand", double=1),
    row("S3", "S", 15, geometry="Bent"),
    row("S2", "S", 15, geometry="1 Ligand", double=1),
    row("SO", "S", 17, geometry="Trigonal pyramidal", double=1, order="Double", bound="O2"),
    row("SO2", "S", 18, geometry="Tetrahedral", double=2, order="Double", bound="O2"),
    row("P3", "P", 25, geometry="Tetrahedral"),
    row("H", "H", 5, geometry="1 Ligand"),
    row("F", "F", 11, geometry="1 Ligand"),
    row("CL", "Cl", 12, geometry="1 Ligand"),
    row("BR", "Br", 13, geometry="1 Ligand"),
    row("I", "I", 14, geometry="1 Ligand"),
    row("SI", "Si", 19, geometry="Tetrahedral"),
    row("B", "B", 26, geometry="Trigonal planar"),
    row("LI", "Li", geometry="0 Ligand"),
    row("NA", "Na", geometry="0 Ligand"),
    row("K", "K", geometry="0 Ligand"),
    row("MG", "Mg", geometry="0 Ligand"),
    row("CA", "Ca", geometry="0 Ligand"),
    row("AL", "Al", geometry="Tetrahedral"),
    row("FE", "Fe", geometry="Octahedral"),
    row("CU", "Cu", geometry="Square planar"),
    row("ZN", "Zn", geometry="Tetrahedral"),
    row("SE", "Se", 34, geometry="Bent"),
]


# ---------------------------------------------------------------------------------------------------------
# MacroModel atom types

# MacroModel atom-type numbers of the MacroModel structure file (the atom types table of the MacroModel
# reference manual) for the common organic types.
MACROMODEL_TYPES = [
    row("1", "C", 4, geometry="Linear", triple=1),
    row("2", "C", 2, geometry="Trigonal planar", double=1),
    row("3", "C", 1, geometry="Tetrahedral"),
    row("15", "O", 7, geometry="1 Ligand", double=1),
    row("16", "O", 6, geometry="Bent"),
    row("18", "O", 47, charge=-1, geometry="1 Ligand"),
    row("24", "N", 10, geometry="1 Ligand", triple=1),
    row("25", "N", 37, geometry="Trigonal planar", double=1),
    row("26", "N", 8, geometry="Trigonal pyramidal"),
    row("32", "N", 39, charge=1, geometry="Tetrahedral"),
    row("41", "H", 5, geometry="1 Ligand", order="Single", bound="3"),
    row("42", "H", 21, geometry="1 Ligand", order="Single", bound="16"),
    row("43", "H", 23, geometry="1 Ligand", order="Single", bound="26"),
    row("44", "H", 48, geometry="1 Ligand", order="Single", bound="32"),
    row("48", "H", 5, geometry="1 Ligand"),
    row("49", "S", 15, geometry="Bent"),
    row("53", "P", 25, geometry="Tetrahedral"),
    row("56", "F", 11, geometry="1 Ligand"),
    row("57", "Cl", 12, geometry="1 Ligand"),
    row("58", "Br", 13, geometry="1 Ligand"),
    row("59", "I", 14, geometry="1 Ligand"),
    row("60", "Si", 19, geometry="Tetrahedral"),
]

# The format's other numbers that structure files carry: the united-atom carbons (4-6 sp3 CH, CH2, CH3; 7, 8 sp2
# CH, CH2; 9 sp CH), the carbanion (10), carbocation (11) and radical (12) carbons, the carbon, oxygen and
# sulfur of any kind (14, 23, 52), the charged oxygen (20: carboxylate, nitro and alkoxide oxygens), the sp2
# nitrogen with one hydrogen (29), the charged nitrogens (35 of a guanidinium or amidinium group, 36 sp2), the
# hydride (45), boron sp2 and sp3 (54, 55) and the lone pair (63). Open Babel's MacroModel writer uses each of
# them. A file's atom of these types reads as its element (the bonds and formal charges come from the file's
# connections); the columns after the element say which atoms the writing's typer may give them. The charged
# oxygen and nitrogens (20, 35, 36) carry the columns of 18 and 32, which stand first and so keep every
# charged oxygen and nitrogen written as before.
MACROMODEL_MORE_TYPES = [
    row("4", "C", 1, geometry="Tetrahedral"),
    row("5", "C", 1, geometry="Tetrahedral"),
    row("6", "C", 1, geometry="Tetrahedral"),
    row("7", "C", 2, geometry="Trigonal planar", double=1),
    row("8", "C", 2, geometry="Trigonal planar", double=1),
    row("9", "C", 4, geometry="Linear", triple=1),
    row("10", "C", 1, charge=-1, geometry="Tetrahedral"),
    row("11", "C", 30, charge=1, geometry="Trigonal planar"),
    row("12", "C", 29, geometry="Trigonal planar"),
    row("14", "C", 1, geometry="Tetrahedral"),
    row("20", "O", 47, charge=-1, geometry="1 Ligand"),
    row("23", "O", 6, geometry="Bent"),
    row("29", "N", 9, geometry="Trigonal planar"),
    row("35", "N", 39, charge=1, geometry="Tetrahedral"),
    row("36", "N", 39, charge=1, geometry="Tetrahedral"),
    row("45", "H", 5, geometry="1 Ligand"),
    row("52", "S", 15, geometry="Bent"),
    row("54", "B", 26, geometry="Trigonal planar"),
    row("55", "B", 27, charge=-1, geometry="Tetrahedral"),
    row("63", "Lp", 20, geometry="1 Ligand"),
]


# ---------------------------------------------------------------------------------------------------------
# MSI ChemNote atom types

# The ChemNote (MSI molfile) writer types atoms by the CHARMm atom types of the all-atom CHARMM22 parameter
# set (A. D. MacKerell Jr. et al., "All-atom empirical potential for molecular modeling and dynamics studies of
# proteins", J. Phys. Chem. B 1998, 102, 3586-3616, the table of atom types; the phosphorus type P of
# N. Foloppe, A. D. MacKerell Jr., J. Comput. Chem. 2000, 21, 86-104). The set tells sp3 carbons apart by their
# hydrogens, which the typer does not count: CT2 stands for them all.
CHEMNOTE_TYPES = [
    row("CT2", "C", 1, geometry="Tetrahedral"),
    row("C", "C", 2, geometry="Trigonal planar", double=1),
    row("CA", "C", 50, geometry="Trigonal planar", deloc=2),
    row("NH1", "N", 9, geometry="Trigonal planar", order="Single", bound="C"),
    row("NH3", "N", 39, charge=1, geometry="Tetrahedral"),
    row("NR2", "N", 37, geometry="Bent", deloc=2),
    row("O", "O", 7, geometry="1 Ligand", double=1),
    row("OH1", "O", 6, geometry="Bent"),
    row("OC", "O", 47, charge=-1, geometry="1 Ligand"),
    row("S", "S", 15, geometry="Bent"),
    row("P", "P", 25, geometry="Tetrahedral"),
    row("H", "H", 28, geometry="1 Ligand", order="Single", bound="NH1"),
    row("HA", "H", 5, geometry="1 Ligand"),
]


# ---------------------------------------------------------------------------------------------------------
# Writing and checking


def all_tables():
    tables = [
        ff.Table("Alchemy.xml", COLUMNS, ALCHEMY_TYPES),
        ff.Table("Cartesian Coordinates 1.xml", COLUMNS, numbered_rows()),
        ff.Table("Cartesian Coordinates 2.xml", COLUMNS, numbered_rows(MM3_RENUMBER)),
        ff.Table("Internal Coordinates.xml", COLUMNS, numbered_rows()),
        ff.Table("MacroModel.xml", COLUMNS, MACROMODEL_TYPES + MACROMODEL_MORE_TYPES),
        ff.Table("MSI ChemNote.xml", COLUMNS, CHEMNOTE_TYPES),
        ff.Table("SYBYL Mol.xml", COLUMNS, SYBYL_MOL_TYPES),
        ff.Table("SYBYL Mol2.xml", COLUMNS, SYBYL_TYPES),
        ff.Table("Tinker MM2.xml", COLUMNS, tinker_rows("MM2")),
        ff.Table("Tinker MM3.xml", COLUMNS, tinker_rows("MM3")),
        ff.Table("Tinker MM3Pro.xml", COLUMNS, tinker_rows("MM3")),
    ]
    return tables


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare the files with what would be written")
    parser.add_argument("--out", default=DATA_DIR, help="the folder to write (default: data/)")
    args = parser.parse_args()

    tables = all_tables()
    problems = []
    for table in tables:
        problems += table.validate()
        problems += ff.check_document(table, table.render())
        symbols = set(ff.SYMBOLS) | {"D", "Lp"}
        problems += ["%s row %s: %r is no element" % (table.file_name, r[0], r[1]) for r in table.rows
                     if r[1] not in symbols]
    if problems:
        for problem in problems:
            print(problem, file=sys.stderr)
        return 2
    return ff.write_or_check(tables, args.out, args.check)

if __name__ == "__main__":
    sys.exit(main())
