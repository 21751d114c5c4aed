#!/usr/bin/python3
"""Writes the sketch fixtures: small ISIS sketches in both binary byte orders and in the text form (TGF),
and edit-text payloads in their three forms, laid out by hand from the format's record and payload tables
(no program that reads or writes sketches is involved). They go to this folder and, as seeds, to the fuzz
targets' folders (tests/data/fuzz/sketch_binary, sketch_text, edit_text). With --check the files on disk must
be what this script writes."""
import pathlib
import struct
import sys

here = pathlib.Path(__file__).parent
fuzz = here.parent / "fuzz"


class Form:
    def __init__(self, big):
        self.order = ">" if big else "<"

    def word(self, *values):
        return b"".join(struct.pack(self.order + "h", v) if v < 32768 else struct.pack(self.order + "H", v)
                        for v in values)

    def real(self, *values):
        return b"".join(struct.pack(self.order + "f", v) for v in values)

    def record(self, code, payload=b""):
        head = bytes([code]) if code < 255 else bytes([255, code - 254])
        return head + struct.pack(self.order + "H", len(payload) + 2) + payload

    def string(self, text):
        data = text.encode("latin-1")
        return bytes([len(data)]) + data

    def obj(self, kind):
        return self.record(3, bytes([kind]))


def ethanol(f):
    r = f.record
    atoms = [
        r(22, f.real(0.0, 0.0)),
        r(22, f.real(150.0, 0.0)) + r(37, f.word(4)),
        r(23, f.word(8)) + r(232, f.string("O")) + r(22, f.real(300.0, 0.0)) + r(98, bytes([1])),
    ]
    body = r(2, f.word(5))
    for atom in atoms:
        body += f.obj(33) + atom
    body += f.obj(32) + r(39, f.word(0, 1)) + r(5, bytes([5]))
    body += f.obj(32) + r(39, f.word(1, 2)) + r(40, bytes([1]))
    return (r(1, bytes([4])) + r(2, f.word(1)) + r(88, bytes([0, 0, 0])) + f.obj(12) + r(19) + body + r(20)
            + r(20))


def edit_le(f, text, font="Arial", size=120, face=0):
    runs = [(face, size)]
    payload = bytes(12) + f.word(len(text), 0, len(runs), 0, 0xC000, 0, 17)
    for face_, size_ in runs:
        payload += font.encode().ljust(32, b"\0")[:32] + bytes([face_]) + f.word(size_)
    for ch in text.encode("latin-1"):
        brk = ch in (10, 13)
        payload += bytes([10 if brk else ch, 128 if brk else 0])
    return f.word(len(payload)) + payload


