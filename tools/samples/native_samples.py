#!/usr/bin/python3
"""Writes the control's native model files of caffeine byte by byte from the stored layouts, not through the
control's own writer: the sample samples/caffeine.vrt (version 20579, little-endian), a big-endian copy and
one file per older compound version (20563 to 20578) and per older table version (22346 to 22370) under
tests/data/native/. The geometry is tests/data/caffeine_rdkit.tsv (written by caffeine_geometry.py).
Table versions from 22367 on carry typed tables; their atom table gives the elements and charges.

Run from the top of the tree: /usr/bin/python3 tools/samples/native_samples.py
"""
import os
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LITTLE = b"DNIW"
MAC = b"MAC "


def read_geometry(path):
    atoms, bonds, section = [], [], None
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            words = line.split()
            if words[0] in ("atoms", "bonds"):
                section = words[0]
                continue
            if section == "atoms":
                atoms.append((words[1], int(words[2]), float(words[3]), float(words[4]), float(words[5])))
            else:
                bonds.append((int(words[0]) - 1, int(words[1]) - 1, int(words[2])))
    return atoms, bonds


def fixed(x, divisor=65536.0):
    """16.16 fixed point, truncated toward zero."""
    return int(x * divisor)


class Order:
    """Packs integers in one byte order ('<' or '>')."""

    def __init__(self, big):
        self.e = ">" if big else "<"

    def h(self, v):
        return struct.pack(self.e + "h", v)

    def i(self, v):
        return struct.pack(self.e + "i", v)

    def I(self, v):
        return struct.pack(self.e + "I", v)


def tag(text):
    return struct.unpack(">I", text.encode("latin-1"))[0]


def colour16(o, r, g, b):
    return o.h(r * 256 - 65536 if r >= 128 else r * 256) + o.h(g * 256 - 65536 if g >= 128 else g * 256) + \
        o.h(b * 256 - 65536 if b >= 128 else b * 256)


# --- chunks of the current compound (model records) ---

BOND_TYPE = {1: 0, 2: 13, 3: 14}


def chunk_symb(atoms):
    out = b""
    for s, *_ in atoms:
        name = s.encode()[:3]
        out += bytes([len(name)]) + name + b"\0" * (3 - len(name))
    return out


def chunk_cart(o, atoms):
    return b"".join(o.i(fixed(x)) + o.i(fixed(y)) + o.i(fixed(z)) for _, _, x, y, z in atoms)


def chunk_Cart(atoms):
    return b"".join(struct.pack("<ddd", x, y, z) for _, _, x, y, z in atoms)


def chunk_bond(o, bonds):
    return b"".join(o.h(a) + o.h(b) + struct.pack("bb", order, BOND_TYPE[order]) for a, b, order in bonds)


def chunk_serials(o, atoms):
    return b"".join(o.h(i + 1) for i in range(len(atoms)))


def chunk_pTYP(o):
    # version, display tag (ball and stick), rendering tag, colour by type and by depth, background and fade
    # colours, atom scale, width multiple, depth ratio, scale factor, vary by depth, 0, flag, four zeros.
    return (o.h(0) + o.I(tag("Bl&S")) + o.I(tag("Soli")) + bytes([1, 0]) + colour16(o, 0, 128, 255) +
            colour16(o, 0, 0, 0) + o.h(25) + o.h(30) + o.h(1) + o.h(40) + bytes([0, 0, 0]) + o.h(0) * 4)


def chunk_pTY2(o):
    out = o.I(tag("Bl&S")) + o.I(tag("None")) + bytes([0, 0, 0, 0])
    for r, g, b in [(192, 87, 255), (128, 87, 255), (36, 0, 192), (0, 0, 0), (220, 220, 220), (0, 192, 192),
                    (255, 255, 0)]:
        out += bytes([r, g, b, 0])
    return out + bytes([0, 0]) + struct.pack("<d", 0.7853981633974483) + b"\0"


