#!/usr/bin/python3
"""Writes tests/data/fileio/cif/ligands_alone.cif, an mmCIF entry of small molecules only, as gemmi writes it:
no residue template covers them and the entry lists no bonds, so a reader has only their distances.

RDKit builds each molecule with its hydrogens and embeds it (a fixed seed, no force-field relaxation, so a
nitro group keeps one short and one long N-O, as its Kekule form gives them); the molecules stand 20 A apart,
each a residue LIG of its own in chain A, numbered from 1, with their formal charges
(_atom_site.pdbx_formal_charge). The SMILES of the entry is the molecules' SMILES joined by dots.

Usage: ligand_entry_fixtures.py [--check]   (--check compares with the file already written; 77 without
the peers)
"""
import os
import sys

try:
    import gemmi
    from rdkit import Chem
    from rdkit.Chem import AllChem
except ImportError:
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "cif", "ligands_alone.cif")
MOLECULES = ["O=[N+]([O-])c1ccccc1", "CC(=O)[O-]", "c1ccncc1", "CC(=O)Oc1ccccc1C(=O)O", "C[NH3+]"]


def entry():
    st = gemmi.Structure()
    st.name = "LIGANDS"
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    for k, smiles in enumerate(MOLECULES):
        mol = Chem.AddHs(Chem.MolFromSmiles(smiles))
        if AllChem.EmbedMolecule(mol, randomSeed=7) != 0:
            raise SystemExit("RDKit gives %s no coordinates" % smiles)
        residue = gemmi.Residue()
        residue.name = "LIG"
        residue.seqid = gemmi.SeqId(k + 1, " ")
        residue.het_flag = "H"
        counts = {}
        for atom, p in zip(mol.GetAtoms(), mol.GetConformer().GetPositions()):
            counts[atom.GetSymbol()] = counts.get(atom.GetSymbol(), 0) + 1
            a = gemmi.Atom()
            a.name = "%s%d" % (atom.GetSymbol().upper(), counts[atom.GetSymbol()])
            a.element = gemmi.Element(atom.GetSymbol())
            a.charge = atom.GetFormalCharge()
            a.pos = gemmi.Position(p[0] + 20.0 * k, p[1], p[2])
            a.occ = 1.0
            residue.add_atom(a)
        chain.add_residue(residue)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_entities()
    return st.make_mmcif_document().as_string()


def main():
    text = entry()
    if "--check" in sys.argv:
        with open(OUT) as f:
            return 0 if f.read() == text else 1
    with open(OUT, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
