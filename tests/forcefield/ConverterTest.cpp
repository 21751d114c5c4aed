// The 2D-to-3D converter: its atoms and bonds, its set-up (rings, ring systems, chains, links), its geometry
// services, the time limit, and the model's import through it (write-back, serial numbers, failures that
// leave the model as it was).
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/MatrixTemplate3D.h"
#include "model/containers/ModelView.h"
#include "model/containers/ProcessSwitches.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/ZMatrixMeasures.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelConvertor.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/ConverterSamples.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/support/KekuleSamples.h"

namespace {

using converter_samples::Core;
using converter_samples::CoreAtom;
using converter_samples::CoreBond;
using converter_samples::Smiles;
using ConverterTest = converter_samples::ConverterFixture;

// ---- Converter atoms and bonds ----

TEST_F(ConverterTest, ConverterAtomsMirrorTheirCoreAtoms) {
    auto molecule = Core({{6, {1, 2, 3}}, {229, {}}, {229, {}}, {8, {}}, {6, {}}, {1, {}}},
                         {{0, 3, 2}, {0, 4, 3}, {0, 5, 6}, {4, 5, 1}});
    molecule->GetAtom(0)->m_charge = -1;
    molecule->GetAtom(1)->m_label = "Lp";
    molecule->GetAtom(2)->m_label = "X";
    std::vector<vrtAtom> atoms;
    for (int i = 0; i < molecule->GetNA(); ++i)
        atoms.emplace_back(molecule.get(), i);
    EXPECT_EQ(atoms[1].symbol, "Lp");
    EXPECT_EQ(atoms[2].symbol, hv::gPeriodicTable->GetSymbol(229)) << "the label decides only with \"Lp\"";
    EXPECT_FALSE(atoms[1].IsRealAtom());
    EXPECT_EQ(atoms[0].serialNumber, 1);
    EXPECT_EQ(atoms[5].GetSerialNumber(), 6);
    EXPECT_EQ(atoms[0].formalCharge, -1);
    EXPECT_DOUBLE_EQ(atoms[0].GetPartialCharge(), -1.0);
    for (double value : {atoms[0].distance, atoms[0].angle, atoms[0].dihedral})
        EXPECT_DOUBLE_EQ(value, 181.0);

    // A copy (as the ring-block optimiser makes) reads and writes the same core atom.
    vrtAtom copy(atoms[0]);
    copy.SetXYZ(Point3D(4, 5, 6));
    EXPECT_DOUBLE_EQ(atoms[0].GetXYZ().y, 5.0);
    EXPECT_DOUBLE_EQ(molecule->GetAtom(0)->GetXYZ().z, 6.0);

    std::vector<std::unique_ptr<vrtBond>> bonds;
    for (int j = 0; j < molecule->GetNB(); ++j) {
        mkBond* core = molecule->GetBond(j);
        bonds.push_back(std::make_unique<vrtBond>(&atoms[core->m_iatm1], &atoms[core->m_iatm2], core, j));
        atoms[core->m_iatm1].AddBond(bonds.back().get());
        atoms[core->m_iatm2].AddBond(bonds.back().get());
    }
    EXPECT_EQ(atoms[0].GetPiBondWeight(), 2 + 4 + 1) << "codes 2, 3 and 6 count 2, 4 and 1";
    EXPECT_EQ(bonds[2]->GetOrder(), 6) << "a new bond keeps the raw core code";
    EXPECT_EQ(atoms[0].FindBondTo(&atoms[4]), bonds[1].get());
    EXPECT_EQ(bonds[1]->GetOtherAtom(&atoms[0]), &atoms[4]);
    EXPECT_EQ(bonds[1]->GetOtherAtom(&atoms[3]), &atoms[0]) << "any atom but the first gives the first";

    std::vector<vrtBond*> listed{bonds[0].get()};
    EXPECT_TRUE(atoms[0].CollectBonds(listed, 1, false));
    EXPECT_TRUE(listed.empty()) << "no neighbour is visited";
    atoms[4].visited = 1;
    atoms[0].CollectBonds(listed, 1, false);
    EXPECT_EQ(listed, std::vector<vrtBond*>{bonds[1].get()});
    atoms[0].CollectBonds(listed, 2, false);
    EXPECT_EQ(listed.size(), 2u);
    std::vector<vrtAtom*> neighbours;
    EXPECT_EQ(atoms[0].GetNeighbours(neighbours, &atoms[3]), 3);
    EXPECT_EQ(neighbours, (std::vector<vrtAtom*>{&atoms[4], &atoms[5]}));

    // Filler: one real bond and the neighbour's rectification type. Two real bonds never fill.
    AtomTypeEntry hydrogen;
    AtomTypeEntry carbon;
    carbon.RectificationType = &hydrogen;
    atoms[3].atomType = &hydrogen;
    atoms[0].rectificationType = &hydrogen;
    EXPECT_TRUE(atoms[3].IsFiller());
    atoms[5].atomType = &hydrogen;
    atoms[4].rectificationType = &hydrogen;
    EXPECT_FALSE(atoms[5].IsFiller()) << "two real bonds";
    EXPECT_FALSE(atoms[4].IsFiller()) << "no type";
    EXPECT_EQ(atoms[4].GetGeometryIndex(), 0);
    EXPECT_DOUBLE_EQ(atoms[4].GetIdealBondAngle(), 0.0);
}

TEST_F(ConverterTest, PerTyperStoreGrowsForAtomsAddedLater) {
    auto molecule = Smiles("CCO");
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), true));
    const auto* typer = reinterpret_cast<const VrtFFAtomTyper*>(&converter);
    auto* type = reinterpret_cast<VrtFFAtomType*>(&molecule);
    converter.SetAtomType(typer, converter.GetAtom(0), type);
    converter.SetCharge(typer, converter.GetAtom(0), 0.5);
    // An atom added after the first store (a hydrogen) is stored and read back, not lost.
    molecule->AppendAtom(mkNewAtom(1, 0, 0, 0));
    converter.atoms.push_back(new vrtAtom(molecule.get(), 3));
    converter.SetAtomType(typer, converter.GetAtom(3), type);
    converter.SetCharge(typer, converter.GetAtom(3), 0.25);
    EXPECT_EQ(converter.GetAtomType(typer, converter.GetAtom(3)), type);
    EXPECT_DOUBLE_EQ(converter.GetCharge(typer, converter.GetAtom(3)), 0.25);
    EXPECT_EQ(converter.GetAtomType(typer, converter.GetAtom(1)), nullptr);
    const auto* other = reinterpret_cast<const VrtFFAtomTyper*>(&typer);
    EXPECT_EQ(converter.GetAtomType(other, converter.GetAtom(0)), nullptr);
    EXPECT_DOUBLE_EQ(converter.GetCharge(other, converter.GetAtom(0)), 0.0);
    vrtAtom beyond(molecule.get(), 3);
    beyond.index = 40;
    EXPECT_EQ(converter.GetAtomType(typer, &beyond), nullptr);
}