def chunk_header(version, big):
    return struct.pack(">h", version) + (MAC if big else LITTLE)


def font_name(o, name):
    return o.i(len(name)) + name.encode()


def current_chunks(atoms, bonds, big):
    o = Order(big)
    chunks = {
        "symb": chunk_symb(atoms),
        "cart": chunk_cart(o, atoms),
        "Cart": chunk_Cart(atoms),
        "bond": chunk_bond(o, bonds),
        "pSr#": chunk_serials(o, atoms),
        "pTYP": chunk_pTYP(o),
    }
    if not big:
        chunks.update({
            "pTY2": chunk_pTY2(o),
            "pZRn": o.i(fixed(2.0)),
            "pVDD": o.h(50),
            "pSSV": chunk_header(1, big) + b"\0" + o.h(50),
            "LblP": chunk_header(0, big) + font_name(o, "Times New Roman") + o.h(12) + b"\0\0",
            "pRec": b"\1", "pCor": b"\1", "pApS": b"\1", "pCnt": b"\1", "pBPx": o.h(10),
            # saved views: the chunk header, two words, then the view data (version, length, no entries)
            "VwDt": chunk_header(0, big) + o.h(1) + o.h(1) + o.h(0) + o.i(2) + o.h(0),
        })
    return chunks


def serialize(version, tag_bytes, atoms_n, bonds_n, chunks, big):
    o = Order(big)
    out = struct.pack(">h", version) + tag_bytes + o.h(atoms_n) + o.h(bonds_n) + o.i(len(chunks)) + o.h(0)
    for name in sorted(chunks, key=tag):
        data = chunks[name]
        out += o.I(tag(name)) + o.i(len(data)) + data + (b" " if len(data) % 2 else b"")
    return out


# --- older compounds (20563 to 20578): a big-endian header of counts and lengths, then the old tables ---

def legacy_compound(version, atoms, bonds):
    o = Order(True)
    v = version
    formula = b"C8H10N4O2"
    name = b"caffeine"
    out = struct.pack(">h", v)
    if v <= 20565:
        out += name.ljust(32, b"\0")
    if v <= 20568:
        out += o.i(0) + o.h(0)  # total charge, attachment entries
    out += o.h(len(atoms)) + o.h(len(bonds))
    if v <= 20568:
        out += o.h(0)  # attachment geometry records
        if v <= 20565:
            out += o.h(0)
    if 20566 <= v <= 20568:
        out += o.h(0)  # charge records
    area = b""
    if v >= 20568:
        chunks = {"pSr#": chunk_serials(o, atoms)}
        if v >= 20569:
            chunks.update({"bond": chunk_bond(o, bonds), "symb": chunk_symb(atoms), "cart": chunk_cart(o, atoms)})
        for key in sorted(chunks, key=tag):
            data = chunks[key]
            area += o.I(tag(key)) + o.i(len(data)) + data + (b"\0" if len(data) % 2 else b"")
        out += o.i(len(area))
    else:
        out += o.i(0)  # no embedded drawing
    if v <= 20568:
        out += o.h(0) + o.h(len(formula)) + o.h(0)  # identifier, formula, comment lengths
    if v >= 20566:
        out += bytes([len(name)]) + name + (b"\0" if len(name) % 2 == 0 else b"")
    if v <= 20568:
        out += chunk_bond(o, bonds)
        out += chunk_symb(atoms)
        if v <= 20565:
            out += o.i(0) * len(atoms)  # one charge per atom
        out += formula + (b"\0" if len(formula) % 2 else b"")
        out += chunk_cart(o, atoms)
    return out + area


# --- typed tables (table versions 20579 to 20586): column layouts, records of cells, trailer ---

def text32(o, data):
    return o.i(len(data)) + data