def edit_be(f, text, size=120):
    n = len(text)
    runs = f.word(1, 1) + bytes(16) + f.word(0, 0) + f.word(n + 1) + b"\xff\xff" + f.word(n + 1) + b"\xff\xff"
    p = size // 10
    styles = f.word(1, p * 14 // 12, p * 10 // 12, 0, 0, p, 0, 0, 0)
    payload = (bytes(16) + f.word(n) + text.encode("latin-1") + f.word(len(runs)) + runs + f.word(len(styles)) + styles
               + f.word(0) + b"\xff\xff" + f.word(17, 0, 0x4000))
    return f.word(len(payload)) + payload


def texts(f, big):
    r = f.record
    payload = edit_be(f, "a\rb") if big else edit_le(f, "CH3\r\nOH", face=1)
    return (r(1, bytes([4])) + f.obj(9) + r(13, f.word(0, 0, 200, 100)) + r(88, bytes([128, 0, 255])) + r(21, payload)
            + f.obj(2) + r(13, f.word(10, 10, 50, 40)) + r(5, bytes([2])) + r(9, bytes([1])) + r(89, bytes([200, 200, 0])))


def polygon(f):
    r = f.record
    points = f.word(2 + 4 * 4, 4)
    for x, y in [(0, 0), (100, 0), (100, 100), (0, 100)]:
        points += f.word(y, x) if f.order == ">" else f.word(x, y)
    return r(1, bytes([4])) + f.obj(5) + r(17, points) + r(18) + r(56, bytes([1])) + f.obj(8) + r(17, f.word(6, 1, 5, 5))


def grouping(f):
    r = f.record
    return (r(1, bytes([4])) + f.obj(2) + r(13, f.word(0, 0, 8, 8)) + r(40, bytes([2])) + f.obj(4) + r(15, f.word(1, 1))
            + r(20) + r(19) + f.obj(12) + r(13, f.word(0, 0, 1, 1)) + r(20) + r(5, bytes([1])) + r(300) + r(20) + r(5, bytes([1])))


TGF_ETHANOL = """
$Version: 4
$Totobjs: 1
$Pen_RGB2Color: 0 0 0
$Font: "Arial" 10 0

$Obj: mol
$BegSketch: 
$Totobjs: 5

$Obj: atom
$Atom_coords: 0.00000 0.00000

$Obj: atom
$Atom_coords: 150.00000 0.00000

$Obj: atom
$Atom_type: 8
$Atom_symbol: "O"
$Atom_coords: 300.00000 0.00000
$Atom_hshow: 1

$Obj: bond
$Bond_atoms: 0 1

$Obj: bond
$Bond_atoms: 1 2
$EndSketch: 

$EndSketch: """

TGF_QUERY = r"""
$Version: 4
$Totobjs: 6

$Obj: mol
$BegSketch: 
$Totobjs: 9

$Obj: atom
$Atom_type: 271
$Atom_list: 2 7 8
$Atom_symbol: "NOT [N, O]"
$Atom_coords: 0.00000 0.00000

$Obj: atom
$Atom_type: 275 1 3
$Atom_coords: 150.00000 0.00000
$Atom_rgroupAtch: 1

$Obj: atom
$Atom_alias: "CO^2Et"
$Atom_chg: 17
$Atom_coords: 300.00000 0.00000

$Obj: atom
$Atom_msdif: 20
$Atom_rad: 2
$Atom_dispflags: 0x1F
$Atom_coords: 150.00000 150.00000
$Atom_zcoord: 10.50000

$Obj: bond
$Bond_atoms: 0 1
$Bond_type: dbl/arom
$Bond_stereo_type: up
$Bond_qtopo: ring

$Obj: bond
$Bond_atoms: 1 2
$Bond_rxncenter: make/break

$Obj: bond
$Bond_atoms: 1 3
$Bond_type: double
$Bond_dbl_side: 3
$Bond_bond_spacing: 18

$Obj: datasgroup
$Obj_coords: 100 100 140 120
$MDLEdittext: 1 17
{\rtf1\defformat\pc
{\fonttbl
{\f0\nil Arial;}
}
\plain
\f0\fs20 &1
}
$Num_basis_objs: 1
$Basis_objs: 3
$DataSgrpFieldName: "MDL_STERAC1"

$Obj: 3D_point_distance
$3D_basis_objs: 0 1
$3D_point_dist: 1.50000
$EndSketch: 

$Obj: sgroup
$SGroupType: 3
$SGroupBrackets: 2 0 0 0 50 100 0 100 50
$SGroupSRULabel: "n"

$Obj: rxnarrow
$Obj_coords: 0 300 200 300
$ArrowDir: 1
$ArrowStyle: 4
$ArrowType: 2
$ArrowSize: 20 10 0 0

$Obj: circ_arc
$Obj_coords: 0 0 100 100
$Circ_Arc_Points: 0 100 100 0 71 71 0 0
$ArrowDir: 2
$ArrowSize: 10 5 0 0

$Obj: rlogic
$RLogic: 1 1 ">0" 1 0
$Obj_coords: 0 400 100 450

$Obj: text
$Obj_coords: 0 500 200 550
$MDLEdittext: 0 0004
{\rtf1\defformat\mac
{\fonttbl
{\f2\nil Times;}
}
\plain
\f2\fs24\b C\dn6 2\plain H\par
\up6 +
}

$EndSketch: """

RTF = ("1 17\r\n{\\rtf1\\defformat\\pc\r\n{\\fonttbl\r\n{\\f0\\nil Arial;}\r\n{\\f1\\nil Symbol;}\r\n}\r\n"
       "\\plain\r\n\\f0\\fs24\\b H\r\n\\plain\r\n\\f0\\fs24\\dn6 2\r\n\\plain\r\n\\f1\\fs24 O\\'e9\\{\\}\r\n"
       "\\plain\r\n\\f0\\fs24 \\par\r\n}\r\n").encode()


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


def fixtures():
    le, be = Form(False), Form(True)
    return {
        here / "version_le.skc": bytes([1, 3, 0, 7]),
        here / "version_be.skc": bytes([1, 0, 3, 7]),
        here / "ethanol_le.skc": ethanol(le),
        here / "ethanol_be.skc": ethanol(be),
        here / "texts_le.skc": texts(le, False),
        here / "texts_be.skc": texts(be, True),
        here / "polygon_le.skc": polygon(le),
        here / "polygon_be.skc": polygon(be),
        here / "grouping_le.skc": grouping(le),
        here / "ethanol.tgf": crlf(TGF_ETHANOL),
        here / "query.tgf": crlf(TGF_QUERY),
        here / "edit_text.rtf": RTF,
        here / "edit_text_le.bin": edit_le(le, "CH3\r\nOH", face=1),
        here / "edit_text_be.bin": edit_be(be, "a\rb"),
    }


def seeds(files):
    out = {}
    for path, data in files.items():
        if path.suffix == ".skc":
            out[fuzz / "sketch_binary" / path.stem] = data
        elif path.suffix == ".tgf":
            out[fuzz / "sketch_binary" / path.stem] = data
            out[fuzz / "sketch_text" / path.stem] = data[data.index(b"$") + 1:]
    out[fuzz / "edit_text" / "rtf"] = bytes([2]) + files[here / "edit_text.rtf"]
    out[fuzz / "edit_text" / "little_endian"] = bytes([1]) + files[here / "edit_text_le.bin"]
    out[fuzz / "edit_text" / "big_endian"] = bytes([0]) + files[here / "edit_text_be.bin"]
    return out


def main():
    files = fixtures()
    files.update(seeds(files))
    if "--check" in sys.argv:
        stale = [str(p) for p, data in files.items() if not p.exists() or p.read_bytes() != data]
        if stale:
            print("not what the script writes:", *stale, sep="\n  ")
            return 1
        return 0
    for path, data in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