// ---- Set-up ----

TEST_F(ConverterTest, SetupCutsRingSystemsAndChains) {
    struct Case {
        const char* smiles;
        std::vector<int> blockKinds; // in block order
        std::vector<int> links;      // per block
        int junctions;
    };
    const Case cases[] = {
        {"C", {1}, {0}, 0},
        {"c1ccccc1", {2}, {0}, 0},
        {"c1ccc2ccccc2c1", {2}, {0}, 2},
        {"C1CCC2(CC1)CCC2", {2}, {0}, 1},
        {"c1ccccc1-c1ccccc1", {2, 2}, {1, 1}, 0},
        {"CCc1ccccc1CO", {2, 1, 1}, {2, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
        ASSERT_EQ(converter.GetNumAtoms(), molecule->GetNA());
        ASSERT_EQ(converter.GetNumBonds(), molecule->GetNB());
        int junctions = 0;
        for (int i = 0; i < converter.GetNumAtoms(); ++i) {
            vrtAtom* atom = converter.atoms[static_cast<std::size_t>(i)];
            EXPECT_EQ(atom->GetIndex(), i);
            ASSERT_GE(atom->block, 0);
            const auto& members = converter.blocks[static_cast<std::size_t>(atom->block)].atoms;
            EXPECT_NE(std::find(members.begin(), members.end(), atom), members.end());
            EXPECT_NE(atom->atomType, nullptr) << atom->symbol << i + 1;
            junctions += atom->ringJunction;
        }
        for (vrtBond* bond : converter.bonds) {
            EXPECT_NE(bond->atom1->FindBondTo(bond->atom2), nullptr);
            EXPECT_NE(bond->atom2->FindBondTo(bond->atom1), nullptr);
            EXPECT_EQ(bond->inBlock != 0,
                      bond->atom1->block == bond->atom2->block &&
                          converter.blocks[static_cast<std::size_t>(bond->atom1->block)].kind == 2);
        }
        std::vector<int> kinds;
        std::vector<int> links;
        for (const auto& block : converter.blocks) {
            kinds.push_back(block.kind);
            links.push_back(static_cast<int>(block.links.size()));
            for (const auto& link : block.links) {
                EXPECT_EQ(link.atom1, nullptr);
                EXPECT_EQ(static_cast<vrtAtom*>(link.atom2)->block, link.otherBlock);
                EXPECT_NE(static_cast<const vrtAtom*>(link.insideAtom)->block, link.otherBlock);
            }
        }
        EXPECT_EQ(kinds, c.blockKinds);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(junctions, c.junctions);
        for (const auto& ring : converter.rings) {
            // Ordered along the ring: each atom is bonded to the next.
            for (std::size_t k = 0; k < ring.atoms.size(); ++k)
                EXPECT_NE(ring.atoms[k]->FindBondTo(ring.atoms[(k + 1) % ring.atoms.size()]), nullptr);
        }
    }
}

TEST_F(ConverterTest, SetupTranslatesCoreOrdersAndGivesLonePairsTheirType) {
    auto molecule = Core({{6, {0, 0, 0}}, {6, {1.4, 0, 0}}, {8, {2.1, 1.2, 0}}, {229, {3, 3, 0}}},
                         {{0, 1, 6}, {1, 2, 2}, {2, 3, 1}});
    molecule->GetAtom(3)->m_label = "Lp";
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), true));
    // The delocalised bond keeps its mark (its order is the perception's Kekule order).
    EXPECT_TRUE(converter.bonds[0]->IsDelocalized());
    EXPECT_EQ(converter.bonds[1]->order, 2);
    EXPECT_FALSE(converter.bonds[1]->IsDelocalized());
    std::vector<const AtomTypeEntry*> lonePairs;
    gBuildingAtomTypeTable->FindAllBySymbol("Lp", lonePairs);
    ASSERT_FALSE(lonePairs.empty());
    EXPECT_EQ(converter.atoms[3]->atomType, lonePairs.front());
}