def typed_table(o, tv, columns, rows, record_name=b""):
    """A table of table version tv. columns: (field id, type code, definition name, label); rows: one stored
    cell value per column (its length and bytes as the column's type stores them)."""
    assert tv >= 20579  # the column layouts come before the records
    out = o.I(tag("null")) + o.h(len(columns))
    for k, (field, kind, name, label) in enumerate(columns):
        out += o.I(tag(field)) + o.I(tag(kind)) + text32(o, name)
        out += o.i(0)  # default value
        out += o.h(0) + o.h(60 * k) + o.h(20) + o.h(60 * k + 60)  # frame
        out += b"\0" * (3 if tv >= 20585 else 2)
        if tv >= 20586:
            out += o.i(0)
        out += o.I(tag("LABA")) + text32(o, label) + text32(o, b"") + o.h(0)  # no dependents
    out += text32(o, record_name or b"Record") + text32(o, b"N/A")
    out += o.i(len(rows))
    if tv >= 20583:
        out += o.i(len(rows) + 1)  # next serial
    out += o.i(0) * (len(rows) + 1)  # offset table
    for i, cells in enumerate(rows):
        out += o.h(len(cells))
        for (field, _, _, _), value in zip(columns, cells):
            if tv <= 20580:
                out += o.I(tag(field))
            out += value
            if tv >= 20582:
                out += o.h(0)
            elif tv == 20581:
                out += b"\0\0"
            else:
                out += b"\0\0" + o.h(0)
        out += o.h(i) + o.h(i + 1) + o.h(9)
        if tv >= 20583:
            out += o.i(i + 1)
    out += o.i(0) + o.h(0) * 4 + o.h(99) + o.h(77)  # empty print record, frame, two values
    if tv >= 20581:
        out += o.i(0)  # no trailing cells
    return out


def symbol_value(o, symbol):
    """A symbol column's value: a length byte and the letters."""
    return text32(o, bytes([len(symbol)]) + symbol.encode())


def number_value(o, x):
    """A number column's value: the double in the stream's byte order, no text."""
    return text32(o, struct.pack(o.e + "d", x))


# Table version of each table file version, and the byte-order tag of the tagged ones.
TABLE_VERSIONS = {22367: 20579, 22368: 20581, 22369: 20583, 22370: 20585}
TABLE_FILE_TAGS = {22369: MAC, 22370: LITTLE}


def atom_table(o, tv, elements):
    columns = [("pEle", "tSym", b"Element Symbol", b"Symbol"), ("pQ  ", "tTX#", b"Charge", b"\xb1")]
    return typed_table(o, tv, columns, [[symbol_value(o, e), number_value(o, 0.0)] for e in elements], b"Atom")


# --- older table form (22346 to 22370): settings, typed tables, atom records, per-view records, bonds,
# trailer ---

