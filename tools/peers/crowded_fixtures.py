#!/usr/bin/python3
"""Writes tests/data/molecules/crowded_2d.sdf: molecules whose 3D conversion crowded its own atoms, as RDKit 2D
depictions with wedges (the drawings tools/peers/check_3d.py hands the converter), for the test that their
conversions pass their own report. The list is by hand, from the NCI and stereo sets: three aryl rings or a
trityl ketone on one carbon, three propyl arms and a benzyl on one nitrogen, crowded stereo centres (a
tetracycline, fused diamines with a cyclohexylamine), thiophosphoric amides and chlorides (a P=S with three or
four neighbours), double bonds that join a ring system to a chain (an enamine, an oxime beside a
conjugated diene), and contacts that part only by small bends of several angles at once (a thioether beside
a fused aromatic ring's hydrogen, a spiro dithiirane, an alkylidene beside a ring's carbonyl, an
aminomethyl arm on a crowded piperidine).

It also writes tests/data/molecules/folded_macrocycles_2d.sdf: large macrocycles from the stereo set whose
conversion laid two atoms on each other, for the test that no two atoms come within 1 A: a hydroxyproline
actinomycin, whose two lactone rings fold over the phenoxazinone, where the turning of branches traded many
crowded pairs for an amide carbon lying on a prolyl nitrogen; and a silyl-protected polyene macrolide with
three acetonides, whose crowded hydrogens the crowding relaxation could not part while its walls gave way
under the pushes.

Run from the source tree: tools/peers/crowded_fixtures.py [--out tests/data/molecules/crowded_2d.sdf]
  [--folded-out tests/data/molecules/folded_macrocycles_2d.sdf]
"""
import argparse
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D  # noqa: F401  (wedging support is loaded with the drawing module)

RDLogger.DisableLog("rdApp.*")

MOLECULES = [
    ("3-iodopropyl trityl", "ICCC(C1=CC=CC=C1)(C2=CC=CC=C2)C3=CC=CC=C3"),
    ("tripropylbenzylammonium", "CCC[N+](CCC)(CCC)CC1=CC=CC=C1"),
    ("2,2,2-triphenylacetophenone", "O=C(C1=CC=CC=C1)C(C2=CC=CC=C2)(C3=CC=CC=C3)C4=CC=CC=C4"),
    ("tetracycline", "CN(C)[C@@H]1C(=O)/C(=C(/N)O)C(=O)[C@@]2(O)C(=O)C3=C(O)c4c(O)cccc4[C@@](C)(O)[C@@H]3[C@H](O)[C@H]12"),
    ("purine aminoalcohol", "CC(C)[C@H](CO)Nc1nc(Nc2cccc(Cl)c2)c2ncn(C(C)C)c2n1"),
    ("iodocyclohexyl diamine", "N[C@@H]1C[C@H]2NCN[C@H](N[C@H]3CCC[C@@H](I)C3)[C@@H]2CN1"),
    ("methoxycyclohexyl diamine", "CO[C@H]1CC[C@H](N[C@H]2NCN[C@@H]3C[C@H](N)NC[C@@H]23)CC1"),
    ("N,N',N''-tripropylthiophosphoric triamide", "CCCNP(=S)(NCCC)NCCC"),
    ("phenylthiophosphonic dihydrazide", "NNP(=S)(NN)C1=CC=CC=C1"),
    ("heptylthiophosphoramidic dichloride", "CCCCCCCNP(Cl)(Cl)=S"),
    ("pyranone enamine", "CC1=CC(=O)/C(=C/Nc2cccc(Cl)c2)C(=O)O1"),
    ("triazoloquinazolinone thioether", "CCCn1c(=O)c2ccccc2n2c(SCC(=O)/C(C#N)=C(\\C)N)nnc12"),
    ("spiro dithiirane", "C12(CCCC1)C1(SS1)[C@@]1(C)C(C)(C)[C@@H]2CC1"),
    ("hydroxyalkylidene naphthalenone", "CC(C)(O)/C=C1\\C(=O)C=Cc2ccccc21"),
    ("indolizidine aminopyrimidine", "CC1(C)C[C@H](CNc2nc(Cl)ncc2C#N)C[C@@H]2CCCN21"),
]

FOLDED_MACROCYCLES = [
    ("hydroxyproline actinomycin",
     "[C@@H]12CCCN1C(=O)[C@@H](C(C)C)NC(=O)[C@@H](NC(c1c(N)c(=O)c(C)c3oc4c(c(C(N[C@H]5[C@@H](C)OC(=O)"
     "[C@H](C(C)C)N(C)C(=O)CN(C)C(=O)[C@H]6N(C(=O)[C@@H](C(C)C)NC5=O)C[C@H](O)C6)=O)ccc4C)nc1-3)=O)"
     "[C@@H](C)OC(=O)[C@H](C(C)C)N(C)C(=O)CN(C)C2=O"),
    ("polyene macrolide acetonide",
     "CCCCC[C@@H](O[Si](C)(C)C(C)(C)C)[C@H]1C(=O)O[C@H](C)[C@@H](O[Si](C)(C)C(C)(C)C)/C=C/C=C\\C=C\\C=C/"
     "C=C(/C)C(=O)C[C@H]2C[C@@H](C[C@H]3C[C@@H](C[C@H]4C[C@@H]1OC(C)(C)O4)OC(C)(C)O3)OC(C)(C)O2"),
]


def write(path, molecules):
    with open(path, "w") as out:
        for name, smiles in molecules:
            mol = Chem.MolFromSmiles(smiles)
            AllChem.Compute2DCoords(mol)
            Chem.WedgeMolBonds(mol, mol.GetConformer())
            mol.SetProp("_Name", name)
            out.write(Chem.MolToMolBlock(mol) + "$$$$\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "crowded_2d.sdf"))
    parser.add_argument("--folded-out", default=str(root / "tests" / "data" / "molecules" / "folded_macrocycles_2d.sdf"))
    args = parser.parse_args()
    write(args.out, MOLECULES)
    write(args.folded_out, FOLDED_MACROCYCLES)


if __name__ == "__main__":
    main()