// The name of the type that the converter's set-up gives atom n of the SMILES (of the element given, when one
// is), or what went wrong.
std::string TypeNameOf(const char* smiles, int n, const char* symbol = nullptr) {
    auto molecule = converter_samples::Smiles(smiles);
    Vrt2DStructureConverter converter;
    if (!converter.Setup(molecule.get(), false)) return "set-up failed: " + converter.GetFailure();
    const vrtAtom* atom = converter.atoms[static_cast<std::size_t>(n)];
    if (symbol && atom->symbol != symbol) return "atom is " + atom->symbol;
    return atom->atomType ? atom->atomType->Name : "untyped";
}

// The rules type a ring nitrogen without its hydrogen as the pyridine nitrogen, whose bent geometry put
// the third neighbour of an N-substituted or ring-fusion nitrogen out of the ring's plane: with three
// neighbours in a delocalised ring it is the pyrrole nitrogen. A two-connected nitrogen stays as typed.
TEST_F(ConverterTest, ThreeConnectedAromaticNitrogensArePlanar) {
    const struct {
        const char* smiles;
        int nitrogen;
        const char* type;
    } cases[] = {
        {"Cn1cccc1", 1, "N Pyrrole"},      {"c1ccccc1-n1cccn1", 6, "N Pyrrole"},
        {"c1ccc2nccn2c1", 7, "N Pyrrole"}, // the fusion nitrogen of imidazo[1,2-a]pyridine
        {"c1ccc2nccn2c1", 4, "N Azole"},   // two-connected, in a five-ring: kept
        {"c1ccncc1", 3, "N Pyridine"},     {"c1cc[nH]c1", 3, "N Pyrrole"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeNameOf(c.smiles, c.nitrogen, "N"), c.type) << c.smiles;
}

// Charged atoms as drawings give them are typed: the singly bonded oxide oxygen of an alkoxide, phenolate,
// sulfonate or perchlorate, the thiolate sulphur, the ends and the linear centre of an azide, the
// phosphonium, halide ions and alkali cations. Without their rows they were left untyped and reported.
TEST_F(ConverterTest, ChargedAtomsOfDrawingsAreTyped) {
    const struct {
        const char* smiles;
        int atom;
        const char* type;
    } cases[] = {
        {"CC[O-]", 2, "O Oxide"},
        {"[O-]c1ccccc1", 0, "O Oxide"},
        {"CS(=O)(=O)[O-]", 4, "O Oxide"},
        {"[O-][Cl+3]([O-])([O-])[O-]", 1, "Cl Perchlorate"},
        {"CC[S-]", 2, "S Thiolate"},
        {"CN=[N+]=[N-]", 2, "N Azide Center"},
        {"CN=[N+]=[N-]", 3, "N Azide End"},
        {"C[P+](C)(C)[O-]", 1, "P Phosphonium"},
        {"[Na+].[Cl-]", 0, "Na Ion"},
        {"[Na+].[Cl-]", 1, "Cl Chloride"},
        {"[K+].[Br-]", 0, "K Ion"},
        {"[Li+].[I-]", 1, "I Iodide"},
        // The azide's end only beside the azide's centre: the nitrile nitrogen's bond length to an allene
        // carbon (1.14 A) would be taken for a ketenimine anion's C=N.
        {"CC=C=[N-]", 3, "untyped"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeNameOf(c.smiles, c.atom), c.type) << c.smiles << " atom " << c.atom;
}

// ---- Geometry services ----

TEST_F(ConverterTest, PerceiveBondsTakesOrdersFromDistances) {
    const double s = 2 * gElementTable->GetCovRadByNumber(6);
    struct Case {
        double ratio;
        int order; // 0: no bond
    };
    // Atoms at one place (no coordinates, as a SMILES gives them) are not bonded.
    for (const Case& c : {Case{0.78, 3}, Case{0.87, 2}, Case{0.91, 6}, Case{0.95, 1}, Case{1.1, 0},
                          Case{1.3, 0}, Case{0.0, 0}, Case{0.001, 0}}) {
        SCOPED_TRACE(c.ratio);
        auto molecule = Core({{6, {0, 0, 0}}, {6, {c.ratio * s, 0, 0}}}, {});
        Vrt2DStructureConverter converter;
        converter.molecule = molecule.get();
        EXPECT_EQ(converter.PerceiveBonds(0.1), c.order ? 1 : 0);
        if (c.order) EXPECT_EQ(molecule->GetBond(0)->m_order, c.order);
        EXPECT_EQ(converter.PerceiveBonds(0.1), 0) << "a molecule with bonds is left alone";
    }
    // Hydrogen never takes a multiple bond; oxygen with one neighbour may.
    const double hh = 2 * gElementTable->GetCovRadByNumber(1);
    auto h2 = Core({{1, {0, 0, 0}}, {1, {0.8 * hh, 0, 0}}}, {});
    Vrt2DStructureConverter converter;
    converter.molecule = h2.get();
    ASSERT_EQ(converter.PerceiveBonds(0.1), 1);
    EXPECT_EQ(h2->GetBond(0)->m_order, 1);
    EXPECT_EQ(converter.MaxBondElectrons(8, 0), 4);
    EXPECT_EQ(converter.MaxBondElectrons(1, 5), 2);
    EXPECT_EQ(converter.MaxBondElectrons(999, 0), 8) << "an element the type table lacks";
    EXPECT_GT(converter.MaxBondElectrons(16, 2), 2);
}

TEST_F(ConverterTest, ChargeShiftsByElementClass) {
    struct Case {
        const char* symbol;
        int charge;
        int shift;
    };
    for (const Case& c :
         {Case{"C", 2, 2}, Case{"Cl", -2, -2}, Case{"Na", 2, -2}, Case{"H", -2, 2}, Case{"S", -2, -2},
          Case{"S", 2, 0}, Case{"P", 2, 2}, Case{"P", -2, 0}, Case{"Xe", 2, 0}, Case{"c", 2, 0}})
        EXPECT_EQ(ChargeElectronShift(c.symbol, c.charge), c.shift) << c.symbol << " " << c.charge;
}

TEST_F(ConverterTest, ThreeDimensionalCoordinatesAreTold) {
    struct Case {
        const char* what;
        std::vector<Point3D> points;
        bool threeD;
    };
    const Case cases[] = {
        {"flat at z 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
        {"three atoms", {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}}, false},
        {"on one line with z", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {-1, -1, -1}}, false},
        {"all at one point", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, false},
        {"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},
        {"tilted plane, both sides of the first line", {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, -1, 0}}, true},
        {"tilted plane, one side", {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 2, 1}}, false},
    };
    for (const Case& c : cases) {
        std::vector<CoreAtom> atoms;
        for (const Point3D& p : c.points)
            atoms.push_back({6, p});
        auto molecule = Core(atoms, {});
        EXPECT_EQ(HasThreeDCoordinates(molecule.get()), c.threeD) << c.what;
        EXPECT_EQ(GetMoleculeImportBridge().Has3DCoordinates(*molecule), c.threeD) << c.what;
    }
    EXPECT_FALSE(HasThreeDCoordinates(nullptr));
}

