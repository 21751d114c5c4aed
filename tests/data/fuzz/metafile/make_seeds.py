#!/usr/bin/env python3
"""Writes the metafile fuzz target's seeds: a small enhanced metafile with a compound-block comment, a
Windows metafile with split comments, the same behind a placeable header, and the stored picture form (two
32-bit frame values before the metafile bits)."""
import struct

def emf(comments):
    body = b""
    for c in comments:
        data = c + b"\0" * (-len(c) % 4)
        body += struct.pack("<III", 70, 12 + len(data), len(c)) + data
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    header_size = 108
    total = header_size + len(body) + len(eof)
    records = 2 + len(comments)
    header = struct.pack("<II4i4iIIIIHHIII2i2i", 1, header_size, 0, 0, 99, 99, 0, 0, 2645, 2645,
                         0x464D4520, 0x10000, total, records, 1, 0, 0, 0, 0, 1920, 1080, 508, 286)
    header += b"\0" * (header_size - len(header))
    return header + body + eof

def wmf_comment(payload):
    d = payload + b"\0" * (len(payload) % 2)
    return struct.pack("<IHHH", (10 + len(d)) // 2, 0x0626, 15, len(payload)) + d

def wmf(records):
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    words = (18 + len(body)) // 2
    return struct.pack("<HHHIHIH", 1, 9, 0x300, words, 0, 0, 0) + body

block = b"VRNT" + b"\x50\x53" + b"\0" * 30
open("emf_comment.emf", "wb").write(emf([block, b"PLXD3d"]))
split = [wmf_comment(b"dVrO" + struct.pack("<IH", 1, 100) + b"VRNTab"), wmf_comment(struct.pack("<H", 100) + b"cd"),
         wmf_comment(struct.pack("<H", 4096) + b"legacy")]
plain = wmf(split)
open("wmf_comments.wmf", "wb").write(plain)
placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 100, 100, 1440, 0)
placeable += struct.pack("<H", 0)
open("wmf_placeable.wmf", "wb").write(placeable + plain)
open("stored_picture.bin", "wb").write(struct.pack("<ii", 2540, 2540) + plain)
