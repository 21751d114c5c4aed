#!/usr/bin/env python3
"""Writes the big-endian twin of a little-endian exchange binary document.

    exchange_big_endian.py [input.plx [output.plx]]

The input defaults to tests/data/fuzz/exchange_binary/structure_corpus.plx (the binary form of
tests/data/exchange/corpus_structures.xml), the output to tests/data/exchange/corpus_structures_big_endian.plx.
The twin carries the byte-order mark 01 02 03 04 and every 16- and 32-bit integer byte-reversed; text, kept raw
values and 8-byte reals stay as they are. The layout of each attribute value comes from the table below, so
the script refuses a document holding an attribute it does not know rather than guess.
"""
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# Value layouts: "int" one integer as wide as the value (0, 1, 2 or 4 bytes), "u16s" and "u32s" a run of
# integers filling the value, "styled" a styled string, "raw" bytes kept as they are, "represent" an object
# id and an attribute tag, "fonts" a font table, "u16count+u32s" a count and that many ids, "generic" a list
# of styled names.
BY_TAG = {
    0x0003: "styled", 0x0008: "styled", 0x0009: "styled", 0x0BB4: "styled", 0x0700: "styled",
    0x0433: "styled", 0x0439: "styled",
    0x0200: "u32s", 0x0204: "u32s", 0x0802: "u32s", 0x0824: "u32s", 0x0901: "u32s", 0x0902: "u32s",
    0x0505: "u32s", 0x0431: "u32s", 0x060B: "u32s", 0x060E: "u32s",
    0x0300: "u16s", 0x0403: "u16s", 0x0704: "u16s", 0x080A: "u16s", 0x080B: "u16s",
    0x000E: "represent", 0x0100: "fonts", 0x0432: "u16count+u32s", 0x0441: "generic",
    0x7F01: "raw",
}
# Everything else in the corpus is one integer (flags, booleans, enumerations, counts, coordinates, ids).
INTEGERS = {
    0x000A, 0x0011, 0x0205, 0x0301, 0x0400, 0x0401, 0x0402, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042B, 0x042E, 0x042F, 0x0430, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438,
    0x043A, 0x043B, 0x043D, 0x043E, 0x043F, 0x0440, 0x0444, 0x0446, 0x0447, 0x0448, 0x0506, 0x0600, 0x0601,
    0x0602, 0x0603, 0x0604, 0x0605, 0x0606, 0x0607, 0x0608, 0x0609, 0x060A, 0x060D, 0x0701, 0x0702, 0x0703,
    0x0705, 0x0706, 0x0707, 0x0708, 0x0803, 0x0804, 0x0805, 0x0806, 0x0807, 0x0808, 0x0809, 0x080C, 0x080D,
    0x080E, 0x0823, 0x0900, 0x1100,
}


def swap(value: bytes, width: int) -> bytes:
    if len(value) % width:
        raise ValueError(f"{len(value)} bytes are no run of {width}-byte integers")
    return b"".join(value[i:i + width][::-1] for i in range(0, len(value), width))


def styled(value: bytes) -> bytes:
    (runs,) = struct.unpack_from("<H", value)
    head = 2 + 10 * runs
    return swap(value[:head], 2) + value[head:]


def convert(tag: int, value: bytes) -> bytes:
    layout = BY_TAG.get(tag, "int" if tag in INTEGERS else None)
    if layout is None:
        raise ValueError(f"attribute 0x{tag:04X} has no layout in this script")
    if layout == "int":
        if len(value) not in (0, 1, 2, 4):
            raise ValueError(f"attribute 0x{tag:04X}: {len(value)} bytes are no integer")
        return value[::-1]
    if layout == "u16s":
        return swap(value, 2)
    if layout == "u32s":
        return swap(value, 4)
    if layout == "styled":
        return styled(value)
    if layout == "raw":
        return value
    if layout == "represent":
        return swap(value[:4], 4) + swap(value[4:], 2)
    if layout == "u16count+u32s":
        return swap(value[:2], 2) + swap(value[2:], 4)
    if layout == "fonts":
        out, pos = swap(value[:4], 2), 4
        (count,) = struct.unpack_from("<H", value, 2)
        for _ in range(count):
            (k,) = struct.unpack_from("<H", value, pos + 4)
            out += swap(value[pos:pos + 6], 2) + value[pos + 6:pos + 6 + k]
            pos += 6 + k
        return out
    if layout == "generic":
        out, pos = swap(value[:2], 2), 2
        while pos < len(value):
            (length,) = struct.unpack_from("<H", value, pos)
            out += swap(value[pos:pos + 2], 2) + styled(value[pos + 2:pos + 2 + length])
            pos += 2 + length
        return out
    raise AssertionError(layout)


def twin(data: bytes) -> bytes:
    if data[:8] != b"VjPL0100" or data[8:12] != b"\x04\x03\x02\x01":
        raise ValueError("not a little-endian exchange document")
    out = bytearray(data[:8] + b"\x01\x02\x03\x04" + data[12:22])
    out += data[22:24][::-1] + data[24:28][::-1]  # root tag and id
    pos, depth = 28, 1
    while depth:
        (tag,) = struct.unpack_from("<H", data, pos)
        out += data[pos:pos + 2][::-1]
        pos += 2
        if tag == 0:
            depth -= 1
            continue
        if tag & 0x8000:
            out += data[pos:pos + 4][::-1]
            pos += 4
            depth += 1
            continue
        (length,) = struct.unpack_from("<H", data, pos)
        out += data[pos:pos + 2][::-1]
        pos += 2
        if length == 0xFFFF:
            (length,) = struct.unpack_from("<I", data, pos)
            out += data[pos:pos + 4][::-1]
            pos += 4
        out += convert(tag, data[pos:pos + length])
        pos += length
    if data[pos:] != b"\x00\x00":
        raise ValueError("the document does not end with its final end mark")
    return bytes(out + b"\x00\x00")


def main() -> None:
    source = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "tests/data/fuzz/exchange_binary/structure_corpus.plx"
    target = Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / "tests/data/exchange/corpus_structures_big_endian.plx"
    target.write_bytes(twin(source.read_bytes()))


if __name__ == "__main__":
    main()