TEST_F(ConverterTest, RectanglesAndSignedAngles) {
    ConverterRect empty;
    ConverterRect r{1, 2, 3, 4};
    EXPECT_TRUE(empty.IsEmpty());
    const ConverterRect u = UnionRect(empty, r);
    EXPECT_EQ(std::vector<double>({u.minY, u.minX, u.maxY, u.maxX}), std::vector<double>({1, 2, 3, 4}));
    ConverterRect line{5, 0, 5, 1};
    ConverterRect other{5, 3, 5, 7};
    EXPECT_FALSE(line.Include(other)) << "no height";
    EXPECT_DOUBLE_EQ(line.maxX, 7.0);
    EXPECT_TRUE(r.Include(ConverterRect{-1, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(r.minY, -1.0);

    const double pi = std::acos(-1.0);
    struct Case {
        Point3D a;
        Point3D b;
        double angle;
    };
    for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}, pi / 2}, Case{{0, 1, 0}, {1, 0, 0}, -pi / 2},
                          Case{{1, 0, 0}, {-1, 0, 0}, pi}, Case{{-1, 0.001, 0}, {-1, -0.001, 0}, 0.002},
                          Case{{1, 0, 5}, {1, 0, -5}, 0.0}})
        EXPECT_NEAR(SignedAngle2D(c.a, Point3D(0, 0, 0), c.b), c.angle, 1e-6);
}