def table_file(version, atoms, bonds):
    v = version
    file_tag = TABLE_FILE_TAGS.get(v)
    o = Order(file_tag != LITTLE)
    rect = o.h(0) * 4
    out = struct.pack(">h", v) + (file_tag or b"")
    # settings record
    out += o.h(25) + o.h(0) + o.h(1) + b"\0" + bytes([1]) + b"\0\0" + o.h(0) + o.h(12)
    out += o.h(0) * 3 + (o.h(0) if v >= 22359 else b"")
    out += b"\0\0"  # show symbol, show serial number
    if v < 22359:
        out += b"\0\0"
    out += (b"\0\0\0" if v < 22357 else b"\0")
    out += b"\0" + (b"\0" * 4 if v < 22359 else b"")
    out += rect * 4 + o.h(100) + o.h(100) + o.h(400) + o.h(600)  # four rectangles, "Current Model Window"
    if v < 22357:
        out += b"\0\0"
    out += o.i(0) + o.i(0)
    out += b"\0\0" + o.h(1) + o.h(50) + b"\1\0" + b"\0\0" + o.h(0) + o.h(0) + o.h(0) + o.i(0) + o.i(0)
    out += o.h(25) + colour16(o, 0, 128, 255) + colour16(o, 0, 0, 0) + b"\0\0"
    if v <= 22347:
        out += b"\0\0" + o.h(1)
    if v <= 22355:
        out += b"\0\0"
    out += colour16(o, 0, 0, 0) * 3
    if v <= 22355:
        out += b"\0" * 6
    if v <= 22356:
        out += b"\0\0"
    if v <= 22355:
        out += b"\0" * 4
    out += o.i(0) + b"\0"  # dropped value, no font name
    if v >= 22348:
        out += o.h(1)  # frame state
    # the typed tables: one dropped, then the atom table with one row per element (sorted), which the atom
    # records name
    elements = sorted(set(symbol for symbol, *_ in atoms))
    tv = TABLE_VERSIONS.get(v)
    if tv:
        out += o.h(tv) + typed_table(o, tv, [], []) + atom_table(o, tv, elements)
    # atoms
    neighbours = [[] for _ in atoms]
    for a, b, _ in bonds:
        neighbours[a].append(b)
        neighbours[b].append(a)
    out += o.i(len(atoms))
    for i, _ in enumerate(atoms):
        out += b"\0\1\0\0" + bytes([len(neighbours[i])])
        if v >= 22351:
            out += o.h(0) * len(neighbours[i])
        row = elements.index(atoms[i][0]) if tv else i
        out += rect + o.h(0) + o.h(i + 1) + o.h(row)
        out += o.h(-2) * 3 + o.i(0) * 3 + o.h(0)
        if v >= 22349:
            out += b"\0\0"
        if v >= 22361:
            out += o.h(0)
        if v >= 22363:
            out += b"\0"
    for i, (_, _, x, y, z) in enumerate(atoms):  # one view
        out += o.h(0) * 2 + o.i(fixed(x, 65535.0)) + o.i(fixed(y, 65535.0)) + o.i(fixed(z, 65535.0))
        out += rect + o.i(0)
        if v < 22351:
            out += o.h(0) + o.h(0) * len(neighbours[i])
    out += o.i(len(bonds))
    for a, b, order in bonds:
        out += o.h(a) + o.h(b) + bytes([BOND_TYPE[order], order, 0, 1, 0, 0])
    for _ in bonds:
        out += rect * 2 + o.h(0) * 8 + o.i(0) * 4 + (o.h(0) if v < 22351 else b"") + o.i(0) + o.h(0) * 2 + b"\0"
    if v < 22366:
        out += o.h(40)
    out += o.h(0) * 2 + rect
    if v < 22366:
        out += o.i(fixed(2.0, 65535.0))
    if v >= 22354:
        out += b"\1\0" + o.i(0) * 6 + o.i(0) * 2 + o.i(0) * 6
    if tv:
        out += typed_table(o, tv, [], [])
    out += b"\0" * 120 if v < 22368 else o.i(0)  # print record
    if 22354 <= v <= 22359:
        out += o.h(0)
    out += o.h(0) * 2 + o.h(0) * 5 + b"\0"
    return out


def write(path, data):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    atoms, bonds = read_geometry(os.path.join(ROOT, "tests", "data", "caffeine_rdkit.tsv"))
    little = current_chunks(atoms, bonds, False)
    write("samples/caffeine.vrt", serialize(20579, LITTLE, len(atoms), len(bonds), little, False))
    big = current_chunks(atoms, bonds, True)
    write("tests/data/native/caffeine_be.vrt", serialize(20579, MAC, len(atoms), len(bonds), big, True))
    for version in range(20563, 20579):
        write("tests/data/native/caffeine_%d.vrt" % version, legacy_compound(version, atoms, bonds))
    for version in range(22346, 22371):
        write("tests/data/native/caffeine_%d.vrt" % version, table_file(version, atoms, bonds))


if __name__ == "__main__":
    sys.exit(main())
