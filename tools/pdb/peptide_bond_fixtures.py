#!/usr/bin/python3
"""Writes two mmCIF entries of a peptide of the twenty amino acids, as gemmi writes them, and Open Babel's
bonds of each:

  tests/data/fileio/cif/peptide_shuffled.cif   every residue's atoms in an order of their own (seeded), not
                                               the usual N, CA, C, O, CB, ...
  tests/data/fileio/cif/peptide_stretched.cif  the usual order, with the peptide bond between residues 7 and 8
                                               stretched to 1.45 A (the residues from 8 on moved along it), as
                                               low-resolution structures have them

PyMOL builds the peptide PACDEFGHIKLMNQRSTVWY as an alpha helix (hydrogens left out, coordinates to three
decimals, the last residue's OXT kept). Beside each entry, NAME.obabel.tsv lists the bonds Open Babel reads
from it (`obabel -immcif`), one a line as "chain residue-number atom-name chain residue-number atom-name
order", the two atoms sorted; and tests/data/fileio/pdb/NAME.pdb is gemmi's PDB file of the same structure.

Usage: peptide_bond_fixtures.py [--check]   (--check compares with the files already written; 77 without the
peers)
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
try:
    import gemmi
    from pymol import cmd
    from nucleic_bond_fixtures import write_entries
except ImportError:
    sys.exit(77)

SEQUENCE = "PACDEFGHIKLMNQRSTVWY"  # proline first: inside a helix its CD lies close to an oxygen before it
STRETCHED_AFTER = 7  # the peptide bond from this residue's C to the next residue's N
STRETCHED_TO = 1.45


def helix():
    """PyMOL's helix of the sequence as one gemmi chain A, without hydrogens."""
    cmd.delete("all")
    cmd.fab(SEQUENCE, "peptide", ss=1)
    cmd.remove("hydro")
    st = gemmi.read_pdb_string(cmd.get_pdbstr("peptide"))
    chain = gemmi.Chain("A")
    for res in st[0][0]:
        r = gemmi.Residue()
        r.name = res.name
        r.seqid = gemmi.SeqId(res.seqid.num, " ")
        r.het_flag = "A"
        for atom in res:
            a = gemmi.Atom()
            a.name = atom.name
            a.element = atom.element
            a.pos = gemmi.Position(*(round(v, 3) for v in (atom.pos.x, atom.pos.y, atom.pos.z)))
            a.occ = 1.0
            a.b_iso = 20.0
            r.add_atom(a)
        chain.add_residue(r)
    return chain


def shuffled(chain):
    """The chain with each residue's atoms in an order drawn with a fixed seed (never the usual one)."""
    rng = random.Random(60)
    out = gemmi.Chain(chain.name)
    for res in chain:
        atoms = [res[i] for i in range(len(res))]
        order = list(range(len(atoms)))
        while order == sorted(order):
            rng.shuffle(order)
        r = gemmi.Residue()
        r.name, r.seqid, r.het_flag = res.name, res.seqid, res.het_flag
        for i in order:
            r.add_atom(atoms[i])
        out.add_residue(r)
    return out


def stretched(chain):
    """The chain with the residues after STRETCHED_AFTER moved along that residue's C -> next N, so that the
    bond is STRETCHED_TO long."""
    residues = [r for r in chain]
    c = residues[STRETCHED_AFTER - 1]["C"][0].pos
    n = residues[STRETCHED_AFTER]["N"][0].pos
    d = c.dist(n)
    shift = [(q - p) * (STRETCHED_TO / d - 1.0) for p, q in zip((c.x, c.y, c.z), (n.x, n.y, n.z))]
    for res in residues[STRETCHED_AFTER:]:
        for atom in res:
            atom.pos = gemmi.Position(*(round(v + s, 3) for v, s in zip((atom.pos.x, atom.pos.y, atom.pos.z),
                                                                       shift)))
    return chain


def main():
    entries = [("peptide_shuffled", "PSHU", [shuffled(helix())]), ("peptide_stretched", "PSTR", [stretched(helix())])]
    return write_entries(entries, "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