TEST_F(ConverterTest, RingOrderAndChainPathsNeedNoChordlessCycleOrShallowChain) {
    // A ring listed A, C, B with A bonded first to B: A, B, C.
    auto triangle = Smiles("C1CC1");
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(triangle.get(), false));
    ASSERT_EQ(converter.rings.size(), 1u);
    auto& ring = converter.rings[0];
    vrtAtom* a = converter.atoms[0];
    vrtAtom* b = converter.atoms[1];
    vrtAtom* c = converter.atoms[2];
    ring.atoms = {a, c, b};
    converter.OrderRingAtoms(0);
    EXPECT_EQ(ring.atoms, (std::vector<vrtAtom*>{a, b, c}));

    // A ring list with a chord (bicyclobutane's four atoms as one list): every atom once, no endless walk.
    auto bicycle = Smiles("C12CC1C2");
    ASSERT_TRUE(converter.Setup(bicycle.get(), true));
    Vrt2DStructureConverter::ConverterRing four;
    four.atoms = converter.atoms;
    converter.rings = {four};
    converter.OrderRingAtoms(0);
    EXPECT_EQ(std::set<vrtAtom*>(converter.rings[0].atoms.begin(), converter.rings[0].atoms.end()),
              std::set<vrtAtom*>(converter.atoms.begin(), converter.atoms.end()));
    EXPECT_EQ(converter.rings[0].atoms.size(), 4u);

    // A chain far longer than a call stack allows recursion for: one path through every atom.
    const int n = 400000;
    mkMolecule chain;
    for (int i = 0; i < n; ++i)
        chain.AppendAtom(mkNewAtom(6, i, 0, 0));
    for (int i = 0; i + 1 < n; ++i)
        chain.AppendBond(mkNewBond(i, i + 1, 1));
    Vrt2DStructureConverter walker;
    walker.molecule = &chain;
    Vrt2DStructureConverter::ConverterBlock block;
    block.kind = Vrt2DStructureConverter::kChainBlock;
    for (int i = 0; i < n; ++i) {
        walker.atoms.push_back(new vrtAtom(&chain, i));
        walker.atoms.back()->block = 0;
    }
    for (int j = 0; j + 1 < n; ++j)
        walker.bonds.push_back(new vrtBond(walker.atoms[j], walker.atoms[j + 1], chain.GetBond(j), j));
    walker.LinkBondsToAtoms();
    block.atoms = walker.atoms;
    walker.blocks.push_back(block);
    std::vector<std::vector<vrtAtom*>> paths;
    walker.SplitChainBlock(0, paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), static_cast<std::size_t>(n));
}

