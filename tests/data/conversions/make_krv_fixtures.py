#!/usr/bin/env python3
"""Writes the hand-built legacy drawings (.krv) of the conversion tests into krv/ beside this script, and
the readable ones as seeds of the legacy_drawing fuzz target.

Each drawing is laid out field by field as the reader expects it; run again after changing a layout."""
import os
import struct

DATA = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HERE = os.path.join(DATA, "conversions", "krv")
SEEDS = os.path.join(DATA, "fuzz", "legacy_drawing")


class W:
    def __init__(self, little=False):
        self.b = bytearray()
        self.little = little

    def raw(self, data):
        self.b += data if isinstance(data, (bytes, bytearray)) else data.encode("latin-1")
        return self

    def u8(self, *vals):
        for v in vals:
            self.b.append(v & 0xFF)
        return self

    def i16(self, *vals):
        for v in vals:
            self.b += struct.pack("<H" if self.little else ">H", v & 0xFFFF)
        return self

    def pstr(self, text, pad_odd=False, pad_even=False):
        self.u8(len(text)).raw(text)
        if (pad_odd and len(text) % 2) or (pad_even and len(text) % 2 == 0):
            self.u8(0)
        return self


PRINT_RECORD = bytes(range(120))


def v_recent():
    """Version 'a': groups, attributes, colour runs, z-order list, a picture with an embedded drawing."""
    w = W().raw("Va")
    w.i16(0)                                   # pane height 0: one pane
    w.i16(1)                                   # group count
    w.i16(3).i16(100, 200, 100, 500, 100, 800)  # nodes (y, x)
    w.u8(1, 1, 1)                              # kinds
    w.i16(1, 1, 0)                             # groups: 0 and 1 in group 1, node 2 outside
    w.i16(1).i16(0).i16(0).u8(0xFF, 2, 3, 4, 0, 3, 5, 3, 2, 4, 1)  # node 0: charge -1 ... free sites 2, abnormal
    w.pstr("OH").pstr("").pstr("")             # labels
    w.i16(2).i16(0, 1).u8(1, 1).i16(1, 2).u8(2, 8)  # bonds: single, double style 8
    w.i16(1).i16(1).u8(2, 1)                   # bond attribute: bond 1 topology 2, rxn 1
    w.i16(0)                                   # crossings
    w.i16(2).u8(24).i16(0, 0, 400, 400, 0).u8(200).i16(10, 10, 10, 10, 0)  # graphics: kind 24, kind 200
    w.i16(1).i16(2).i16(0).u8(1).i16(0, 0, 20, 30)  # one curve of two points
    # a free text "Hi": group, rotation, wrap, line height, origin, justification, box, line starts, runs
    w.i16(2).i16(0).i16(30).i16(0).i16(1).i16(50, 60).u8(0xFF).i16(0, 0, 100, 200).i16(0)
    w.i16(1).i16(0, 3).u8(1, 0).i16(240, 4).raw("Hi")
    w.i16(0)                                   # end of texts
    w.i16(5, -1)                               # node colours
    w.i16(0, -1)                               # bond colours (below 3 becomes 3)
    w.i16(6, 1, 7, -1)                         # graphic colours
    w.i16(3, -1)                               # curve colours
    w.i16(3).u8(0, 0).i16(0).u8(1, 0).i16(1).u8(6, 0).i16(0)  # z-orders: node 0, bond 1, the picture
    w.i16(1).i16(3).pstr("Helvetica")          # font table
    w.raw(PRINT_RECORD)
    w.i16(10, 20, 30, 40)                      # print margins
    pict = bytearray(40) + struct.pack(">HHH", 0x00A1, 100, 10) + b"KRVD" + struct.pack(">H", 0x8000)
    pict += b"VaEM" + struct.pack(">H", 0x00FF)
    w.i16(0, len(pict)).i16(0).i16(0, 0, 50, 50).raw(b"\0\0\0\0").raw(pict)
    w.i16(0xFFFF, 0xFFFF)                      # end of pictures
    w.i16(1).i16(0xFFFF, 0, 0)                 # colour table: red
    w.i16(600, 80).i16(3).u8(0).i16(200).i16(120).i16(3).u8(0).i16(240)
    w.i16(20).i16(18, 40).u8(1).u8(0).i16(54)
    w.i16(-100, 200, 40000, 300).i16(0).i16(20)  # window: y, x, height above 32767, width; magnification
    return w.b


