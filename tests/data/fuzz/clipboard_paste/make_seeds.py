#!/usr/bin/env python3
"""Writes the clipboard paste target's seeds for the picture formats and the insertion road: the metafile
target's enhanced metafile offered as an enhanced metafile (first byte 6), its Windows metafile as a metafile
picture (first byte 5: mapping mode 8 and a 5 x 4 cm extent before the bits), and the heavy-atom XML model
of the view tests as the control's own data pasted twice (first byte 4 with the top bit), the second time
over the selection the first paste left."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, "..", "metafile")
views = os.path.join(here, "..", "..", "view")

def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()

def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

write("enhanced_metafile", b"\x06" + read(seeds, "emf_comment.emf"))
write("metafile_picture", b"\x05" + struct.pack("<iii", 8, 5000, 4000) + read(seeds, "wmf_comments.wmf"))
write("own_data_twice", b"\x84" + read(views, "heavy_ethanol.vrxml"))
