#!/usr/bin/python3
"""Writes four mmCIF entries of nucleic acids, as gemmi writes them, and Open Babel's bonds of each:

  tests/data/fileio/cif/dna_duplex.cif    the B-DNA duplex of ACGTAC (chains A and B, DA DC DG DT)
  tests/data/fileio/cif/rna_strand.cif    the RNA strand GACUCA (chain A, A C G U)
  tests/data/fileio/cif/protein_dna.cif   the helix MKALEF (chain A) beside the duplex of GCAT (chains B, C)
  tests/data/fileio/cif/dna_hydrogens.cif the duplex of GT with its hydrogens (H5', H5'', H61, H71, HO3' ...)

Open Babel builds each duplex from its sequence (its FASTA reader gives a double helix with residue and atom
names); RDKit builds the RNA strand and gives it coordinates (Open Babel's RNA helix puts each O2' against the
next base), PyMOL builds the peptide as an alpha helix. The hydrogens are left out but in dna_hydrogens, the
names are those of current entries (OP1, OP2, the thymine methyl C7), a strand begins at O5' as in a crystal entry, and the
coordinates have three decimals. The peptide stands 6 A or more beside the DNA. Beside
each entry, NAME.obabel.tsv lists the bonds Open Babel reads from it (`obabel -immcif`), one a line as
"chain residue-number atom-name chain residue-number atom-name order", the two atoms sorted; and
tests/data/fileio/pdb/NAME.pdb is gemmi's PDB file of the same structure.

Usage: nucleic_bond_fixtures.py [--check]   (--check compares with the files already written; 77 without the
peers)
"""
import os
import sys

try:
    import gemmi
    from openbabel import openbabel as ob
    from pymol import cmd
    from rdkit import Chem
    from rdkit.Chem import AllChem
except ImportError:
    sys.exit(77)

ob.obErrorLog.SetOutputLevel(0)
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "cif")
OUT_PDB = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "pdb")
NAMES = {"O1P": "OP1", "O2P": "OP2", "C5M": "C7"}
# Open Babel's names of nucleotide hydrogens that current entries name otherwise.
H_NAMES = {"H5'1": "H5'", "H5'2": "H5''", "H2'1": "H2'", "H2'2": "H2''", "H51": "H71", "H52": "H72", "H53": "H73"}
NUCLEOTIDES = {"A", "C", "G", "U", "DA", "DC", "DG", "DT"}


def built(sequence, options):
    conv = ob.OBConversion()
    conv.SetInFormat("fasta")
    for option in options:
        conv.AddOption(option, ob.OBConversion.INOPTIONS)
    mol = ob.OBMol()
    if not conv.ReadString(mol, ">x\n%s\n" % sequence):
        raise SystemExit("Open Babel builds no structure of " + sequence)
    return mol


def embedded(sequence, flavor):
    """RDKit's strand (flavor 2 RNA) or peptide (0) of the sequence, as Open Babel reads its PDB text."""
    mol = Chem.AddHs(Chem.MolFromSequence(sequence, flavor=flavor), addResidueInfo=True)
    if AllChem.EmbedMolecule(mol, randomSeed=7) != 0:
        raise SystemExit("RDKit gives %s no coordinates" % sequence)
    conv = ob.OBConversion()
    conv.SetInFormat("pdb")
    out = ob.OBMol()
    conv.ReadString(out, Chem.MolToPDBBlock(mol))
    return out


def helix(sequence):
    """PyMOL's alpha helix of the peptide, as Open Babel reads its PDB text."""
    cmd.delete("all")
    cmd.fab(sequence, "peptide", ss=1)
    conv = ob.OBConversion()
    conv.SetInFormat("pdb")
    out = ob.OBMol()
    conv.ReadString(out, cmd.get_pdbstr("peptide"))
    return out