def picture(*comments):
    """Picture data: the 40-byte head, three short opcodes, then long comments (kind, payload), then the end."""
    data = bytearray(40) + struct.pack(">H", 0x0001) + bytes(10) + struct.pack(">H", 0x0030) + bytes(8)
    data += struct.pack(">H", 0x0007) + bytes(4)
    for kind, payload in comments:
        data += struct.pack(">HHH", 0x00A1, kind, len(payload)) + payload
    return data + struct.pack(">H", 0x00FF)


def v_grid():
    """Version 'a' with a template grid of two panes: colour runs that end inside their lists, and pictures
    whose embedded drawing comes in two comment parts beside a skipped comment kind, or is dropped when a
    comment kind is unknown."""
    w = W().raw("Va")
    w.i16(100).i16(1, 2, 300, 400)             # pane height, rows 1, columns 2, grid extent
    # pane 0: three nodes and two bonds
    w.i16(0)                                   # group count
    w.i16(3).i16(0, 0, 0, 300, 0, 600).u8(1, 1, 1).i16(0, 0, 0)
    w.i16(0)                                   # no attribute records
    w.pstr("").pstr("").pstr("")
    w.i16(2).i16(0, 1).u8(1, 1).i16(1, 2).u8(1, 1)
    w.i16(0)                                   # no bond attributes
    w.i16(0).i16(0).i16(0).i16(0)              # crossings, graphics, curves, texts
    w.i16(5, 1, 6, 2, 7, -1)                   # node colours: a run to 1, one to 2, the rest
    w.i16(4, 5, 9, -1)                         # bond colours: a run past the list's end, then nothing left
    w.i16(0)                                   # z-order list
    # pane 1: one labelled node
    w.i16(0)
    w.i16(1).i16(50, 50).u8(1).i16(0).i16(0).pstr("N")
    w.i16(0).i16(0).i16(0).i16(0).i16(0).i16(0)  # bonds, bond attributes, crossings, graphics, curves, texts
    w.i16(8, -1)                               # node colours
    w.i16(1).u8(6, 0).i16(0)                   # z-order: the picture first
    w.i16(0)                                   # empty font table
    w.raw(PRINT_RECORD)
    w.i16(10, 20, 30, 40)                      # print margins
    skipped = (498, b"skip")
    unknown = picture((100, b"KRVD" + struct.pack(">H", 0x8000) + b"lost"), (7, b"??"))
    parts = picture((100, b"KRVD" + struct.pack(">H", 0x8000) + b"Part1-"), skipped,
                    (100, b"DVRK" + struct.pack(">H", 0x8001) + b"Part2"))
    w.i16(0, len(unknown)).i16(0).i16(0, 0, 50, 50).raw(b"\0\0\0\0").raw(unknown).i16(0xFFFF, 0xFFFF)
    w.i16(0, len(parts)).i16(0).i16(0, 0, 50, 50).raw(b"\0\0\0\0").raw(parts).i16(0xFFFF, 0xFFFF)
    w.i16(0)                                   # colour table
    w.i16(600, 80).i16(3).u8(0).i16(200).i16(120).i16(3).u8(0).i16(240)
    w.i16(20).i16(18, 40).u8(1).u8(0).i16(54)
    w.i16(0, 0, 300, 300).i16(0).i16(20)
    return w.b


