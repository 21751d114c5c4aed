#!/usr/bin/python3
"""Writes tests/data/fileio/cif/nucleic_altlocs.cif, an mmCIF entry of three chains as gemmi writes it:

  A  the peptide GSA, its serine's CB and OG in locations A and B, its alanine wholly in A and B;
  B  the DNA strand ACGT (DA DC DG DT), the methyl carbon C7 of its thymidine in A and B;
  C  the RNA strand ACGU (A C G U).

RDKit builds each chain from its sequence and gives it coordinates (hydrogens left out); gemmi puts the chains in
one model, sets up the entities and writes the entry. Location B lies 0.3 A beside location A.

Usage: nucleic_fixtures.py [--check]   (--check compares with the file already written; 77 without the peers)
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
OUT = os.path.join(HERE, "..", "..", "tests", "data", "fileio", "cif", "nucleic_altlocs.cif")

# chain, RDKit sequence flavour (0 peptide, 2 RNA, 6 DNA), sequence, {residue number: atoms in two locations
# or None for every atom}
CHAINS = [("A", 0, "GSA", {2: ("CB", "OG"), 3: None}), ("B", 6, "ACGT", {4: ("C7",)}), ("C", 2, "ACGU", {})]


def chain_of(name, flavor, sequence, locations):
    # Embedded with its hydrogens (RDKit places no RNA strand without them), which are then left out.
    mol = Chem.AddHs(Chem.MolFromSequence(sequence, flavor=flavor), addResidueInfo=True)
    if AllChem.EmbedMolecule(mol, randomSeed=42) != 0:
        raise SystemExit("RDKit gives %s no coordinates" % sequence)
    mol = Chem.RemoveHs(mol)
    st = gemmi.read_pdb_string(Chem.MolToPDBBlock(mol))
    chain = st[0][0]
    chain.name = name
    for residue in chain:
        residue.het_flag = "A"
        if residue.seqid.num not in locations:
            continue
        names = locations[residue.seqid.num]
        atoms = [a.clone() for a in residue]
        while len(residue):
            residue.remove_atom(residue[0].name, residue[0].altloc)
        for atom in atoms:
            if names is not None and atom.name not in names:
                residue.add_atom(atom)
                continue
            for letter, shift in (("A", 0.0), ("B", 0.3)):
                copy = atom.clone()
                copy.altloc = letter
                copy.occ = 0.5
                copy.pos = gemmi.Position(atom.pos.x + shift, atom.pos.y, atom.pos.z)
                residue.add_atom(copy)
    return chain


def main():
    st = gemmi.Structure()
    st.name = "NUCL"
    model = gemmi.Model("1")
    for name, flavor, sequence, locations in CHAINS:
        model.add_chain(chain_of(name, flavor, sequence, locations))
    st.add_model(model)
    st.setup_entities()
    st.assign_serial_numbers()
    text = st.make_mmcif_document().as_string()
    if "--check" in sys.argv[1:]:
        with open(OUT) as given:
            if given.read() != text:
                print("nucleic_altlocs.cif differs from what the script writes")
                return 1
        return 0
    with open(OUT, "w") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