TEST_F(ConverterTest, ChainTurnsAreMarkedOnlyWhereTheDrawingBendsTwiceTheSameWay) {
    struct Case {
        const char* what;
        std::vector<Point3D> points;
        std::vector<int> sameTurn;
    };
    const Case cases[] = {
        {"zigzag", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}}, {0, 0, 0, 0, 0}},
        {"U turn", {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 0, 0, 1, 0}},
        // SMILES give no coordinates: every angle is undefined and counts as a zigzag.
        {"all at one point", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<CoreAtom> atoms;
        std::vector<CoreBond> bonds;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            atoms.push_back({6, c.points[i]});
            if (i) bonds.push_back({static_cast<int>(i - 1), static_cast<int>(i), 1});
        }
        auto molecule = Core(atoms, bonds);
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false));
        ASSERT_EQ(converter.blocks.size(), 1u);
        converter.MarkChainTurns(0);
        std::vector<int> marks;
        for (const vrtAtom* atom : converter.atoms)
            marks.push_back(atom->sameTurn);
        EXPECT_EQ(marks, c.sameTurn) << c.what;
    }
}

TEST_F(ConverterTest, UnbondedAtomsAreLaidOutInARow) {
    auto molecule = Core({{6, {0, 0, 0}}, {8, {30, 7, 0}}, {7, {-40, 2, 0}}}, {});
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), false));
    EXPECT_EQ(molecule->GetNB(), 0) << "too far apart to bond";
    ASSERT_EQ(converter.blocks.size(), 3u);
    ASSERT_TRUE(converter.Convert(false, false)) << converter.GetFailure();
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(molecule->GetAtom(i)->GetXYZ().x - molecule->GetAtom(i - 1)->GetXYZ().x, 1.5, 1e-9);
        EXPECT_NEAR(molecule->GetAtom(i)->GetXYZ().y, 0.0, 1e-9);
    }
}

// The largest block is put back on its input coordinates after any rigid motion (and the whole structure
// moves with it).
TEST_F(ConverterTest, AlignmentUndoesARigidMotion) {
    auto molecule = Core({{6, {0.0, 0.0, 0.0}},
                          {6, {1.52, 0.0, 0.0}},
                          {8, {2.03, 1.35, 0.0}},
                          {6, {-0.6, -0.9, 1.1}},
                          {7, {2.1, -0.8, -1.0}},
                          {17, {9.0, 9.0, 9.0}}},
                         {{0, 1, 1}, {1, 2, 1}, {0, 3, 1}, {1, 4, 1}});
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), false));
    std::vector<Point3D> input;
    for (int i = 0; i < molecule->GetNA(); ++i)
        input.push_back(molecule->GetAtom(i)->GetXYZ());
    converter.referencePositions = input;
    const double angles[][3] = {{0.3, -1.2, 2.0}, {3.0, 0.1, -0.7}};
    for (const auto& a : angles) {
        hv::MatrixTemplate3D<double> motion;
        motion.RotateX(a[0]);
        motion.RotateY(a[1]);
        motion.RotateZ(a[2]);
        for (vrtAtom* atom : converter.atoms) {
            Point3D p = motion.TransformPoint(atom->GetXYZ());
            atom->SetXYZ(p.x + 4.0, p.y - 2.5, p.z + a[0]);
        }
        converter.AlignToInputGeometry();
        for (std::size_t i = 0; i + 1 < input.size(); ++i)
            EXPECT_NEAR(converter.atoms[i]->GetXYZ().DistanceTo(input[i]), 0.0, 1e-6) << i;
        EXPECT_NEAR(converter.atoms[5]->GetXYZ().DistanceTo(input[5]), 0.0, 1e-6)
            << "the lone chlorine moves along";
    }
}

