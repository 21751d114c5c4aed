#!/usr/bin/python3
"""Writes tests/data/molecules/crowded_2d.sdf: molecules whose 3D conversion crowded its own atoms, as RDKit 2D
depictions with wedges (the drawings tools/peers/check_3d.py hands the converter), for the test that their
conversions pass their own report. The list is by hand, from the NCI and stereo sets: three aryl rings or a
trityl ketone on one carbon, three propyl arms and a benzyl on one nitrogen, crowded stereo centres (a
tetracycline, fused diamines with a cyclohexylamine), thiophosphoric amides and chlorides (a P=S with three or
four neighbours), double bonds that join a ring system to a chain (an enamine, an oxime beside a
conjugated diene), contacts that part only by small bends of several angles at once (a thioether beside
a fused aromatic ring's hydrogen, a spiro dithiirane, an alkylidene beside a ring's carbonyl, an
aminomethyl arm on a crowded piperidine, spiro ketals, a chlorine beside a carbonyl across a double bond),
and ring systems whose closure crowds their own atoms (a benzylidene acetal's dioxane, a cyclic
phosphonate, a bridged seven-ring sulphite).

Run from the source tree: tools/peers/crowded_fixtures.py [--out tests/data/molecules/crowded_2d.sdf]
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
    ("benzylidene glucoside nitropropanoate",
     "CO[C@H]1O[C@@H]2COC(c3ccccc3)O[C@H]2[C@H](OC(=O)C(C)[N+](=O)[O-])[C@H]1OCc1ccccc1"),
    ("cyclic methylphosphonate cytidine", "CP1(=O)OC[C@H]2O[C@@H](n3ccc(N)nc3=O)[C@H](O)[C@@H]2O1"),
    ("endosulfan", "ClC1(Cl)[C@]2(Cl)[C@@H]3[C@H]([C@@]1(Cl)C(Cl)=C2Cl)COS(=O)OC3"),
    ("dispiro triketal", "C1CO[C@]2(C1)CO[C@]1(CCCO1)CO2"),
    ("chlorodithiolylidene furandione", "C1(=O)OCC(=O)/C1=C1/C(Cl)=NSS1"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "crowded_2d.sdf"))
    args = parser.parse_args()
    with open(args.out, "w") as out:
        for name, smiles in MOLECULES:
            mol = Chem.MolFromSmiles(smiles)
            AllChem.Compute2DCoords(mol)
            Chem.WedgeMolBonds(mol, mol.GetConformer())
            mol.SetProp("_Name", name)
            out.write(Chem.MolToMolBlock(mol) + "$$$$\n")


if __name__ == "__main__":
    main()
