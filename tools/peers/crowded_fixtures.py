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
ring systems whose closure crowds their own atoms (a benzylidene acetal's dioxane, a cyclic
phosphonate, a bridged seven-ring sulphite), and ring systems whose closure crowds the atoms they carry
(two hydrogens of a pyrazinoquinoline, a ring hydrogen and a methoxy oxygen across a bridged biaryl's bay,
the hydrogens of a dispiro trioxolane and of a tricyclic thionolactone, the sulphite ring's hydrogen
under a chlorinated bicycle), and a cyclophane of two dibenzobarrelenes whose aryl ether oxygens the
macrocycle's closure left near a right angle to their rings' planes, so that the relaxation's every move
turned their sides, and whose flattening then brought parted pairs back together.

It also writes tests/data/molecules/folded_macrocycles_2d.sdf: large macrocycles from the stereo set whose
conversion laid two atoms on each other, for the test that no two atoms come within 1 A: a hydroxyproline
actinomycin, whose two lactone rings fold over the phenoxazinone, where the turning of branches traded many
crowded pairs for an amide carbon lying on a prolyl nitrogen; and a silyl-protected polyene macrolide with
three acetonides, whose crowded hydrogens the crowding relaxation could not part while its walls gave way
under the pushes.

And it writes tests/data/molecules/bent_planes_2d.sdf: molecules whose conversion left a double or
delocalised bond with its ends and substituents out of one plane, drawn alike, for the test that their
conversions pass their own report. That list too is by hand, from the stereo set, one or two of each kind of
bond found bent: the C=N of a partly saturated ring (a dihydropyrimidine, a pyrazoline, an oxazoline), the C=C
of a ring fused to an aromatic ring, of a chlorinated bicyclic dienone and of a macrocycle, an aromatic ring
under a bridge, and a chain's isothiocyanate. MMFF94 started from those conversions brings every one of these
bonds within the report's plane residual. And tests/data/molecules/twisted_rings_2d.sdf: a cycloheptafuranone
whose fused rings of planar centres, once its bent double bonds were flattened, stood twisted about their
single bonds, for the test that such rings end flat. And tests/data/molecules/bent_cyclophane_2d.sdf: an
imidazolium cyclophane of two estradiols whose bent aromatic rings, pulled flat, bent the estradiols' chairs,
for the test that the flattening keeps every chair.

And it writes tests/data/molecules/wrong_angles_2d.sdf: molecules of the stereo set whose conversion left bond
angles outside the angles the report accepts, drawn alike, for the test that their conversions pass their own
report. That list too is by hand, one or two of each kind: tetrahedral ring-junction carbons of fused and
bridged systems closed to 90-96 degrees (a bridged tetrahydroisochromanone, an indole alkaloid), ring carbons
opened to 127-133 degrees (a pyrrolidine N-oxide lactam, its carbinol open and given either way, a spiro
thiazolidine beta-lactam, a spiro dioxetane adamantane), an ether oxygen at 123.5 degrees (a
staurosporine), a merocyanine's trigonal ring carbon at 80 degrees, a dithiazole's sulphur at 69 degrees, and
an epoxide-bridged ketone whose stereo centre passed through the plane of its neighbours as its pinched
bridgehead was opened. MMFF94, started from those conversions or from ETKDGv3 conformers, brings every one
of these angles into the report's range.

And it writes tests/data/molecules/conjugated_rings_2d.sdf: molecules with a conjugated ring of six pi
electrons that the chemistry core does not take as aromatic, for the test that such rings end flat: two
pyranones fused to partly saturated rings from the stereo set, drawn alike, whose rings the flattening of
their double bonds bent, and two PubChem records as shipped with rdkit-data (pubchem.200.sdf, records 75
and 185), an isoquinolinone whose closure puckered its lactam ring and a benzylaminotropone whose
seven-ring a closure from its drawing left folded.

