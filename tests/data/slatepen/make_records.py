#!/usr/bin/env python3
"""Writes records.zsy and records.xyp: drawing records packed with Python's struct layout "<c3x4iI"
(a kind byte, 3 padding bytes, four signed and one unsigned 32-bit little-endian fields) and their side
file in GBK, for the annotation program's record tests. Run from this folder."""
import struct

RECORDS = [
    (b"1", 0, 0, 1, 3, 0x0000FF),          # pen: dash, width 3, red
    (b"*", 200, 90, 30, 60, 0),            # line from B (30, 60) to A (200, 90)
    (b"@", 110, 260, 20, 200, 0),          # rectangle
    (b"4", 1, 0, 35, 700, 0),              # font: underline, height 35, bold
    (b"a", 120, 290, 330, 355, 0),         # text box
    (b"2", 0, 0, 0, 0, 0x00FF00),          # brush: green
    (b"3", 0, 0, 1, 0, 0),                 # fill mode: outline only
    (b"R", -5, 2147483647, -2147483648, 7, 0xFFFFFFFF),  # arrow with extreme fields
]

with open("records.zsy", "wb") as f:
    for kind, ax, ay, bx, by, value in RECORDS:
        f.write(struct.pack("<c3x4iI", kind, ax, ay, bx, by, value))

with open("records.xyp", "wb") as f:
    for line in ["宋体", "课堂\\n第二行"]:
        f.write(line.encode("gbk") + b"\r\n")
