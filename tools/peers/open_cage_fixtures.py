#!/usr/bin/python3
"""Writes tests/data/molecules/open_cages_2d.sdf: ring systems whose closure by dihedrals alone stayed open or
laid atoms on atoms because a two-angle placement sent a ring the wrong way, as RDKit 2D depictions with
wedges (the way tools/peers/check_3d.py hands structures to the converter). The list is by hand: brucine
(NCI, no stereo: one side of its cage), a bornyl ester whose bridgeheads are given the configuration no
bicycle has (RDKit cannot embed it either), an ergoline, a spiro adamantane peroxide and a bridged
tetracyanide from the stereo set.

It writes two more fixtures from the stereo set. tests/data/molecules/crowded_rings_2d.sdf: ring systems with
a large ring that closed without seeing their substituents and hydrogens, which then lay on ring atoms across
the ring (two cyclic peptides, one closed by a disulfide).
tests/data/molecules/flat_macrocycles_2d.sdf: a chlorin and a tetraaryl porphyrin, whose paths of ideal
angles ran over themselves. tests/data/molecules/folded_chains_2d.sdf: large rings from the stereo set whose
atoms lay on atoms: a macrolactam whose conjugated dienone, drawn s-cis, ran round onto itself, and a
methylene-bridged trisaccharide ring whose hydrogens met across the ring where the crowding relaxation
parted them only by stretching a bond. tests/data/molecules/flattened_centres_2d.sdf: a spiro epoxide
adamantane whose closure leaves a stereo centre nearly flat, which the crowding relaxation must not push
through to the other hand. tests/data/molecules/fused_aromatic_2d.sdf: benzene rings fused to saturated rings,
closed at a benzene bond while the closure bent an angle at a junction (a tetrahydroquinoline fused to a
tetrahydrofuran from the stereo set, and estradiol), and a cyclopentene fused to a tetrahydroquinoline from
the stereo set, whose double bond stands beside a closure bond.

Run from the source tree: tools/peers/open_cage_fixtures.py [--out tests/data/molecules/open_cages_2d.sdf]
[--crowded-out tests/data/molecules/crowded_rings_2d.sdf] [--flat-out tests/data/molecules/flat_macrocycles_2d.sdf]
[--folded-out tests/data/molecules/folded_chains_2d.sdf] [--flattened-out tests/data/molecules/flattened_centres_2d.sdf]
[--fused-out tests/data/molecules/fused_aromatic_2d.sdf]
"""
import argparse
import pathlib

from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
from rdkit.Chem.Draw import rdMolDraw2D  # noqa: F401  (wedging support is loaded with the drawing module)

RDLogger.DisableLog("rdApp.*")

MOLECULES = [
    ("brucine", "COC1=CC2=C(C=C1OC)[C]34CCN5CC6=CCO[CH]7CC(=O)N2[CH]3[CH]7[CH]6C[CH]45"),
    ("bornyl acetate, bridgeheads as no bicycle has them", "C[C@@]12CC[C@H](C[C@H]1OC(C)=O)C2(C)C"),
    ("ergoline urea", "CCN(CC)C(=O)N[C@H]1C[C@@H]2c3cccc4c3c(cn4CCCN)C[C@H]2N(C)C1"),
    ("spiro adamantane dioxetane", "C1C2CC3CC(CC1C31OO[C@H]1[C@H](C)O)C2"),
    ("bridged tetracyanide", "N#CC1=C(C#N)C(C#N)=C(C#N)[C@@H]2C3=C(C=C4[C@@]21[C@@H]1CC[C@H]4C1)[C@H]1CC3CC1"),
]

