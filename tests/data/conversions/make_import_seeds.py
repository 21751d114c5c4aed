#!/usr/bin/python3
"""Writes the seeds of the structure import's fuzz target (tests/data/fuzz/import_structure/): the first
byte picks the MIME type (bit 7: every type a candidate), the rest is the data. ethanol.plx and ethanol.xml
are the control's own saves of tests/data/host/ethanol.mol."""
import base64
import pathlib
import struct

here = pathlib.Path(__file__).parent
out = here.parent / "fuzz" / "import_structure"
out.mkdir(parents=True, exist_ok=True)
plx = (here / "ethanol.plx").read_bytes()
xml = (here / "ethanol.xml").read_bytes()
molfile = (here.parent / "host" / "ethanol.mol").read_bytes()
PLX, XML, MOL, SMILES, PLEXANE = 0, 1, 2, 4, 10


def apple_single(fork, offset):
    head = b"\x00\x05\x16\x00" + struct.pack(">I", 0x20000) + bytes(16) + struct.pack(">h", 1)
    head += struct.pack(">III", 1, offset, len(fork))
    return head + bytes(max(0, offset - len(head))) + fork


def pict(document, size):
    body = bytes(512) + b"\x00\x00" + bytes(8) + b"\x00\x11\x02\xff\x0c\x00" + bytes(24)
    return body + b"\x00\xa1\x00\x64" + struct.pack(">H", size) + b"PLIF\x00" + document + b"\x00\xff"


# A geometry point resting on another that rests on it.
cyclic = xml.replace(b"</page>", b'<geometry id="90" GeometricFeature="PointFromPointPointDistance" '
                     b'BasisObjects="91 3"/><geometry id="91" GeometricFeature="PointFromPointPointDistance" '
                     b'BasisObjects="90 3"/></page>')
seeds = {
    "plx": bytes([PLX]) + plx,
    "plx_base64": bytes([PLX]) + base64.encodebytes(plx),
    "plx_applesingle": bytes([PLX]) + apple_single(plx, 38),
    "plx_applesingle_self": bytes([PLX]) + apple_single(plx, 0),
    "plx_macbinary": bytes([PLX]) + bytes(128) + plx,
    "plx_plif": bytes([PLX]) + b"PLIF\x01" + plx,
    "plx_pict": bytes([PLX]) + pict(plx, len(plx) + 5),
    "plx_pict_short_comment": bytes([PLX]) + pict(plx, 3),
    "plxml": bytes([XML]) + xml,
    "plxml_cyclic_geometry": bytes([XML]) + cyclic,
    "molfile": bytes([MOL | 0x80]) + molfile,
    "smiles": bytes([SMILES]) + b"C[C@@H](N)C(=O)O\n",
    "legacy_drawing_tag": bytes([PLEXANE]) + b"KRVD\x00\x00STR1",
}
for name, data in seeds.items():
    (out / name).write_bytes(data)