// Bonds from distances give the connectivity of cdk2's 3D structures (hydrogens included) with every bond
// taken away.
TEST_F(ConverterTest, PerceivedBondsMatchCdk2Connectivity) {
    if (!std::filesystem::exists(samples::kCdk2)) GTEST_SKIP() << "rdkit-data's cdk2.sdf is not installed";
    int molecules = 0;
    int agreed = 0;
    std::string differing;
    for (const auto& file : samples::ReadSDFile(samples::kCdk2)) {
        ++molecules;
        mkMolecule bare;
        for (int i = 0; i < file->GetNA(); ++i)
            bare.AppendAtom(file->GetAtom(i)->Clone());
        Vrt2DStructureConverter converter;
        converter.molecule = &bare;
        converter.PerceiveBonds(0.1);
        auto pairs = [](const mkMolecule& m) {
            std::set<std::pair<int, int>> out;
            for (int j = 0; j < m.GetNB(); ++j)
                out.emplace(std::min(m.GetBond(j)->m_iatm1, m.GetBond(j)->m_iatm2),
                            std::max(m.GetBond(j)->m_iatm1, m.GetBond(j)->m_iatm2));
            return out;
        };
        if (pairs(bare) == pairs(*file))
            ++agreed;
        else
            differing += " " + std::to_string(molecules);
    }
    EXPECT_EQ(molecules, 47);
    EXPECT_EQ(agreed, 47) << "differing:" << differing;
}

// The report's close-contact rule passes relaxed, correct geometry: molecules as a force field minimises
// them (crowded alkanes, a sugar, a steroid, internal hydrogen bonds; tools/peers/mmff_relaxed_fixtures.py)
// and cdk2's 3D structures, each checked over its own coordinates with its hydrogens.
TEST_F(ConverterTest, RelaxedStructuresHaveNoCloseContacts) {
    std::vector<std::string> files{std::string(VERANTH_TEST_DATA) + "/molecules/mmff_relaxed.sdf"};
    if (std::filesystem::exists(samples::kCdk2)) files.push_back(samples::kCdk2);
    int checked = 0;
    for (const std::string& file : files) {
        for (const auto& molecule : samples::ReadSDFile(file)) {
            SCOPED_TRACE(file + ": " + molecule->m_name);
            Vrt2DStructureConverter converter;
            ASSERT_TRUE(converter.Setup(molecule.get(), true)) << converter.GetFailure();
            converter.CheckConversion();
            EXPECT_EQ(converter.message.find("atomVDWError"), std::string::npos) << converter.message;
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
}

TEST_F(ConverterTest, FusionAtomsAndRadii) {
    auto molecule = Smiles("C1CCC2CCCCC2C1");
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), false));
    std::vector<vrtAtom*> fusion;
    converter.GetFusionAtoms(0, fusion);
    ASSERT_EQ(fusion.size(), 2u);
    for (const vrtAtom* atom : fusion)
        EXPECT_TRUE(atom->ringJunction);
    converter.GetFusionAtoms(5, fusion);
    EXPECT_TRUE(fusion.empty());

    std::vector<const AtomTypeEntry*> carbons;
    gBuildingAtomTypeTable->FindAllBySymbol("C", carbons);
    ASSERT_FALSE(carbons.empty());
    EXPECT_DOUBLE_EQ(converter.AtomRadius(converter.atoms[0]), carbons.front()->VDW);
    vrtAtom stranger(*converter.atoms[0]);
    stranger.symbol = "Zz";
    EXPECT_DOUBLE_EQ(converter.AtomRadius(&stranger), 1.5);
}

