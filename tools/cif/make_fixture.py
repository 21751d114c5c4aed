#!/usr/bin/python3
"""Writes the mmCIF reader's fixture and its expected table with python3-gemmi.

The fixture is cut from the public wwPDB entry 6C83 as Debian's rdkit-data ships it (PDB format): the first
residues of chain A, the ACP ligand (names such as O5' that mmCIF quotes) and three waters, written as
mmCIF by gemmi. A second copy lacks _atom_site.type_symbol, so elements come from the atom names. The table
is what gemmi reads back from the fixture, one line per atom:

  atom <serial> <name> <residue> <label chain> <number> <Z> <ATOM|HETATM> <alt class>

where <number> is the author's sequence number (gemmi's, as the entry's PDB file numbers residues), and the
alternate-location class is '0' for an atom of no location and for the first location met in its residue
(that location joins the residue), else the location character.

5dpv.cif is gemmi's mmCIF of the whole public entry 5DPV of rdkit-data (2,214 atoms), with its table
5dpv.gemmi.tsv in the same shape.

A third file, two_models.cif, is gemmi's mmCIF of the two-model PDB fixture of the PDB reader
(tests/data/fileio/pdb/two_models.pdb); its table lists, per model, "model <number> <atoms>" as gemmi reads it.

Usage: make_fixture.py [--check]   (--check compares with the files already written; 77 without gemmi)
"""
import os
import sys

try:
    import gemmi
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "cif")
SOURCE = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb"
ENTRY = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/5dpv.pdb"


def cut():
    st = gemmi.read_structure(SOURCE)
    st.setup_entities()
    model = st[0]
    waters = 0
    for chain in model:
        for i in reversed(range(len(chain))):
            res = chain[i]
            keep = False
            if chain.name == "A" and res.het_flag == "A":
                keep = len([r for r in chain[:i] if r.het_flag == "A"]) < 6
            elif res.name == "ACP":
                keep = True
            elif res.name == "HOH" and waters < 3:
                keep = True
                waters += 1
            if not keep:
                del chain[i]
    for i in reversed(range(len(model))):
        if len(model[i]) == 0:
            del model[i]
    for m in reversed(range(1, len(st))):
        del st[m]
    st.setup_entities()
    st.assign_label_seq_id()
    return st


def table(path):
    st = gemmi.read_structure(path)
    lines = []
    for chain in st[0]:
        for res in chain:
            number = res.seqid.num  # the author's number, which goes with the author's chain
            first_alt = None
            for atom in res:
                alt = atom.altloc if atom.altloc != "\0" else " "
                if alt != " " and first_alt is None:
                    first_alt = alt
                lines.append("atom %d %s %s %s %d %d %s %s" % (atom.serial, atom.name, res.name, res.subchain, number,
                                                               atom.element.atomic_number,
                                                               "ATOM" if res.entity_type == gemmi.EntityType.Polymer else "HETATM",
                                                               "0" if alt in (" ", first_alt) else alt))
    return "\n".join(lines) + "\n"


def outputs():
    st = cut()
    doc = st.make_mmcif_document()
    text = doc.as_string()
    files = {"6c83_cut.cif": text}
    block = doc.sole_block()
    loop = block.find_loop("_atom_site.type_symbol").get_loop()
    tags = list(loop.tags)
    col = tags.index("_atom_site.type_symbol")
    values, width = list(loop.values), loop.width()
    rows = [[values[r * width + c] for c in range(width) if c != col] for r in range(loop.length())]
    new_tags = [t for i, t in enumerate(tags) if i != col]
    block.find_mmcif_category("_atom_site.").erase()
    new_loop = block.init_loop("_atom_site.", [t[len("_atom_site."):] for t in new_tags])
    for row in rows:
        new_loop.add_row(row)
    files["6c83_cut_no_symbols.cif"] = doc.as_string()
    models = gemmi.read_structure(os.path.join(HERE, "..", "..", "tests", "data", "fileio", "pdb", "two_models.pdb"))
    models.setup_entities()
    files["two_models.cif"] = models.make_mmcif_document().as_string()
    whole = gemmi.read_structure(ENTRY)
    whole.setup_entities()
    files["5dpv.cif"] = whole.make_mmcif_document().as_string()
    path = os.path.join(OUT, "6c83_cut.cif")
    return files, path


def main():
    files, path = outputs()
    check = "--check" in sys.argv
    bad = 0
    for name, text in files.items():
        target = os.path.join(OUT, name)
        if check:
            bad += open(target).read() != text
        else:
            with open(target, "w") as f:
                f.write(text)
    if not check:
        with open(os.path.join(OUT, "two_models.cif"), "w") as f:
            f.write(files["two_models.cif"])
    st = gemmi.read_structure(os.path.join(OUT, "two_models.cif"))
    tables = {"6c83_cut.gemmi.tsv": table(path), "5dpv.gemmi.tsv": table(os.path.join(OUT, "5dpv.cif")),
              "two_models.gemmi.tsv": "".join("model %s %d\n" % (m.name, m.count_atom_sites()) for m in st)}
    for name, expected in tables.items():
        target = os.path.join(OUT, name)
        if check:
            bad += open(target).read() != expected
        else:
            with open(target, "w") as f:
                f.write(expected)
    if bad:
        print("the fixture or its table differ from what gemmi writes")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