def chains_of(mol, names, shift=(0.0, 0.0, 0.0), hydrogens=False):
    """The strands of the structure as gemmi chains named by `names`: a new strand where the residue number
    falls (the second strand of a duplex is numbered from 1 again). With `hydrogens`, the hydrogens stay,
    named as current entries name them."""
    chains, last = [], None
    for res in ob.OBResidueIter(mol):
        if last is None or res.GetNum() <= last:
            chains.append(gemmi.Chain(names[len(chains)]))
        last = res.GetNum()
        r = gemmi.Residue()
        r.name = res.GetName().strip()
        r.seqid = gemmi.SeqId(res.GetNum(), " ")
        r.het_flag = "A"
        first = len(chains[-1]) == 0 and r.name in NUCLEOTIDES
        for atom in ob.OBResidueAtomIter(res):
            name = res.GetAtomID(atom).strip()
            if (atom.GetAtomicNum() == 1 and not hydrogens) or (name in ("OXT", "HTER") and r.name in NUCLEOTIDES):
                continue
            if first and name in ("P", "O1P", "O2P"):
                continue
            if name == "HCAP":  # the hydrogen of a strand's end, named after its nearest atom: HO5' or HO3'
                parent = min((a for a in ob.OBResidueAtomIter(res) if a.GetAtomicNum() > 1),
                             key=lambda a: a.GetDistance(atom))
                name = "H" + res.GetAtomID(parent).strip()
            a = gemmi.Atom()
            a.name = NAMES.get(name, H_NAMES.get(name, name))
            a.element = gemmi.Element(atom.GetAtomicNum())
            a.pos = gemmi.Position(*(round(v + d, 3) for v, d in zip((atom.GetX(), atom.GetY(), atom.GetZ()), shift)))
            a.occ = 1.0
            a.b_iso = 20.0
            r.add_atom(a)
        chains[-1].add_residue(r)
    return chains


def entry(name, chains):
    """The mmCIF and the PDB text of the chains."""
    st = gemmi.Structure()
    st.name = name
    model = gemmi.Model("1")
    for chain in chains:
        model.add_chain(chain)
    st.add_model(model)
    st.setup_entities()
    st.assign_serial_numbers()
    return st.make_mmcif_document().as_string(), st.make_minimal_pdb()


def babel_bonds(path):
    """Open Babel's bonds of the entry, its atoms named by gemmi's reading of the same file (both keep the
    file's atom order; Open Babel's own residues carry no numbers)."""
    conv = ob.OBConversion()
    conv.SetInFormat("mmcif")
    mol = ob.OBMol()
    conv.ReadFile(mol, path)
    st = gemmi.read_structure(path)
    labels = ["%s %d %s" % (c.name, r.seqid.num, a.name) for c in st[0] for r in c for a in r]
    if len(labels) != mol.NumAtoms():
        raise SystemExit("Open Babel reads %d atoms of %s, gemmi %d" % (mol.NumAtoms(), path, len(labels)))
    rows = []
    for bond in ob.OBMolBondIter(mol):
        a, b = sorted((labels[bond.GetBeginAtomIdx() - 1], labels[bond.GetEndAtomIdx() - 1]))
        rows.append("%s %s %d" % (a, b, bond.GetBondOrder()))
    return "".join(row + "\n" for row in sorted(rows))


def structures():
    duplex = chains_of(built("ACGTAC", []), "AB")
    rna = chains_of(embedded("GACUCA", 2), "A")
    dna = chains_of(built("GCAT", []), "BC")
    peptide = chains_of(helix("MKALEF"), "A")
    # The peptide beside the duplex: moved along x until its nearest atom is 6 A from the DNA.
    dna_atoms = [a.pos for c in dna for r in c for a in r]
    pep_atoms = [a.pos for c in peptide for r in c for a in r]
    shift = max(d.x for d in dna_atoms) - min(p.x for p in pep_atoms) + 6.0
    peptide = chains_of(helix("MKALEF"), "A", (shift, 0.0, 0.0))
    hydrogens = chains_of(built("GT", []), "AB", hydrogens=True)
    return [("dna_duplex", "DUPL", duplex), ("rna_strand", "RNAS", rna), ("protein_dna", "PDNA", peptide + dna),
            ("dna_hydrogens", "DNAH", hydrogens)]


def write_entries(entries, check):
    """Writes (with `check`: compares) each (base, name, chains) as NAME.cif, gemmi's PDB file of it and Open
    Babel's bonds of the entry; 1 when a file differs from what it would be written as."""
    status = 0

    def put(path, text):
        nonlocal status
        if not check:
            with open(path, "w") as out:
                out.write(text)
            return
        with open(path) as given:
            if given.read() != text:
                print(os.path.basename(path) + " differs from what the script writes")
                status = 1

    for base, name, chains in entries:
        cif, pdb = entry(name, chains)
        put(os.path.join(OUT, base + ".cif"), cif)
        put(os.path.join(OUT_PDB, base + ".pdb"), pdb)
        put(os.path.join(OUT, base + ".obabel.tsv"), babel_bonds(os.path.join(OUT, base + ".cif")))
    return status


def main():
    return write_entries(structures(), "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
