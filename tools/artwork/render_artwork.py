#!/usr/bin/env python3
"""Writes resources/render.rsc: the view's zoom and alignment messages, the 38 fill patterns ("SPAT") and the
four arrow bitmaps of the rotation zone (BITMAP 181 right, 182 bottom, 183 top, 184 left), all our own.

Run from the repository root: tools/artwork/render_artwork.py > resources/render.rsc
"""
import struct
import sys

STRINGS = {
    7479: "atoms cannot be aligned to this axis.",
    7517: '"',
    7518: '" is as small as it can be',
    7542: "the scale of the model cannot be changed because ",
    7543: '" is as large as it can be',
}


def patterns():
    """38 patterns of 8 rows: greys of rising density, lines, grids, diagonals and checks."""
    out = [[0x00] * 8, [0xFF] * 8]
    for step in (8, 6, 4, 3, 2):                      # sparse dots
        rows = []
        for y in range(8):
            row = 0
            for x in range(8):
                if (x + y * 3) % step == 0:
                    row |= 0x80 >> x
            rows.append(row)
        out.append(rows)
    out.append([0xAA, 0x55] * 4)                      # 50 % grey
    out.append([0x55, 0xFF, 0xAA, 0xFF] * 2)          # 75 % grey
    for width in (1, 2, 4):                           # horizontal and vertical lines
        out.append([0xFF if y % 8 < width else 0x00 for y in range(8)])
        mask = (0xFF << (8 - width)) & 0xFF
        out.append([mask] * 8)
    for shift in (1, 2):                              # diagonals both ways
        out.append([(0x80 >> ((y * shift) % 8)) for y in range(8)])
        out.append([(0x01 << ((y * shift) % 8)) for y in range(8)])
    out.append([0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08])  # bricks
    out.append([0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88])  # grid
    out.append([0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F])  # checks
    out.append([0xCC, 0xCC, 0x33, 0x33] * 2)          # small checks
    out.append([0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81])  # cross hatch
    out.append([0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18])  # plus
    out.append([0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00])  # diamond
    out.append([0x00, 0x66, 0x66, 0x00, 0x00, 0x66, 0x66, 0x00])  # squares
    out.append([0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11])  # thin diagonal
    out.append([0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88])  # thin diagonal back
    out.append([0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81])  # thick diagonal
    out.append([0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81])  # thick diagonal back
    out.append([0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00])  # stripes
    out.append([0xAA] * 8)                            # columns
    out.append([0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00])  # scattered dots
    out.append([0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77])  # dense diagonal
    out.append([0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE])  # inverse diagonal
    while len(out) < 38:
        out.append([0x01 << (i % 8) | 0x80 >> (i % 8) for i in range(8)])
    return out[:38]


def arrow_bitmap(direction):
    """A 16 x 16 24-bit BMP: a white double-headed arrow on black (black is left out when drawn)."""
    size = 16
    pix = [[(0, 0, 0)] * size for _ in range(size)]
    def put(x, y):
        if 0 <= x < size and 0 <= y < size:
            pix[y][x] = (255, 255, 255)
    vertical = direction in ("right", "left")
    for i in range(2, 14):
        for t in (7, 8):
            put(t, i) if vertical else put(i, t)
    for k in range(4):
        for t in range(7 - k, 9 + k):
            if vertical:
                put(t, 2 + k)
                put(t, 13 - k)
            else:
                put(2 + k, t)
                put(13 - k, t)
    return bmp24(pix)


def bmp24(pix):
    """A 24-bit BMP of the rows of (r, g, b) pixels, top row first, each row padded to 4 bytes."""
    height, width = len(pix), len(pix[0])
    rows = b""
    for y in range(height - 1, -1, -1):               # bottom-up
        row = b"".join(bytes((b, g, r)) for r, g, b in pix[y])
        rows += row + b"\0" * (-len(row) % 4)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 3780, 3780, 0, 0)
    return header + info + rows


def write_bitmap(w, ident, data):
    """One BITMAP resource of the BMP bytes, 32 bytes a line."""
    w("\n[data BITMAP %d]\n" % ident)
    for i in range(0, len(data), 32):
        w("u8 %s\n" % " ".join(str(b) for b in data[i:i + 32]))


def main():
    w = sys.stdout.write
    w("# The view's messages, fill patterns and rotation-zone arrows; written by tools/artwork/render_artwork.py.\n\n")
    w("[strings]\n")
    for key, text in sorted(STRINGS.items()):
        w('%d "%s"\n' % (key, text.replace("\\", "\\\\").replace('"', '\\"')))
    for n, rows in enumerate(patterns(), start=1):
        w("\n[data SPAT %d]\nu8 %s\n" % (n, " ".join(str(r) for r in rows)))
    for ident, direction in ((181, "right"), (182, "bottom"), (183, "top"), (184, "left")):
        write_bitmap(w, ident, arrow_bitmap(direction))


if __name__ == "__main__":
    main()