Run from the source tree: tools/peers/crowded_fixtures.py [--out tests/data/molecules/crowded_2d.sdf]
[--bent-out tests/data/molecules/bent_planes_2d.sdf] [--twisted-out tests/data/molecules/twisted_rings_2d.sdf]
[--cyclophane-out tests/data/molecules/bent_cyclophane_2d.sdf]
[--folded-out tests/data/molecules/folded_macrocycles_2d.sdf]
[--angles-out tests/data/molecules/wrong_angles_2d.sdf]
[--conjugated-out tests/data/molecules/conjugated_rings_2d.sdf]
"""
import argparse
import pathlib

from rdkit import Chem, RDLogger

from open_cage_fixtures import write  # the same drawings, with wedges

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
    ("benzyl pyrazinoquinoline fluorosulphate", "O=S(=O)(OF)C(F)(F)c1ccc2c(c1)CC[C@@H]1CN(Cc3ccccc3)CCN21"),
    ("bridged biaryl mesylamide", "c1c2c(cc3c1OCO3)-c1c3c(cc(OC)c1OC)CCN(S(C)(=O)=O)[C@H]3C2"),
    ("endosulfan, sulphite first", "O=S1OC[C@@H]2[C@H](CO1)[C@]1(Cl)C(Cl)=C(Cl)[C@@]2(Cl)C1(Cl)Cl"),
    ("dispiro trioxolane aminoquinoline", "C[C@H]1CC(C)(C)CC2(C1)OOC1(CCN(CCNc3ccnc4cc(Cl)ccc34)CC1)O2"),
    ("tricyclic thionolactone", "CC1(C)CCC[C@@]2(C)C1CC[C@@]1(C)OC(=S)CC21"),
    ("bis-dibenzobarrelene cyclophane acid",
     "c1c2ccc3c1[C@H]1c4ccc(cc4[C@@H]3C(C(=O)O)=C1C(O)=O)OCc1ccc(c(C(O)=O)c1)COc1cc3c(cc1)[C@H]1C(C(O)=O)="
     "C(C(=O)O)[C@@H]3c3ccc(cc31)OCc1ccc(cc1)CO2"),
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

BENT_PLANES = [
    ("dihydropyrimidine imine", "[C@H]1(NC)NC[C@@H]2/C(=N/[C@@H]3CCC[C@H](Br)C3)N(C)C=N[C@H]2C1"),
    ("macrocyclic disulphide lactam", "c12c(ccc(Br)c1)CNC(=O)[C@H]1CSSCC/C=C/[C@H](CC(=O)N[C@H](C(C)C)C(=O)N1)OC(=O)C2"),
    ("bridged dibenzazocine", "COc1cc2c3c(c1OC)-c1cc4c(cc1C[C@@H]3N(S(C)(=O)=O)CC2)OCO4"),
    ("spiro pyrazoline", "O=C1c2ccccc2OCC12[C@H](c1ccccc1)C(c1ccc([N+](=O)[O-])o1)=NN2c1ccccc1"),
    ("dihydronaphthalene acid", "O=C(O)C1=Cc2cc(O)c(O)cc2[C@@H](c2cc(C(=O)O)oc(=O)c2)[C@@H]1C(=O)O"),
    ("hexachlorobicyclic dienone", "O=C1C(Cl)=C(Cl)[C@@]2(Cl)C(Cl)=C(Cl)[C@@]12Cl"),
    ("aminocyclitol oxazoline", "OCC(CO)NC1=N[C@@H]2[C@H](O1)[C@@H](O)[C@H](O)[C@]2(O)CO"),
    ("isothiocyanate C-glycoside", "O[C@@H]1[C@@H](O)[C@H](C)O[C@@H](c2ccc(CN=C=S)cc2)[C@@H]1O"),
]

TWISTED_RINGS = [
    ("cycloheptafuranone salt", "F[P-](F)(F)(F)(F)F.O=C1[O+]=C2C=CC=CC=C2/C1=C(/c1ccc(Cl)cc1)c1c2cccccc-2oc1=O"),
]

BENT_CYCLOPHANE = [
    ("bis-estradiol imidazolium cyclophane",
     "C#C[C@]1(O)CC[C@H]2[C@@H]3CCc4c(cc5c(O)c4C[n+]4ccn(c4)Cc4cccc(n4)Cn4cc[n+](c4)Cc4c(O)c(cc6c4CC[C@@H]"
     "4[C@@H]6CC[C@@]6(C)[C@H]4CC[C@@]6(O)C#C)C[n+]4ccn(c4)Cc4cccc(n4)Cn4cc[n+](c4)C5)[C@H]3CC[C@@]21C"),
]

WRONG_ANGLES = [
    ("bridged tetrahydroisochromanone", "c12c(c(O)ccc1O)CC1C(=O)CC[C@@]3(O)CO[C@@H]2[C@H]31"),
    ("pyranyl indole alkaloid", "C1(C)=C(C=O)[C@H]2[C@H]([C@@H]3Cc4c5c(n(C)c4C(N3C)C2)cccc5)CO1"),
    ("pyrrolidine N-oxide lactam", "COc1ccc(N2C(=O)[C@H]3C[C@H](C)[N@+](C)([O-])C(O)[C@H]32)cc1"),
    ("pyrrolidine N-oxide lactam, carbinol given",
     "COc1ccc(N2C(=O)[C@H]3C[C@H](C)[N@+](C)([O-])[C@H](O)[C@H]32)cc1"),
    ("pyrrolidine N-oxide lactam, carbinol mirrored",
     "COc1ccc(N2C(=O)[C@H]3C[C@H](C)[N@+](C)([O-])[C@@H](O)[C@H]32)cc1"),
    ("spiro thiazolidine beta-lactam", "CC(=O)N1CSC[C@@]12C(=O)N(S(=O)(=O)c1ccccc1)[C@@H]2c1ccccc1"),
    ("spiro dioxetane adamantane", "C1C2CC3CC(CC1C31OO[C@H]1[C@H](C)O)C2"),
    ("methoxy staurosporine", "O([C@H]1[C@@H](N)C[C@H]2O[C@]1(C)n1c3ccccc3c3c1c1c(c4c3CNC4=O)c3c(cccc3)n12)C"),
    ("benzothiazolylidene merocyanine",
     "CCN1/C(=C/C2=[N+](CC)C(=O)/C(=C/C=C3/Sc4ccccc4N3CC)S2)N(CC)c2cc(S(=O)(=O)C(F)(F)F)ccc21"),
    ("chlorodithiazolylidene furandione", "O=C1COC(=O)/C1=C1/SSN=C1Cl"),
    ("epoxide-bridged pyridine ketone ester",
     "O(c1nc(C)cc2c1c(OC)c1c(c2)CC[C@]23CC[C@H](OC(=O)C4C5C(C)(C)C(C)(C4=O)CC5)[C@@]21O3)C"),
]

CONJUGATED_RINGS = [
    ("pyranone dihydropyran benzodioxole",
     "Cc1cc2c(c(=O)o1)C=C1CC[C@H](C(C)CNCc3ccc4c(c3)OCO4)C[C@@H]1O2"),
    ("pyranonyl dihydronaphthalene acid",
     "OC(c1cc([C@@H]2c3c(cc(O)c(O)c3)C=C(C(O)=O)[C@H]2C(O)=O)cc(=O)o1)=O"),
]
# Records of rdkit-data's PubChem sample, by their place in it (from 1), taken as shipped.
PUBCHEM = "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf"
CONJUGATED_PUBCHEM = [75, 185]


def write_conjugated(path):
    write(path, CONJUGATED_RINGS)
    records = [m for m in Chem.SDMolSupplier(PUBCHEM) if m is not None]
    with open(path, "a") as out:
        for number in CONJUGATED_PUBCHEM:
            mol = records[number - 1]
            mol.SetProp("_Name", "pubchem.200 record %d" % number)
            out.write(Chem.MolToMolBlock(mol) + "$$$$\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--out", default=str(root / "tests" / "data" / "molecules" / "crowded_2d.sdf"))
    parser.add_argument("--bent-out", default=str(root / "tests" / "data" / "molecules" / "bent_planes_2d.sdf"))
    parser.add_argument("--twisted-out", default=str(root / "tests" / "data" / "molecules" / "twisted_rings_2d.sdf"))
    parser.add_argument("--cyclophane-out",
                        default=str(root / "tests" / "data" / "molecules" / "bent_cyclophane_2d.sdf"))
    parser.add_argument("--folded-out", default=str(root / "tests" / "data" / "molecules" / "folded_macrocycles_2d.sdf"))
    parser.add_argument("--angles-out", default=str(root / "tests" / "data" / "molecules" / "wrong_angles_2d.sdf"))
    parser.add_argument("--conjugated-out",
                        default=str(root / "tests" / "data" / "molecules" / "conjugated_rings_2d.sdf"))
    args = parser.parse_args()
    write(args.out, MOLECULES)
    write(args.bent_out, BENT_PLANES)
    write(args.twisted_out, TWISTED_RINGS)
    write(args.cyclophane_out, BENT_CYCLOPHANE)
    write(args.folded_out, FOLDED_MACROCYCLES)
    write(args.angles_out, WRONG_ANGLES)
    write_conjugated(args.conjugated_out)


if __name__ == "__main__":
    main()