def v_old():
    """Version 'D': old free texts with in-line codes, label layouts that are rewritten."""
    w = W().raw("VD")
    labels = ["OH", "CH3", "N\x03", "", "C\x01\x05"]
    kinds = [13, 14, 7, 1, 8]
    w.i16(len(labels))
    for k in range(len(labels)):
        w.i16(100 * k, 100)
    w.u8(*kinds)
    for text in labels:
        w.pstr(text)
    w.i16(1).i16(1, 4).u8(1, 1)                # bond: CH3 to the kind-8 label
    w.i16(0)                                   # circles
    w.i16(0)                                   # crossings
    w.i16(1).u8(61).i16(0, 0, 200, 100)        # graphic kind 61: corners exchanged
    w.i16(5).i16(0, 0, 100, 300).i16(3).u8(0, 0, 12).raw("A\x04B\x04C")  # old free text, size 12 pt
    w.i16(0xFFFC).i16(10, 20, 30, 40).i16(3).u8(0, 1, 10)  # old text of node 3, whose label is empty
    w.i16(4).i16(0, 0, 100, 300).i16(3).u8(0, 0, 12).raw("a\x03bc")  # code 3: "b" alone in Symbol
    w.i16(0)
    w.raw(PRINT_RECORD)
    w.i16(0xFFFF)                              # no pictures
    w.i16(700, 0).i16(3).u8(0).i16(10).i16(3).u8(0).i16(12).i16(25)
    return w.b


def v_groups():
    """Version 'K': a group joined only inside, a type-0 bond to nodes that do not exist, a labelled node that
    is not drawn."""
    w = W().raw("VK")
    w.i16(3).i16(0, 0, 0, 300, 0, 600)         # nodes
    w.u8(1, 1, 0)                              # kinds: node 2 is not drawn
    w.i16(5, 5, 0)                             # groups
    w.pstr("").pstr("").pstr("X")
    w.i16(2).i16(0, 1).u8(1, 1).i16(7, -3).u8(0, 0)  # a bond inside group 5; a type-0 bond, unchecked
    w.i16(0)                                   # crossings
    w.i16(1).u8(42).i16(0, 0, 100, 100).i16(5)  # a rectangle in group 5
    w.i16(0)                                   # no texts
    w.i16(0)                                   # empty font table
    w.raw(PRINT_RECORD)
    w.i16(0xFFFF)                              # no pictures
    w.i16(600, 80).i16(3).u8(0).i16(10).i16(120).i16(3).u8(0).i16(12).i16(20)
    w.i16(12, 40).u8(0)                        # bond spacing, margin width, fractional widths
    w.i16(0, 0, 100, 100)                      # window
    return w.b


