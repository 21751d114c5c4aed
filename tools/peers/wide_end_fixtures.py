#!/usr/bin/python3
"""Writes tests/data/molecules/wide_end_centres_2d.sdf: molecules with a centre that their SMILES leaves open
beside one it gives, drawn by RDKit (default layout and CoordGen) with the wedge or hash of the given centre
on the bond to the open one, so that the open centre stands at the mark's wide end. Each record carries
RDKit's new CIP labeller's reading of the molfile as the data item "labels" ("i:X", atoms numbered from 0):
the wide end gets no label. Rows whose drawing puts no mark between two centres are left out.

The list is by hand, from the outside stereo set's molecules and smaller ones like them.

Run from the source tree: tools/peers/wide_end_fixtures.py [--out tests/data/molecules/wide_end_centres_2d.sdf]
"""
import argparse
import pathlib

from rdkit import Chem

from cage_centre_fixtures import drawn, labels, write

WIDE_END = [
    ("isoleucine, side-chain centre open", "CCC(C)[C@@H](N)C(=O)O"),
    ("cyclic tetrapeptide, sec-butyl centre open", "CCC(C)[C@@H]1NC(=O)[C@H](C(C)C)NC(=O)[C@H](CO)NC1=O"),
    ("dioxane sulfone, benzylic centre open", "CC1(C)O[C@@H](CC(=O)O)C[C@@H](C(c2ccccc2)S(=O)(=O)c2nn[nH]n2)O1"),
    ("dioxolane thiazolidine, ring centre open", "CC1(C)O[C@@H]([C@H](O)[C@H](O)CO)[C@@H](C2NCCS2)O1"),
    ("glucose, anomeric centre open", "OC[C@H]1OC(O)[C@H](O)[C@@H](O)[C@@H]1O"),
    ("bromo acetal, carbinol open", "CC(=O)O[C@@H]1[C@@H](OC(C)=O)[C@@H](Br)O[C@H](C(O)C(=O)CCl)[C@H]1OC(C)=O"),
]

# Both centres given, each with a mark of its own, and the first one's mark moved onto the bond between them:
# the second keeps the reading of its own mark.
BOTH_GIVEN = [
    ("3-chlorobutan-2-ol", "C[C@@H](O)[C@H](C)Cl", 1, 3),
    ("2-aminocyclohexanecarboxylic acid", "N[C@@H]1CCCC[C@H]1C(=O)O", 1, 6),
]


def marked_between_centres(mol):
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    centres = {i for i, _ in Chem.FindMolChiralCenters(mol, includeUnassigned=True, useLegacyImplementation=False)}
    return any(b.GetBondDir() in (Chem.BondDir.BEGINWEDGE, Chem.BondDir.BEGINDASH)
               and b.GetBeginAtomIdx() in centres and b.GetEndAtomIdx() in centres for b in mol.GetBonds())


def moved_mark(smiles, first, second):
    """The drawing with `first`'s mark on its bond to `second`, its narrow end at `first`, wedge or hash as
    gives `first` its configuration again."""
    mol = drawn(smiles)
    Chem.WedgeMolBonds(mol, mol.GetConformer())
    expected = Chem.FindMolChiralCenters(mol, useLegacyImplementation=False)
    for b in mol.GetAtomWithIdx(first).GetBonds():
        if b.GetBeginAtomIdx() == first:
            b.SetBondDir(Chem.BondDir.NONE)
    between = mol.GetBondBetweenAtoms(first, second)
    if between.GetBeginAtomIdx() != first:
        # The molfile's bond starts where its mark's narrow end is: the bond is made again from `first`.
        rw = Chem.RWMol(mol)
        rw.RemoveBond(second, first)
        rw.AddBond(first, second, Chem.BondType.SINGLE)
        mol = rw.GetMol()
        Chem.SanitizeMol(mol)
        between = mol.GetBondBetweenAtoms(first, second)
    for direction in (Chem.BondDir.BEGINWEDGE, Chem.BondDir.BEGINDASH):
        between.SetBondDir(direction)
        read = Chem.MolFromMolBlock(Chem.MolToMolBlock(mol, kekulize=True))
        if Chem.FindMolChiralCenters(read, useLegacyImplementation=False) == expected:
            return mol
    raise SystemExit("no mark on %d-%d gives %s" % (first, second, smiles))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "molecules" / "wide_end_centres_2d.sdf"))
    args = parser.parse_args()
    records = []
    for name, smiles in WIDE_END:
        for coordgen in (False, True):
            mol = drawn(smiles, coordgen=coordgen)
            if marked_between_centres(mol):
                records.append((name + (", CoordGen layout" if coordgen else ""), mol))
    write(args.out, records)
    # Written as they are: wedging them again would move the mark back.
    with open(args.out, "a") as f:
        for name, smiles, first, second in BOTH_GIVEN:
            mol = moved_mark(smiles, first, second)
            mol.SetProp("_Name", name + ", both centres given, the mark of one on the bond between them")
            f.write(Chem.MolToMolBlock(mol) + "> <labels>\n%s\n\n$$$$\n" % labels(mol))
            records.append(name)
    print("%d records" % len(records))


if __name__ == "__main__":
    main()