CROWDED_RINGS = [
    ("cyclic pentapeptide with two cysteines", "C(C[C@H]1C(=O)N[C@@H](Cc2ccccc2)C(=O)N[C@@H](CS)C(=O)N[C@@H](CS)C(=O)NCC(=O)N1)(C)C"),
    ("cyclic disulfide pentapeptide", "C(N[C@H](C(O)=O)Cc1ccccc1)([C@H]1C(C)(C)SSC(C)(C)[C@@H](NC(=O)[C@H](Cc2ccc(O)cc2)N)"
     "C(=O)NCC(=O)N[C@@H](Cc2ccc(F)cc2)C(=O)N1)=O"),
]

FLAT_MACROCYCLES = [
    ("chlorin phytyl ester", "C=Cc1c(C)c2cc3nc(c(C(=O)C(=O)O)c4nc(cc5[nH]c(cc1[nH]2)c(C=O)c5CC)C(C)=C4C(=O)O)"
     "[C@@H](CCC(=O)OC/C=C(\\C)CCC[C@H](C)CCC[C@H](C)CCCC(C)C)[C@@H]3C"),
    ("tritolyl porphyrin glycosyl amide", "Cc1ccc(-c2c3nc(c(-c4ccc(C)cc4)c4ccc([nH]4)c(-c4ccc(NC(=O)C(N)CO[C@@H]5O"
     "[C@H](CO)[C@@H](O)[C@H](O)[C@H]5O)cc4)c4ccc([nH]4)c(-c4ccc(C)cc4)c4nc2C=C4)C=C3)cc1"),
]

FOLDED_CHAINS = [
    ("thiazole dienone macrolactam", "C/C1=C\\C(O)C(=O)/C=C/C=Cc2csc(n2)C(C)NC(=O)CC2(CC1)S(=O)SC(=O)C2(C)O"),
    ("methylene-bridged trisaccharide ring", "CO[C@H]1O[C@H](CO)[C@H]2OCOC[C@@H]3O[C@@H](O[C@@H]4[C@@H](O[C@@H]2[C@@H]1O)"
     "O[C@H](CO)[C@@H](O)[C@@H]4O)[C@H](NC(C)=O)[C@@H](O)[C@@H]3O"),
]

FLATTENED_CENTRES = [
    ("benzothiazolyl spiro epoxide adamantane", "c1ccc2sc(C34C[C@@H]5CC(C[C@@H](C5)C3)C43CO3)nc2c1"),
]

FUSED_AROMATIC = [
    ("furyl tetrahydrofuroquinoline", "Clc1ccc2c(c1)[C@H]1OCC[C@@H]1[C@@H](c1ccco1)N2"),
    ("estradiol", "C[C@]12CC[C@@H]3c4ccc(O)cc4CC[C@H]3[C@@H]1CC[C@@H]2O"),
    ("cyclopentaquinoline amide", "O=C(c1ccc2c(c1)[C@@H]1C=CC[C@H]1[C@@H](c1ccc(Cl)cc1Cl)N2)N1CCCCC1"),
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
    here = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(here / "tests" / "data" / "molecules" / "open_cages_2d.sdf"))
    parser.add_argument("--crowded-out", default=str(here / "tests" / "data" / "molecules" / "crowded_rings_2d.sdf"))
    parser.add_argument("--flat-out", default=str(here / "tests" / "data" / "molecules" / "flat_macrocycles_2d.sdf"))
    parser.add_argument("--folded-out", default=str(here / "tests" / "data" / "molecules" / "folded_chains_2d.sdf"))
    parser.add_argument("--flattened-out",
                        default=str(here / "tests" / "data" / "molecules" / "flattened_centres_2d.sdf"))
    parser.add_argument("--fused-out", default=str(here / "tests" / "data" / "molecules" / "fused_aromatic_2d.sdf"))
    args = parser.parse_args()
    write(args.out, MOLECULES)
    write(args.crowded_out, CROWDED_RINGS)
    write(args.flat_out, FLAT_MACROCYCLES)
    write(args.folded_out, FOLDED_CHAINS)
    write(args.flattened_out, FLATTENED_CENTRES)
    write(args.fused_out, FUSED_AROMATIC)


if __name__ == "__main__":
    main()