def s_family(tag, little, version):
    """An S-family drawing of version >= '5' in the given byte order and tag bytes."""
    w = W(little).raw(tag)
    v = version
    w.i16(0, 0, 1000, 2000)                    # bounding box
    points = v < "I"                           # sizes in points below 'I', else twentieths
    w.i16(3, 10 if points else 200, 3, 12 if points else 240, 120, 18)  # fonts, sizes, chain angle, spacing
    w.i16(40, 600, 80, 20, 0).u8(1, 0, 0, 0)
    if v >= "C":
        w.i16(54)
    if v >= "H":
        w.i16(0xFFFF, 0, 0, 0, 0xFFFF, 0)
    if v >= "8":                               # picture of 3 bytes: two halves in the file's order
        w.i16(*((3, 0) if little else (0, 3)))
    else:
        w.i16(3)
    w.i16(0, 0, 10, 10)
    if v >= "4":
        w.i16(0)
    if v >= "C":
        w.i16(0)
    w.raw(b"PIC").u8(0)
    w.i16(0xFFFF)                              # end of pictures
    for kind in (3, 300):                      # graphics
        w.i16(kind, 0).i16(0, 0, 100, 100)
        if v >= "4":
            w.i16(0)
        if v >= "C":
            w.i16(0)
    w.i16(0xFFFF)
    if v >= "9":
        w.i16(3, -1)
    for pts in ([(0, 0), (10, 0)], [(0, 0), (10, 0), (20, 10)]):  # curves: two and three points
        w.i16(len(pts)).i16(0)
        if v >= "C":
            w.i16(0)
        if v >= "8":
            w.i16(1)
        for x, y in pts:
            w.i16(y, x)
    w.i16(0xFFFF)
    if v >= "9":
        w.i16(3, -1)
    for y, x in ((100, 100), (100, 400)):      # nodes
        w.i16(y, x)
        if v >= "4":
            w.i16(0)
        if v >= "C":
            w.i16(0)
    w.i16(-1)
    if v >= "I":
        w.i16(0, 0).u8(1, 0, 2, 0, 0, 0, 0, 0, 0, (3 << 2) | 1).i16(-1)
    if v >= "9":
        w.i16(4, -1)
    w.i16(0, 1).u8(2, 1)                       # a double bond, style 1
    if v >= "J":
        w.u8(0, 0)
    if v >= "C":
        w.i16(0)
    w.i16(-1)
    if v >= "I":
        w.i16(-1)
    if v >= "9":
        w.i16(3, -1)
    w.i16(-1)                                  # crossings
    w.i16(0).u8(1).pstr("Cl", pad_odd=True)    # label of node 0
    w.i16(-1)
    w.i16(3).i16(0).i16(1)                     # a free text "abc" with one run
    if v >= "B":
        w.i16(0, 3).u8(0, 0).i16(10, 3)
    else:
        w.i16(0, 0, 0, 0, 3).u8(0, 0).i16(10, 0, 0, 0)
    w.i16(500, 600, 1)
    if v >= "4":
        w.i16(0)
    if v >= "C":
        w.i16(0)
    if v >= "6":
        w.i16(0)
    if v >= "9":
        w.i16(0)
    if v >= "A":
        w.i16(1)
    if v >= "G":
        w.i16(0, 0, 10, 10).i16(0)
    w.raw("abc").u8(0)
    w.i16(0)
    if v >= "F":
        w.i16(1).i16(3).pstr("Times", pad_even=True)
    if v >= "E":
        w.i16(1).i16(0, 0xFFFF, 0)
    return w.b


def errors():
    yield "error_tag.krv", b"VS\0\0"
    yield "error_end.krv", v_old()[:-1]
    bad_node = W().raw("VD").i16(1).i16(0, 0).u8(1).pstr("C").i16(1).i16(0, 5).u8(1, 1)
    yield "error_atom.krv", bytes(bad_node.b)
    bad_style = W().raw("VD").i16(2).i16(0, 0, 0, 100).u8(1, 1).pstr("C").pstr("C").i16(1).i16(0, 1).u8(1, 0)
    yield "error_bond.krv", bytes(bad_style.b)


def main():
    os.makedirs(HERE, exist_ok=True)
    files = {
        "v_recent.krv": v_recent(),
        "v_old.krv": v_old(),
        "v_groups.krv": v_groups(),
        "v_grid.krv": v_grid(),
        "s_big.krv": s_family("STRJ", False, "J"),
        "s_little.krv": s_little(),
        "s_reversed.krv": s_family("6RTS", False, "6"),
        "s_switch.krv": s_family("JRTS", True, "J"),
    }
    os.makedirs(SEEDS, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(SEEDS, name[:-4]), "wb") as f:
            f.write(bytes(data))
    files.update(errors())
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(bytes(data))


def s_little():
    """Tag "STR2": little-endian, version '2': no header values, old runs, circles."""
    w = W(True).raw("STR2")
    w.i16(0, 0, 500, 500)
    w.i16(0xFFFF)                              # no pictures
    w.i16(0xFFFF)                              # no graphics
    w.i16(100, 100).i16(100, 300).i16(-1)      # nodes
    w.i16(0, 1).u8(1, 9).i16(-1)               # a single bond, style 9
    w.i16(-1)                                  # crossings
    w.i16(1, 50).i16(-1)                       # circle on node 1
    w.i16(1).u8(1).pstr("N", pad_odd=True).i16(-1)
    w.i16(2).i16(0).i16(1).i16(0, 0, 0, 0, 3).u8(1, 0).i16(9, 0, 0, 0).i16(5, 6, 0).raw("ok")
    w.i16(0x8000)                              # below 'D' a value with its top bit ends the texts
    return w.b


if __name__ == "__main__":
    main()
