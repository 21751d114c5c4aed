#!/usr/bin/env python3
"""Writes resources/toolbar.rsc: the control toolbar's button images (BITMAP 171), all our own.

One 24-bit BMP strip of nine 16 x 15 images side by side, in the toolbar's button order: launch, display
mode, select, translate, rotate, zoom, spin, rock, stop. Grey (192, 192, 192) is the transparent colour.

Run from the repository root: tools/artwork/toolbar_artwork.py > resources/toolbar.rsc
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_artwork import bmp24, write_bitmap  # noqa: E402

PALETTE = {
    ".": (192, 192, 192),  # transparent
    "k": (0, 0, 0),
    "d": (96, 96, 96),
    "g": (160, 160, 160),
    "w": (255, 255, 255),
    "r": (208, 32, 32),
    "R": (128, 0, 0),
    "b": (48, 96, 224),
    "B": (0, 32, 128),
    "y": (240, 200, 0),
    "G": (32, 144, 48),
}

IMAGES = [
    # 32526: launch the program with this model (a window with an arrow leaving it)
    [
        "................",
        ".kkkkkkkkk......",
        ".kBBBBBBBk......",
        ".kwwwwwwwk......",
        ".kwwwwwwwk......",
        ".kwwwwwGGGGG....",
        ".kwwwwwwwGG.....",
        ".kwwwwwwGwG.....",
        ".kwwwwwGwkG.....",
        ".kwwwwGwwk......",
        ".kkkkkkkkk......",
        "................",
        "................",
        "................",
        "................",
    ],
    # 31746: display mode (two atoms and their bond)
    [
        "................",
        "................",
        "...rrr..........",
        "..rrwrr.........",
        "..rrrrr.........",
        "..rrrrrgg.......",
        "...rrrgggg......",
        ".......gggg.....",
        "........ggggbbb.",
        ".........ggbbwbb",
        "...........bbbbb",
        "...........bbbbb",
        "............bbb.",
        "................",
        "................",
    ],
    # 32513: select (the arrow)
    [
        "................",
        "....k...........",
        "....kk..........",
        "....kwk.........",
        "....kwwk........",
        "....kwwwk.......",
        "....kwwwwk......",
        "....kwwwwwk.....",
        "....kwwwwwwk....",
        "....kwwwkkkkk...",
        "....kwwk........",
        "....kwk.kwk.....",
        "....kk...kwk....",
        "....k....kk.....",
        "................",
    ],
    # 32514: translate (arrows in four directions)
    [
        ".......k........",
        "......kkk.......",
        ".....kkkkk......",
        ".......k........",
        "..k....k....k...",
        ".kk....k....kk..",
        "kkkkkkkkkkkkkkk.",
        ".kk....k....kk..",
        "..k....k....k...",
        ".......k........",
        ".....kkkkk......",
        "......kkk.......",
        ".......k........",
        "................",
        "................",
    ],
    # 32515: rotate (a turning arrow)
    [
        "................",
        ".....bbbbb......",
        "...bb.....bb....",
        "..b.........b...",
        ".b...........b..",
        ".b...........b..",
        "b.............b.",
        "b.............b.",
        "b............bbb",
        ".b..........bbbb",
        ".b...........b..",
        "..b.............",
        "...bb.....b.....",
        ".....bbbbb......",
        "................",
    ],
    # 32516: zoom (the lens)
    [
        "................",
        "...kkkk.........",
        "..kwwwwk........",
        ".kwwbwwwk.......",
        ".kwbwwwwk.......",
        ".kwwwwwwk.......",
        ".kwwwwwwk.......",
        "..kwwwwk........",
        "...kkkkdd.......",
        "........ddd.....",
        ".........ddd....",
        "..........ddd...",
        "...........dd...",
        "................",
        "................",
    ],
    # 33593: spin (a full turn about an axis)
    [
        ".......d........",
        ".......d........",
        "....GGGdGGG.....",
        "..GG...d...GG...",
        ".G.....d.....G..",
        "G......d......G.",
        "G......d......G.",
        ".G.....d.....GGG",
        "..GG...d....GGG.",
        "....GGGdGG...G..",
        ".......d........",
        ".......d........",
        ".......d........",
        "................",
        "................",
    ],
    # 33594: rock (a swing back and forth)
    [
        "................",
        "................",
        "................",
        "..G..........G..",
        ".GG..........GG.",
        "GGGGGGGGGGGGGGGG",
        ".GG..........GG.",
        "..G..........G..",
        "................",
        ".......yy.......",
        "......yyyy......",
        ".....yyyyyy.....",
        ".......dd.......",
        ".......dd.......",
        "................",
    ],
    # 33602: stop (the red square)
    [
        "................",
        "................",
        "...RRRRRRRRR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RrrrrrrrR....",
        "...RRRRRRRRR....",
        "................",
        "................",
        "................",
    ],
]


def strip_bitmap():
    for image in IMAGES:
        assert len(image) == 15 and all(len(row) == 16 for row in image)
    pix = [[PALETTE[ch] for image in IMAGES for ch in image[y]] for y in range(15)]
    return bmp24(pix)


def main():
    w = sys.stdout.write
    w("# The control toolbar's button images; written by tools/artwork/toolbar_artwork.py.\n")
    write_bitmap(w, 171, strip_bitmap())


if __name__ == "__main__":
    main()