TEST_F(ConverterTest, ZMatrixMeasuresAndCollinearity) {
    auto molecule = Smiles("CCCC");
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), true));
    const VrtAtom* a = converter.atoms[0];
    const VrtAtom* b = converter.atoms[1];
    const VrtAtom* c = converter.atoms[2];
    const VrtAtom* d = converter.atoms[3];
    const AtomPointMap points{{a, {1, 0, 0}}, {b, {0, 0, 0}}, {c, {0, 1, 0}}, {d, {0, 1, 1}}};
    EXPECT_DOUBLE_EQ(MeasureDistance(points, a, c), std::sqrt(2.0));
    EXPECT_NEAR(MeasureAngle(points, a, b, c), 90.0, 1e-12);
    EXPECT_NEAR(std::fabs(MeasureDihedral(points, a, b, c, d)), 90.0, 1e-9);
    EXPECT_THROW(MeasureDistance(AtomPointMap{{a, {1, 0, 0}}}, a, b), std::out_of_range)
        << "b was never entered";
    struct Case {
        Point3D p3;
        bool collinear;
    };
    for (const Case& k : {Case{{-1, 0, 0}, true}, Case{{-1, 0.001, 0}, true}, Case{{-1, 0.01, 0}, false},
                          Case{{1, 0.001, 0}, true}, Case{{0, 1, 0}, false}})
        EXPECT_EQ(ArePointsNearlyCollinear({1, 0, 0}, {0, 0, 0}, k.p3, 0.1), k.collinear) << k.p3.y;
}

// Large structures end within the time limit. C60 (every bond delocalised, every atom at one point) and
// a ring of 150 carbons convert, hydrogens included, reading the clock as they go (on the process's own
// clock, with a limit far above any working run, so that the sanitizers or a loaded machine do not stop
// them; their speed is a benchmark's matter). With a clock that moves on by 1 ms at each reading and a
// limit of half the readings of a whole run, each stops at the first reading past its limit, within the
// limit and a tenth, and says so.
TEST_F(ConverterTest, LargeStructuresEndWithinTheTimeLimit) {
    const auto fullerene = [] {
        auto molecule = std::make_unique<mkMolecule>();
        kekulesample::Build(kekulesample::Fullerene(1), *molecule);
        for (int i = 0; i < molecule->GetNA(); ++i)
            molecule->GetAtom(i)->XYZ() = Point3D(0.0, 0.0, 0.0);
        return molecule;
    };
    const auto macrocycle = [] { return Smiles("C1" + std::string(148, 'C') + "C1"); };
    const struct {
        std::function<std::unique_ptr<mkMolecule>()> make;
        std::size_t atoms; // with hydrogens
    } cases[] = {{fullerene, 60}, {macrocycle, 450}};
    for (const auto& c : cases) {
        const auto& make = c.make;
        auto molecule = make();
        ASSERT_TRUE(molecule);
        SCOPED_TRACE(molecule->GetNA());
        int readings = 0;
        {
            // The process's own clock, its readings counted.
            Vrt2DStructureConverter converter(
                nullptr, ConvertOptions{600.0, [&readings] {
                                            ++readings;
                                            return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
                                        }});
            ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
            ASSERT_TRUE(converter.Convert(true, false)) << converter.GetFailure();
            EXPECT_EQ(converter.atoms.size(), c.atoms);
        }
        ASSERT_GE(readings, 20) << "the run reads the clock often enough to be stopped midway";

        auto again = make();
        int ticks = 0;
        const double limit = 0.001 * (readings / 2);
        double last = 0.0;
        Vrt2DStructureConverter converter(nullptr,
                                          ConvertOptions{limit, [&] { return last = 0.001 * ticks++; }});
        const bool converted = converter.Setup(again.get(), false) && converter.Convert(true, false);
        EXPECT_FALSE(converted);
        EXPECT_NE(converter.GetFailure().find("ran out of time"), std::string::npos)
            << converter.GetFailure();
        EXPECT_LE(last, 1.1 * limit) << "stopped at the first reading past the limit";
    }
}

} // namespace
