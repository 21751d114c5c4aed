// The converter's placement engine on small hand-built structures: the two geometry primitives, chains grown
// atom by atom (lengths from the tables, tetrahedral zigzag and its same-turn variant, flat sp2 centres,
// straight sp centres), double-bond and centre stereo from the drawing, the fall-backs of the rules, block
// joining, and hydrogen completion with the counts RDKit's AddHs gives.
#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "compat/clock/Clock.h"
#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/RingPlane.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ProcessSwitches.h"
#include "model/geometry/PointGeometry.h"
#include "model/standins/ModelPerception.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/support/BuildFolders.h"

namespace {

double AngleAt(const Point3D& a, const Point3D& centre, const Point3D& b) {
    return AngleBetweenVectors(a - centre, b - centre) * kDegreesPerRadian;
}

// A converter over a molecule built here: atoms by building type name at drawn positions, bonds by order.
// Nothing is perceived or typed by the converter: the types are the ones named.
class HandBuilt {
public:
    struct AtomSpec {
        const char* type;
        int element;
        double x, y;
    };
    struct BondSpec {
        int a, b, order;
    };

    HandBuilt(const std::vector<AtomSpec>& atomSpecs, const std::vector<BondSpec>& bondSpecs) {
        for (const AtomSpec& s : atomSpecs)
            molecule.AppendAtom(mkNewAtom(s.element, s.x, s.y, 0.0));
        for (const BondSpec& s : bondSpecs)
            molecule.AppendBond(mkNewBond(s.a, s.b, s.order));
        Adopt(converter, molecule);
        for (std::size_t i = 0; i < atomSpecs.size(); ++i) {
            vrtAtom* atom = converter.atoms[i];
            if (!atomSpecs[i].type) continue;
            atom->atomType = gBuildingAtomTypeTable->FindByName(atomSpecs[i].type);
            EXPECT_NE(atom->atomType, nullptr) << atomSpecs[i].type;
            if (atom->atomType) atom->rectificationType = atom->atomType->RectificationType;
        }
        converter.AssignGeometryClasses();
    }

    // The converter's atoms and bonds for every atom and bond of the molecule, untyped.
    static void Adopt(Vrt2DStructureConverter& converter, mkMolecule& molecule) {
        converter.molecule = &molecule;
        for (int i = 0; i < molecule.GetNA(); ++i)
            converter.atoms.push_back(new vrtAtom(&molecule, i));
        for (int j = 0; j < molecule.GetNB(); ++j) {
            mkBond* core = molecule.GetBond(j);
            auto* bond = new vrtBond(converter.atoms[static_cast<std::size_t>(core->m_iatm1)],
                                     converter.atoms[static_cast<std::size_t>(core->m_iatm2)], core, j);
            converter.bonds.push_back(bond);
            bond->atom1->AddBond(bond);
            bond->atom2->AddBond(bond);
        }
    }

    vrtAtom* Atom(int i) { return converter.atoms[static_cast<std::size_t>(i)]; }
    Point3D At(int i) { return Atom(i)->GetXYZ(); }

    // Grows the atoms in index order, each from the placed atom it is bonded to (the lowest index),
    // as the chain-block walk does.
    void GrowInOrder(bool honourStereo = true) {
        converter.SetAllVisited(false);
        Atom(0)->visited = 1;
        for (std::size_t i = 1; i < converter.atoms.size(); ++i) {
            vrtAtom* atom = converter.atoms[i];
            vrtAtom* centre = nullptr;
            for (vrtBond* bond : atom->bonds) {
                vrtAtom* other = bond->atom1 == atom ? bond->atom2 : bond->atom1;
                if (other->visited && (!centre || other->index < centre->index)) centre = other;
            }
            ASSERT_NE(centre, nullptr) << "atom " << i << " has no placed neighbour";
            Point3D position;
            if (converter.PlaceNeighbour(atom, centre, position, honourStereo)) atom->SetXYZ(position);
            atom->visited = 1;
        }
    }

    mkMolecule molecule;
    Vrt2DStructureConverter converter;
};

// Converts every molecule of the test data file with the quality check on and expects each report clean:
// no contact, no angle or length off, every double bond flat and every stereo descriptor kept.
void ExpectCleanReports(const char* file, int count) {
    int converted = 0;
    for (const auto& molecule : samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/" + file)) {
        SCOPED_TRACE(molecule->m_name);
        ProcessSwitches saved = GetProcessSwitches();
        GetProcessSwitches().checkConversionQuality = true;
        ConvertOptions options;
        options.timeLimitSeconds = 0.0; // shapes are checked, not speed (the sanitizers are slow)
        Vrt2DStructureConverter converter(nullptr, options);
        const bool ok = converter.Setup(molecule.get(), false) && converter.Convert(true, false);
        GetProcessSwitches() = saved;
        ASSERT_TRUE(ok) << converter.GetFailure();
        EXPECT_EQ(converter.message.find("Error"), std::string::npos) << converter.message;
        EXPECT_EQ(converter.message.find("missingAtomType"), std::string::npos) << converter.message;
        ++converted;
    }
    EXPECT_EQ(converted, count);
}

class ConverterPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        hv::gPeriodicTable->EnsureLoaded();
        InstallFormatCoreHooks();
        InstallModelPerception();
        InstallModelAtomTyping();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    }
    static void TearDownTestSuite() {
        SetModelAtomTyping(nullptr);
        SetOldTypeSetterHooks({});
        DestroyParameterSet();
    }
};

TEST_F(ConverterPlacementTest, MoveToDistanceAndRotateAboutAxis) {
    struct Move {
        Point3D origin, point;
        double length;
        Point3D expected;
    } moves[] = {
        {{1, 1, 1}, {1, 1, 4}, 1.5, {1, 1, 2.5}},
        {{0, 0, 0}, {-3, 4, 0}, 10.0, {-6, 8, 0}},
        {{2, 0, 0}, {2, 0, 0}, 1.2, {3.2, 0, 0}}, // the origin itself goes along +x
    };
    for (const Move& m : moves) {
        Point3D p = m.point;
        Vrt2DStructureConverter::MoveToDistance(m.origin, m.length, p);
        EXPECT_NEAR(p.DistanceTo(m.expected), 0.0, 1e-12) << m.expected.x << " " << m.expected.y;
    }
    struct Turn {
        Point3D centre, point, axis;
        double degrees;
        Point3D expected;
    } turns[] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 90, {0, 0, 1}},   // right-hand rule about +x
        {{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, -90, {0, 0, -1}}, // the axis length does not matter
        {{1, 1, 0}, {2, 1, 0}, {0, 0, 0}, 90, {1, 2, 0}},   // a zero axis is +z, about the centre
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, 120, {0, 1, 0}},  // a third turn about the diagonal
    };
    for (const Turn& t : turns) {
        Point3D r;
        Vrt2DStructureConverter::RotateAboutAxis(t.centre, t.point, t.axis, t.degrees / kDegreesPerRadian, r);
        EXPECT_NEAR(r.DistanceTo(t.expected), 0.0, 1e-12) << t.degrees;
    }
}

// Hexane drawn as a flat zigzag, grown from one end: bonds at the table's alkane length, 109.5 degrees at
// every centre and every torsion anti; a same-turn atom takes the gauche position instead.
TEST_F(ConverterPlacementTest, SaturatedChainIsATetrahedralZigzag) {
    const std::vector<HandBuilt::AtomSpec> carbons = {{"C Alkane", 6, 0, 0},   {"C Alkane", 6, 1.3, 0.75},
                                                      {"C Alkane", 6, 2.6, 0}, {"C Alkane", 6, 3.9, 0.75},
                                                      {"C Alkane", 6, 5.2, 0}, {"C Alkane", 6, 6.5, 0.75}};
    const std::vector<HandBuilt::BondSpec> chain = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}};
    HandBuilt hexane(carbons, chain);
    const int type = hexane.Atom(0)->atomType->TypeNumber;
    const BondStretchRecord* stretch = gBondStretchTable->FindParameters(type, type);
    ASSERT_NE(stretch, nullptr);
    EXPECT_EQ(hexane.Atom(2)->geometryClass, kGeometryClassTetrahedral);
    hexane.GrowInOrder();
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_NEAR(hexane.At(i).DistanceTo(hexane.At(i + 1)), stretch->Length, 1e-9);
    for (int i = 1; i + 1 < 6; ++i)
        EXPECT_NEAR(AngleAt(hexane.At(i - 1), hexane.At(i), hexane.At(i + 1)), 109.5, 1e-6);
    for (int i = 0; i + 3 < 6; ++i)
        EXPECT_NEAR(
            std::fabs(DihedralAngle(hexane.At(i), hexane.At(i + 1), hexane.At(i + 2), hexane.At(i + 3))) *
                kDegreesPerRadian,
            180.0, 1e-6)
            << "torsion from atom " << i;

    HandBuilt turned(carbons, chain);
    for (vrtAtom* atom : turned.converter.atoms)
        atom->block = 0;
    turned.Atom(4)->sameTurn = 1;
    turned.GrowInOrder();
    EXPECT_NEAR(std::fabs(DihedralAngle(turned.At(0), turned.At(1), turned.At(2), turned.At(3))) *
                    kDegreesPerRadian,
                180.0, 1e-6);
    EXPECT_NEAR(std::fabs(DihedralAngle(turned.At(1), turned.At(2), turned.At(3), turned.At(4))) *
                    kDegreesPerRadian,
                60.0, 1e-6)
        << "the same-turn atom sits gauche";
    EXPECT_NEAR(AngleAt(turned.At(2), turned.At(3), turned.At(4)), 109.5, 1e-6);
}

// Trigonal centres stay flat at 120 degrees, bonds at the table's length; an alkyne centre is straight.
TEST_F(ConverterPlacementTest, Sp2CentresAreFlatAndSpCentresStraight) {
    HandBuilt butadiene({{"C Alkene", 6, 0, 0},
                         {"C Alkene", 6, 1.3, 0.75},
                         {"C Alkene", 6, 2.6, 0},
                         {"C Alkene", 6, 3.9, 0.75},
                         {"C Alkane", 6, 5.2, 0}},
                        {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}});
    EXPECT_EQ(butadiene.Atom(1)->geometryClass, kGeometryClassTrigonal);
    butadiene.GrowInOrder();
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(AngleAt(butadiene.At(i - 1), butadiene.At(i), butadiene.At(i + 1)), 120.0, 1e-6) << i;
    for (int i = 0; i + 3 < 5; ++i) {
        const double t = std::fabs(DihedralAngle(butadiene.At(i), butadiene.At(i + 1), butadiene.At(i + 2),
                                                 butadiene.At(i + 3))) *
                         kDegreesPerRadian;
        EXPECT_TRUE(t < 1e-5 || std::fabs(t - 180.0) < 1e-5) << "torsion " << i << " is " << t;
    }
    EXPECT_NEAR(butadiene.At(0).DistanceTo(butadiene.At(1)),
                butadiene.converter.IdealBondLength(butadiene.Atom(0), butadiene.Atom(1)), 1e-9);

    HandBuilt butyne({{"C Alkane", 6, 0, 0},
                      {"C Alkyne", 6, 1.3, 0.75},
                      {"C Alkyne", 6, 2.6, 0},
                      {"C Alkane", 6, 3.9, 0.75}},
                     {{0, 1, 1}, {1, 2, 3}, {2, 3, 1}});
    EXPECT_EQ(butyne.Atom(1)->geometryClass, kGeometryClassLinear);
    butyne.GrowInOrder();
    EXPECT_NEAR(AngleAt(butyne.At(0), butyne.At(1), butyne.At(2)), 180.0, 1e-6);
    EXPECT_NEAR(AngleAt(butyne.At(1), butyne.At(2), butyne.At(3)), 180.0, 1e-6);
}

// Aromatic rings arrive with Kekule bonds; their lengths come from the stretching table by type, so a
// benzene bond is one length whether drawn single or double, and the rings' substituents and the common
// polar groups have rows of their own rather than covalent radius sums (1.54 and 1.32 A for benzene).
// References: RDKit's MMFF94-relaxed lengths of benzene, toluene, chlorobenzene, phenol, aniline,
// pyridine, thiophene, pyrazole, benzonitrile, acetamide, methyl acetate, acetone, nitrobenzene and
// dimethyl sulfone.
TEST_F(ConverterPlacementTest, AromaticAndPolarBondsTakeTableLengths) {
    const struct {
        const char* type1;
        int element1;
        const char* type2;
        int element2;
        int order;
        double relaxed;
    } cases[] = {
        {"C Benzene", 6, "C Benzene", 6, 1, 1.395},
        {"C Benzene", 6, "C Benzene", 6, 2, 1.395},
        {"C Benzene", 6, "H", 1, 1, 1.087},
        {"C Benzene", 6, "C Alkane", 6, 1, 1.500},
        {"C Benzene", 6, "Cl", 17, 1, 1.721},
        {"C Benzene", 6, "O Phenol", 8, 1, 1.364},
        {"C Benzene", 6, "N Aniline", 7, 1, 1.400},
        {"C Benzene", 6, "N Pyridine", 7, 2, 1.351},
        {"C Benzene", 6, "S Thiophene", 16, 1, 1.712},
        {"N Pyridine", 7, "N Pyrrole", 7, 1, 1.344},
        {"C Alkyne", 6, "N Nitrile", 7, 3, 1.161},
        {"C Carbonyl", 6, "N Amide", 7, 1, 1.362},
        {"C Carbonyl", 6, "O Ether", 8, 1, 1.361},
        {"C Carbonyl", 6, "C Alkane", 6, 1, 1.505},
        {"N Nitro", 7, "O Carboxylate", 8, 1, 1.240},
        {"S Sulfone", 16, "O Sulfone", 8, 2, 1.450},
        {"S Sulfone", 16, "C Alkane", 6, 1, 1.776},
    };
    for (const auto& c : cases) {
        HandBuilt pair({{c.type1, c.element1, 0, 0}, {c.type2, c.element2, 1.4, 0}}, {{0, 1, c.order}});
        EXPECT_NEAR(pair.converter.IdealBondLength(pair.Atom(0), pair.Atom(1)), c.relaxed, 0.04)
            << c.type1 << " - " << c.type2 << " of order " << c.order;
    }
}

// A single bond between two trigonal carbons is conjugated (1.46-1.48 A relaxed), whatever the type pair's
// table row says: 2-2 holds the C=C length, an alkene-carbonyl pair has no row at all (the covalent 1.54).
// Two aromatic carbons of one block are a Kekule ring's written single bond and keep the aromatic length;
// of two blocks, they are a biaryl bond.
TEST_F(ConverterPlacementTest, SingleBondsBetweenTrigonalCarbonsAreConjugated) {
    const struct {
        const char* type1;
        const char* type2;
        int order;
        bool sameBlock;
        double relaxed;
    } cases[] = {
        {"C Alkene", "C Alkene", 1, true, 1.46},    {"C Alkene", "C Carbonyl", 1, true, 1.476},
        {"C Benzene", "C Benzene", 1, false, 1.48}, {"C Alkene", "C Benzene", 1, false, 1.47},
        {"C Benzene", "C Benzene", 1, true, 1.395}, {"C Carbonyl", "C Benzene", 1, false, 1.488},
        {"C Alkene", "C Alkene", 2, true, 1.337},   {"C Alkene", "C Alkane", 1, true, 1.50},
    };
    for (const auto& c : cases) {
        HandBuilt pair({{c.type1, 6, 0, 0}, {c.type2, 6, 1.4, 0}}, {{0, 1, c.order}});
        pair.Atom(0)->block = 0;
        pair.Atom(1)->block = c.sameBlock ? 0 : 1;
        EXPECT_NEAR(pair.converter.IdealBondLength(pair.Atom(0), pair.Atom(1)), c.relaxed, 0.02)
            << c.type1 << " - " << c.type2 << " of order " << c.order
            << (c.sameBlock ? "" : " across blocks");
    }
    // Converted whole: every C-C single bond between trigonal carbons of a chain or between two rings is
    // built at that length, double bonds at theirs.
    for (const char* smiles : {"C=CC=CC=O", "c1ccccc1-c1ccccc1", "C=CC(=C)C=O", "C=Cc1ccccc1"}) {
        std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << smiles;
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << smiles << ": " << converter.GetFailure();
        int conjugated = 0;
        for (const vrtBond* bond : converter.bonds) {
            const vrtAtom* a = bond->atom1;
            const vrtAtom* b = bond->atom2;
            if (a->symbol != "C" || b->symbol != "C" || !a->HasPlanarGeometry() || !b->HasPlanarGeometry())
                continue;
            const double d = a->GetXYZ().DistanceTo(b->GetXYZ());
            if (bond->IsTrueSingle()) {
                ++conjugated;
                EXPECT_NEAR(d, 1.47, 0.03) << smiles << " bond " << a->index + 1 << "-" << b->index + 1;
            } else if (bond->CoreOrder() == 2 && !bond->delocalized) {
                EXPECT_LT(d, 1.37) << smiles << " bond " << a->index + 1 << "-" << b->index + 1;
            }
        }
        EXPECT_GT(conjugated, 0) << smiles;
    }
}

// The rules' special cases: a fourth tetrahedral neighbour opposite the other three, an octahedral centre
// with two opposite neighbours (the fall-back axis) at 90 degrees, a class-0 centre that places nothing.
TEST_F(ConverterPlacementTest, RuleFallBacks) {
    HandBuilt methane({{"C Alkane", 6, 0, 0},
                       {"H", 1, 1, 0},
                       {"H", 1, -0.3, 0.9},
                       {"H", 1, -0.3, -0.9},
                       {"H", 1, 0.1, 0.1}},
                      {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
    methane.converter.SetAllVisited(true);
    methane.Atom(1)->SetXYZ(Point3D(0, 0, 1.09));
    methane.Atom(2)->SetXYZ(Point3D(1.0, 0, -0.36));
    methane.Atom(3)->SetXYZ(Point3D(-0.5, 0.87, -0.36));
    methane.Atom(4)->visited = 0;
    Point3D q;
    ASSERT_TRUE(methane.converter.PlaceNeighbour(methane.Atom(4), methane.Atom(0), q, false));
    Point3D sum;
    for (int i = 1; i <= 3; ++i) {
        Point3D u = methane.At(i);
        u.Normalize();
        sum += u;
    }
    sum.Normalize();
    q.Normalize();
    EXPECT_NEAR(q.Dot(sum), -1.0, 1e-9) << "opposite the mean of the three bond directions";

    HandBuilt octahedral({{nullptr, 16, 0, 0},
                          {"F", 9, 1, 0},
                          {"F", 9, -1, 0},
                          {"F", 9, 0, 1},
                          {"F", 9, 0, -1},
                          {"F", 9, 0.5, 0.5},
                          {"F", 9, -0.5, 0.5}},
                         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}, {0, 6, 1}});
    EXPECT_EQ(octahedral.Atom(0)->geometryClass, kGeometryClassOctahedral) << "six bonds without a type";
    octahedral.converter.SetAllVisited(false);
    octahedral.Atom(0)->visited = octahedral.Atom(1)->visited = octahedral.Atom(2)->visited = 1;
    ASSERT_TRUE(octahedral.converter.PlaceNeighbour(octahedral.Atom(3), octahedral.Atom(0), q, false));
    EXPECT_NEAR(AngleAt(octahedral.At(1), octahedral.At(0), q), 90.0, 1e-6);
    EXPECT_NEAR(AngleAt(octahedral.At(2), octahedral.At(0), q), 90.0, 1e-6);

    HandBuilt lone({{nullptr, 6, 0, 0}, {nullptr, 6, 1, 0}}, {{0, 1, 1}});
    lone.Atom(0)->geometryClass = kGeometryClassNone;
    lone.Atom(0)->visited = 1;
    Point3D untouched(7, 7, 7);
    EXPECT_FALSE(lone.converter.PlaceNeighbour(lone.Atom(1), lone.Atom(0), untouched, true));
    EXPECT_EQ(untouched.x, 7.0);
    EXPECT_FALSE(lone.converter.PlaceBlocks()) << "no blocks to join";
}

// The drawing's stereo survives the placement: a cis double bond stays cis (and a trans one trans), and a
// wedged centre keeps its descriptor when its last two neighbours are placed from two placed ones.
TEST_F(ConverterPlacementTest, DrawnStereoDecidesBetweenMirrorPositions) {
    for (const bool cis : {true, false}) {
        HandBuilt butene({{"C Alkane", 6, 0, 0},
                          {"C Alkene", 6, 0.75, 1.3},
                          {"C Alkene", 6, 2.25, 1.3},
                          {"C Alkane", 6, 3.0, cis ? 0.0 : 2.6}},
                         {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}});
        ASSERT_NE(butene.molecule.GetStereo(), nullptr);
        EXPECT_TRUE(butene.converter.HasBondStereo(butene.Atom(1), butene.Atom(2)));
        butene.GrowInOrder();
        const double t = std::fabs(DihedralAngle(butene.At(0), butene.At(1), butene.At(2), butene.At(3))) *
                         kDegreesPerRadian;
        EXPECT_NEAR(t, cis ? 0.0 : 180.0, 1e-6) << (cis ? "cis" : "trans");
    }

    // Alanine's centre drawn with a wedge each way: the descriptor of the 3D result is the drawing's.
    for (const int wedge : {1, 6}) {
        std::unique_ptr<mkMolecule> alanine(SMILESToMolecule(
            wedge == 1 ? "N[C@@H](C)C(=O)O" : "N[C@H](C)C(=O)O", 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(alanine);
        const std::string before = cipDescriptorAnalysis(alanine.get()).GetAtomDescriptorText(1);
        ASSERT_FALSE(before.empty());
        Vrt2DStructureConverter converter;
        HandBuilt::Adopt(converter, *alanine);
        converter.AssignGeometryClasses();
        converter.atoms[1]->geometryClass = kGeometryClassTetrahedral;
        ASSERT_TRUE(converter.IsStereoCentre(converter.atoms[1]));
        // Centre and nitrogen placed; the methyl and the carboxyl carbon come from the tetrahedral rule.
        converter.SetAllVisited(false);
        converter.atoms[0]->SetXYZ(Point3D(-1.47, 0, 0));
        converter.atoms[1]->SetXYZ(Point3D(0, 0, 0));
        converter.atoms[0]->visited = converter.atoms[1]->visited = 1;
        for (int i : {2, 3}) {
            Point3D q;
            ASSERT_TRUE(converter.PlaceNeighbour(converter.atoms[static_cast<std::size_t>(i)],
                                                 converter.atoms[1], q, true));
            converter.atoms[static_cast<std::size_t>(i)]->SetXYZ(q);
            converter.atoms[static_cast<std::size_t>(i)]->visited = 1;
        }
        converter.atoms[4]->SetXYZ(converter.atoms[3]->GetXYZ() + Point3D(0.5, 1.0, 0.3));
        converter.atoms[5]->SetXYZ(converter.atoms[3]->GetXYZ() + Point3D(0.6, -1.0, -0.2));
        // Only the coordinates speak now: the parsed parities are dropped.
        for (int i = 0; i < alanine->GetNA(); ++i)
            alanine->GetAtom(i)->SetNonGSter(0);
        alanine->InvalidatePerception();
        EXPECT_EQ(cipDescriptorAnalysis(alanine.get()).GetAtomDescriptorText(1), before) << "wedge " << wedge;
    }
}

// Hydrogen completion makes every implicit hydrogen explicit (the counts RDKit's AddHs gives), bonds each to
// its atom at a real distance and leaves the new hydrogens without hydrogens of their own.
TEST_F(ConverterPlacementTest, HydrogenCompletionCountsAsRDKitAddHs) {
    const struct {
        const char* smiles;
        int heavy, withHydrogens; // RDKit: GetNumAtoms before and after Chem.AddHs
    } cases[] = {
        {"CCO", 3, 9},
        {"C=CC=O", 4, 8},
        {"CC#N", 3, 6},
        {"c1ccccc1O", 7, 13},
        {"C[N+](C)(C)C", 5, 17},
        {"CC(=O)[O-]", 4, 7},
        {"NC(=O)N", 4, 8},
        {"OS(=O)(=O)O", 5, 7},
        {"C1CC1N", 4, 11},
        {"[NH4+]", 1, 5},
        {"CP(C)C", 4, 13},
        {"Clc1ccncc1", 7, 11},
        {"c1cc[nH]c1", 5, 10},
        // A bracket atom without an H is given none: the sulphonyl radical keeps its five bonds.
        {"CC[S](=O)=O", 5, 10},
    };
    for (const auto& c : cases) {
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(c.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << c.smiles;
        ASSERT_EQ(molecule->GetNA(), c.heavy) << c.smiles;
        Vrt2DStructureConverter converter;
        HandBuilt::Adopt(converter, *molecule);
        converter.AssignGeometryClasses();
        EXPECT_EQ(converter.AddAllHydrogens(), c.withHydrogens - c.heavy) << c.smiles;
        ASSERT_EQ(molecule->GetNA(), c.withHydrogens) << c.smiles;
        EXPECT_EQ(converter.atoms.size(), static_cast<std::size_t>(c.withHydrogens));
        EXPECT_EQ(converter.bonds.size(), static_cast<std::size_t>(molecule->GetNB()));
        for (int i = c.heavy; i < c.withHydrogens; ++i) {
            const vrtAtom* h = converter.atoms[static_cast<std::size_t>(i)];
            ASSERT_EQ(h->bonds.size(), 1u) << c.smiles;
            const vrtAtom* parent = h->bonds[0]->atom1;
            EXPECT_LT(parent->index, c.heavy);
            EXPECT_GT(h->GetXYZ().DistanceTo(parent->GetXYZ()), 0.5) << c.smiles << " hydrogen " << i;
            EXPECT_TRUE(h->visited);
        }
        EXPECT_EQ(converter.AddAllHydrogens(), 0) << c.smiles << ": nothing left to complete";
    }
}

// The hydrogen of a hydroxyl, thiol or amine stands at the tetrahedral angle to the centre's other bonds,
// and a pyramidal nitrogen with two placed bonds takes it out of their plane; a planar centre (an amide's
// nitrogen) keeps 120 degrees and its plane. Placed at 120 degrees in the plane, every C-O-H was 12 degrees
// wide of a force field's and every secondary amine flat.
TEST_F(ConverterPlacementTest, HydrogensOfBentAndPyramidalCentresStandTetrahedrally) {
    const struct {
        const char* smiles;
        int centre;
        double angle; // every angle at the centre that a hydrogen makes, within 4 degrees
        bool pyramid; // the centre's bonds out of one plane
    } cases[] = {
        {"CCO", 2, 109.5, false}, {"CCS", 2, 109.5, false},      {"C1CCNCC1", 3, 109.5, true},
        {"CNC", 1, 109.5, true},  {"CC(=O)NC", 3, 120.0, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(c.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << c.smiles;
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false)) << c.smiles;
        const vrtAtom* centre = converter.atoms[static_cast<std::size_t>(c.centre)];
        std::vector<vrtAtom*> around;
        centre->GetNeighbours(around, nullptr);
        ASSERT_EQ(around.size(), c.pyramid || c.angle == 120.0 ? 3u : 2u) << c.smiles;
        double sum = 0.0;
        for (std::size_t i = 0; i < around.size(); ++i)
            for (std::size_t k = 0; k < i; ++k) {
                const double angle = AngleAt(around[i]->GetXYZ(), centre->GetXYZ(), around[k]->GetXYZ());
                sum += angle;
                if (around[i]->IsHydrogen() || around[k]->IsHydrogen())
                    EXPECT_NEAR(angle, c.angle, 4.0)
                        << c.smiles << ": " << around[i]->symbol << "-" << around[k]->symbol;
            }
        if (around.size() == 3) {
            if (c.pyramid)
                EXPECT_LT(sum, 340.0) << c.smiles;
            else
                EXPECT_NEAR(sum, 360.0, 0.5) << c.smiles;
        }
    }
}

} // namespace

namespace {

// A chain carrying a branch at every atom: each chain atom is placed from a neighbour with two other placed
// neighbours. Anti to their centroid is eclipsed, and the chain came out with torsions of 0 and 120 degrees,
// folded onto itself with atoms of distant units lying on each other; the chain and the branches stay
// staggered, the chain a zigzag.
TEST_F(ConverterPlacementTest, ChainBranchedAtEveryAtomIsAStaggeredZigzag) {
    std::string smiles;
    for (int unit = 0; unit < 8; ++unit)
        smiles += "C(C(C)(C)C)";
    std::unique_ptr<mkMolecule> molecule(
        SMILESToMolecule(smiles.c_str(), 0, nullptr, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(molecule);
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(false, false));
    const auto at = [&](int i) { return converter.atoms[static_cast<std::size_t>(i)]->GetXYZ(); };
    const auto torsion = [&](int a, int b, int c, int d) {
        return std::fabs(DihedralAngle(at(a), at(b), at(c), at(d))) * kDegreesPerRadian;
    };
    // The chain is atoms 0, 5, 10, ...; atom 5u + 1 is the branch of chain atom 5u.
    for (int u = 0; u + 3 < 8; ++u)
        EXPECT_NEAR(torsion(5 * u, 5 * u + 5, 5 * u + 10, 5 * u + 15), 180.0, 1.0)
            << "chain torsion from unit " << u;
    for (int u = 0; u + 1 < 8; ++u) {
        const double branch = torsion(5 * u + 1, 5 * u, 5 * u + 5, 5 * u + 6);
        EXPECT_TRUE(std::fabs(branch - 60.0) < 5.0 || std::fabs(branch - 180.0) < 5.0)
            << "branch torsion from unit " << u << ": " << branch;
    }
    // Branches of neighbouring units crowd each other until hydrogens come and branches turn; units three
    // or more apart never meet.
    for (std::size_t i = 1; i < converter.atoms.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (i / 5 >= k / 5 + 3)
                EXPECT_GT(converter.atoms[i]->GetXYZ().DistanceTo(converter.atoms[k]->GetXYZ()), 2.0)
                    << "atoms " << i + 1 << " and " << k + 1;
}

// Whole conversions of acyclic SMILES (every atom at one point, as SMILES give), checked by their own
// report: no bond off its ideal length, no angle off, no atom without a type, no double bond out of its
// plane (a sulphone's or sulphoxide's S=O is no planar pi bond), hydrogens included; and no close contact
// between atoms four or more bonds apart, branches that meet being turned apart, except where a crowded
// quaternary carbon leaves no turn free of one.
TEST_F(ConverterPlacementTest, ConvertedChainsPassTheirOwnCheck) {
    const struct {
        const char* smiles;
        bool noContacts;
    } cases[] = {
        {"CCCCCC", true},
        {"CC(C)(C)CO", true},
        {"CCC(C)(C)CC", false},
        {"C/C=C/C(=O)OC", true},
        {"C/C=C\\CC#N", true},
        {"CC(=O)NC(C)C(=O)O", true},
        {"N[C@@H](CC(C)C)C(=O)O", true},
        {"OCC(O)CO", true},
        {"C=CC=CC=C", true},
        {"CS(=O)(=O)N(C)C", true},
        {"FC(F)(F)C(Cl)Br", true},
        {"CS(C)=O", true},
        {"CCN(CC)C(C)=O", true},
        {"Cc1ccccc1C", true},
        {"C/C=C\\C", true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(c.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << c.smiles;
        ProcessSwitches saved = GetProcessSwitches();
        GetProcessSwitches().checkConversionQuality = true;
        Vrt2DStructureConverter converter;
        const bool converted = converter.Setup(molecule.get(), false) && converter.Convert(true, false);
        GetProcessSwitches() = saved;
        ASSERT_TRUE(converted) << c.smiles << ": " << converter.GetFailure();
        for (const char* kind : {"missingAtomType", "bondLengthError", "bondAngleError", "sp2BondPlaneError"})
            EXPECT_EQ(converter.message.find(kind), std::string::npos) << c.smiles << "\n"
                                                                       << converter.message;
        if (c.noContacts)
            EXPECT_EQ(converter.message.find("atomVDWError"), std::string::npos) << c.smiles << "\n"
                                                                                 << converter.message;
        for (std::size_t i = 1; i < converter.atoms.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_GT(converter.atoms[i]->GetXYZ().DistanceTo(converter.atoms[k]->GetXYZ()), 0.5)
                    << c.smiles << " atoms " << i + 1 << " and " << k + 1;
    }
}

// Converts the structure and checks every carbon with two neighbours in a three- or four-membered ring
// (`ringSize`) and two others: the two others stand `between` degrees apart and `toRing` degrees from each
// ring bond. At a four-ring only carbons whose other neighbours lie outside the ring system count.
struct Span {
    double low, high;
};
void ExpectSubstituentsInBisectingPlane(const char* smiles, int ringSize, Span between, Span toRing,
                                        int centres) {
    SCOPED_TRACE(smiles);
    std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(molecule);
    Vrt2DStructureConverter converter;
    ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
        << converter.GetFailure();
    const auto closeRing = [ringSize](const vrtAtom* c, const vrtAtom* o, const vrtAtom* p) {
        if (ringSize == 3) return o->FindBondTo(p) != nullptr;
        for (const vrtBond* across : o->bonds)
            if (across->Other(o) != c && across->Other(o)->FindBondTo(p)) return true;
        return false;
    };
    int found = 0;
    for (const vrtAtom* c : converter.atoms) {
        if (c->symbol != "C" || c->bonds.size() != 4) continue;
        std::vector<const vrtAtom*> ring, others;
        for (const vrtBond* bond : c->bonds) {
            const vrtAtom* o = bond->Other(c);
            bool inRing = false;
            for (const vrtBond* b : c->bonds)
                if (b != bond && closeRing(c, o, b->Other(c))) inRing = true;
            (inRing ? ring : others).push_back(o);
        }
        if (ring.size() != 2) continue;
        if (ringSize == 4 && (others[0]->block == c->block || others[1]->block == c->block)) continue;
        ++found;
        const Point3D at = c->GetXYZ();
        const double apart = AngleAt(others[0]->GetXYZ(), at, others[1]->GetXYZ());
        EXPECT_GT(apart, between.low) << "atom " << c->index + 1;
        EXPECT_LT(apart, between.high) << "atom " << c->index + 1;
        for (const vrtAtom* s : others)
            for (const vrtAtom* r : ring) {
                const double angle = AngleAt(s->GetXYZ(), at, r->GetXYZ());
                EXPECT_GT(angle, toRing.low) << "atom " << c->index + 1;
                EXPECT_LT(angle, toRing.high) << "atom " << c->index + 1;
            }
    }
    EXPECT_GE(found, centres);
}

// A carbon of a three-membered ring has its two other bonds in the plane that bisects the ring angle there,
// as in cyclopropane (H-C-H about 115 degrees, H-C-C about 118): put opposite the other three, the last
// substituent stood 90 degrees from the first and 135 from the ring bonds.
TEST_F(ConverterPlacementTest, ThreeRingSubstituentsShareTheBisectingPlane) {
    for (const char* smiles : {"C1CC1", "NC1CC1", "CC1(C)CC1", "CC1OC1", "N[C@@H]1C[C@H]1C"})
        ExpectSubstituentsInBisectingPlane(smiles, 3, {112.0, 120.0}, {113.0, 122.0}, 2);
}

// So too at a carbon of a four-membered ring whose two other neighbours stand outside the ring system (a
// cyclobutane's, a beta-lactam's): placed opposite the other three, the last one stood 96-98 degrees from
// the other substituent and 122-124 from the ring bonds, where the force field keeps 109-112 and 112-116.
TEST_F(ConverterPlacementTest, FourRingSubstituentsShareTheBisectingPlane) {
    for (const char* smiles : {"NC1CCC1", "CC1(C)CCC1", "C[C@@H]1CC(=O)N1", "N[C@@H]1C(=O)N2CCS[C@H]12"})
        ExpectSubstituentsInBisectingPlane(smiles, 4, {104.0, 116.0}, {108.0, 120.0}, 1);
}

// The model's import completes hydrogens after a checked conversion has done so for its report; a second
// turning pass there moved branches after the report was written, so a checked conversion ended with
// other coordinates than an unchecked one and its report described neither. The import's order, checked
// and not: the same coordinates, and the report is that of the final structure.
TEST_F(ConverterPlacementTest, CheckedConversionsEndWhereTheirReportSaysAndWhereUncheckedOnesDo) {
    for (const char* smiles :
         {"CCC[N+](CCC)(CCC)CC1=CC=CC=C1", "CC(=O)C(CC1=CC=CC=C1)(C2=CC=CC=C2)C3=CC=CC=C3",
          "CC(C)(C)OC(=O)C(C1=CC=CC=C1)C2=CC=CC=C2"}) {
        SCOPED_TRACE(smiles);
        std::vector<std::vector<Point3D>> runs;
        std::string report;
        for (bool checking : {false, true}) {
            std::unique_ptr<mkMolecule> molecule(
                SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
            ASSERT_TRUE(molecule);
            ProcessSwitches saved = GetProcessSwitches();
            GetProcessSwitches().checkConversionQuality = checking;
            ModelStructureConvertor converter(molecule.get(), false);
            const bool converted = converter.Convert2DTo3D();
            converter.PrepareRectification();
            if (checking) {
                report = converter.message;
                converter.CheckConversion();
            }
            GetProcessSwitches() = saved;
            ASSERT_TRUE(converted) << converter.GetFailure();
            // The findings, without the time the report gives.
            const auto findings = [](const std::string& text) {
                return std::regex_replace(text, std::regex("conversionTime=\"[0-9]*\""), "");
            };
            if (checking)
                EXPECT_EQ(findings(report), findings(converter.message))
                    << "the report describes the final structure";
            std::vector<Point3D> positions;
            for (const vrtAtom* atom : converter.atoms)
                positions.push_back(atom->GetXYZ());
            runs.push_back(positions);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (std::size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_LT(runs[0][i].DistanceTo(runs[1][i]), 1e-9) << "atom " << i + 1;
    }
}

// Two ring systems joined by a bond are laid into one plane by the link's torsion; with substituents beside
// the link (2,2'-disubstituted biphenyls) that plane would put atoms onto each other, so the attached ring
// turns about the link until no heavy atom outside it is closer than 1.2 A.
TEST_F(ConverterPlacementTest, JoinedRingsTurnTheirNeighboursApart) {
    for (const char* smiles : {"Cc1ccccc1-c1ccccc1C", "OC(=O)c1ccccc1-c1ccccc1C(=O)O",
                               "OC(=O)C1=C(C=CC=C1)C2=C3C=CC(=O)C(=C3OC4=C2C=CC(=C4Br)O)Br"}) {
        std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << smiles;
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(false, false)) << smiles;
        for (std::size_t i = 1; i < converter.atoms.size(); ++i)
            for (std::size_t k = 0; k < i; ++k)
                if (!converter.atoms[i]->FindBondTo(converter.atoms[k]))
                    EXPECT_GT(converter.atoms[i]->GetXYZ().DistanceTo(converter.atoms[k]->GetXYZ()), 1.2)
                        << smiles << " atoms " << i + 1 << " and " << k + 1;
    }
}

// A line notation gives no coordinates: the built structure is turned so that a flat molecule faces the
// viewer (its plane is x-y) with its widest extent along x. Drawn input keeps the plane its drawing gives.
TEST_F(ConverterPlacementTest, StructuresWithoutCoordinatesFaceTheViewer) {
    for (const char* smiles : {"Cn1cnc2c1c(=O)n(C)c(=O)n2C", "c1ccc2ccccc2c1", "C=CC=CC=CC=C"}) {
        std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << smiles;
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(false, false)) << smiles;
        double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
        for (const vrtAtom* atom : converter.atoms) {
            const Point3D p = atom->GetXYZ();
            const double v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], v[k]), high[k] = std::max(high[k], v[k]);
        }
        EXPECT_LT(high[2] - low[2], 0.25) << smiles << ": out of the screen's plane";
        EXPECT_GE(high[0] - low[0], high[1] - low[1]) << smiles;
    }
}

// The pairs of atoms of the converted structure that are not bonded and lie within 1 A.
int PairsWithinOneAngstrom(const Vrt2DStructureConverter& converter) {
    int close = 0;
    for (std::size_t i = 1; i < converter.atoms.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (!converter.atoms[i]->FindBondTo(converter.atoms[k]) &&
                converter.atoms[i]->GetXYZ().DistanceTo(converter.atoms[k]->GetXYZ()) < 1.0)
                ++close;
    return close;
}

// Branches placed each from its own neighbours can meet, hydrogens above all (a methylene between two
// rings, three propyl arms on one nitrogen): the completed structure turns them apart about bonds in no
// ring, so that no two atoms that are not bonded end up within 1 A.
TEST_F(ConverterPlacementTest, CompletedBranchesAreTurnedApart) {
    for (const char* smiles :
         {"COC1=CC=C(CC2=CC=C(OC)C=C2)C=C1", "CCC[N+](CCC)(CCC)CC1=CC=CC=C1",
          "CC(OC(=O)C1=CC=CC=C1)=CC2=CC=CC=C2", "C1=CC=C(C=C1)N=C(C2=CC=CC=C2)C3=CC=CC=C3",
          "N#CC(CC1=CC=CC=C1)(C2=CC=CC=C2)C3=CC=CC=C3"}) {
        std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule) << smiles;
        Vrt2DStructureConverter converter;
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false)) << smiles;
        EXPECT_EQ(PairsWithinOneAngstrom(converter), 0) << smiles;
    }
}

// Macrocycles folded over themselves, crowded at hundreds of pairs once their hydrogens come
// (tools/peers/crowded_fixtures.py): the actinomycin's best turn by the sum of shortfalls laid an
// amide carbon on a prolyl nitrogen to ease many lighter contacts, and the macrolide's hydrogens, placed on
// each other, stayed so because the relaxation's walls gave way under the pushes and its result was dropped.
// No two atoms that are not bonded end up within 1 A.
TEST_F(ConverterPlacementTest, FoldedMacrocyclesLayNoAtomsOnEachOther) {
    int converted = 0;
    for (const auto& molecule :
         samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/folded_macrocycles_2d.sdf")) {
        SCOPED_TRACE(molecule->m_name);
        ConvertOptions options;
        options.timeLimitSeconds = 0.0; // shapes are checked, not speed (the sanitizers are slow)
        Vrt2DStructureConverter converter(nullptr, options);
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        EXPECT_EQ(PairsWithinOneAngstrom(converter), 0);
        ++converted;
    }
    EXPECT_EQ(converted, 2);
}

// Structures that the rules alone leave crowded, converted from their 2D drawings with checking on
// (tools/peers/crowded_fixtures.py): aryl rings, propyl arms and ring substituents on one centre, hydrogens
// included, come within the report's contact bound unless turned apart and relaxed; a P=S with three or four
// other neighbours got angles of 25 degrees from a geometry with room for three; a double bond that joins a
// ring system to a chain stood twisted; contacts that part only by bending several angles a little (a
// substituent beside a fused aromatic ring's hydrogen, a spiro dithiirane) stayed, the relaxation's result
// dropped for one angle bent too far or its in-plane bends held by the double bonds; pairs of spiro ketals
// and a chlorine beside a carbonyl stopped short of the bound where the springs balanced the push; a
// ring system whose closure crowds its own atoms (a benzylidene acetal's dioxane, a cyclic phosphonate, a
// bridged seven-ring sulphite) kept them crowded as one rigid body; and one whose closure crowds the atoms
// it carries (two hydrogens of a pyrazinoquinoline, a ring hydrogen and a methoxy oxygen across a bridged
// biaryl's bay, hydrogens of a dispiro trioxolane, a thionolactone and a sulphite ring) kept them crowded,
// as only a bend at their own atoms moved them; a cyclophane whose aryl ether oxygens stood near a right
// angle to their rings had every relaxation dropped for turning a ring bond's side, and its flattening,
// pulling many planes at once, brought the parted pairs back. Each report is clean: no contact, no angle or
// length off, every double bond flat and every stereo descriptor kept.
TEST_F(ConverterPlacementTest, CrowdedStructuresPassTheirOwnCheck) {
    ExpectCleanReports("crowded_2d.sdf", 26);
}

// Structures whose conversion left a double or delocalised bond with its ends and substituents out of one
// plane (tools/peers/crowded_fixtures.py): the C=N of partly saturated rings, the C=C of a ring fused to an
// aromatic ring, of a chlorinated bicyclic dienone and of a macrocycle, an aromatic ring under a bridge, a
// chain's isothiocyanate. Each report is clean: every such bond flat, and nothing else the report judges
// given up for it.
TEST_F(ConverterPlacementTest, BentDoubleBondsEndFlat) {
    ExpectCleanReports("bent_planes_2d.sdf", 8);
}

// Structures whose ring closures left bond angles outside the angles the report accepts
// (tools/peers/crowded_fixtures.py): ring-junction carbons of fused and bridged systems pinched to 90-96
// degrees, ring carbons opened to 127-133, an ether oxygen at 123.5, a merocyanine's trigonal ring carbon at
// 80, a dithiazole's sulphur at 69, and a pinched bridgehead beside an epoxide whose stereo centre passed
// through the plane of its neighbours as the angles were eased. Each report is clean: every angle in its
// range, and no length, plane, contact or stereo descriptor given up for it; a chair whose torsion the easing
// takes a few degrees past the chair range is still a chair (the lactam's piperidine N-oxide, carbinol S).
TEST_F(ConverterPlacementTest, WrongAnglesAreEasedIntoTheirRange) {
    ExpectCleanReports("wrong_angles_2d.sdf", 11);
}

// Rings of planar centres (aromatic rings, the fused seven- and five-rings of a cycloheptafuranone) end flat
// when their bent double bonds are flattened: no torsion of such a ring beyond 5 degrees, though the planes
// of their double bonds alone leave them free to twist about their single bonds.
TEST_F(ConverterPlacementTest, RingsOfPlanarCentresEndFlat) {
    int converted = 0;
    for (const char* file : {"bent_planes_2d.sdf", "twisted_rings_2d.sdf"}) {
        for (const auto& molecule :
             samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/" + file)) {
            SCOPED_TRACE(molecule->m_name);
            ConvertOptions options;
            options.timeLimitSeconds = 0.0;
            Vrt2DStructureConverter converter(nullptr, options);
            ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
                << converter.GetFailure();
            const auto planar = [](const vrtAtom* atom) { return atom->HasPlanarGeometry(); };
            for (const auto& ring : converter.rings) {
                if (!ring.aromatic && !std::all_of(ring.atoms.begin(), ring.atoms.end(), planar)) continue;
                const std::size_t n = ring.atoms.size();
                for (std::size_t i = 0; i < n; ++i) {
                    const double t =
                        DihedralAngle(ring.atoms[i]->GetXYZ(), ring.atoms[(i + 1) % n]->GetXYZ(),
                                      ring.atoms[(i + 2) % n]->GetXYZ(), ring.atoms[(i + 3) % n]->GetXYZ());
                    EXPECT_LE(std::fabs(t) * kDegreesPerRadian, 5.0)
                        << "ring of " << n << " atoms, torsion from atom " << ring.atoms[i]->serialNumber;
                }
            }
            ++converted;
        }
    }
    EXPECT_EQ(converted, 9);
}

// Conjugated rings of six pi electrons that the core does not take as aromatic, their exocyclic C=O or C=S
// leaving them, end flat: a thiadiazolethione and an isoquinolinone whose closures puckered them, a flavin
// whose dioxopyrimidine ring is conjugated only with the pyrazine beside it, pyranones beside partly
// saturated rings that the flattening of their double bonds bent, a tropone folded by a closure from its
// drawing (line notations, and drawings from tools/peers/crowded_fixtures.py). Every ring without a
// tetrahedral carbon has no torsion beyond 5 degrees, but where eight electrons make a ring that is not
// flat: thianthrene's middle ring stays folded. Each report is clean.
TEST_F(ConverterPlacementTest, ConjugatedRingsEndFlat) {
    struct Input {
        std::string name;
        std::unique_ptr<mkMolecule> molecule;
        int folded; // rings without a tetrahedral carbon that stay folded beyond 20 degrees
    };
    std::vector<Input> inputs;
    for (const auto& [smiles, folded] :
         std::vector<std::pair<const char*, int>>{{"S=c1[nH]nc(N)s1", 0},
                                                  {"O=c1cc2ccccc2c[nH]1", 0},
                                                  {"Cc1cc2nc3c(=O)[nH]c(=O)nc-3n(C)c2cc1C", 0},
                                                  {"c1ccc2c(c1)Sc1ccccc1S2", 1}})
        inputs.push_back(
            {smiles,
             std::unique_ptr<mkMolecule>(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw)),
             folded});
    for (auto& molecule :
         samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/conjugated_rings_2d.sdf"))
        inputs.push_back({molecule->m_name, std::move(molecule), 0});
    ASSERT_EQ(inputs.size(), 8u);
    for (Input& input : inputs) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(input.molecule);
        ProcessSwitches saved = GetProcessSwitches();
        GetProcessSwitches().checkConversionQuality = true;
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        Vrt2DStructureConverter converter(nullptr, options);
        const bool ok = converter.Setup(input.molecule.get(), false) && converter.Convert(true, false);
        GetProcessSwitches() = saved;
        ASSERT_TRUE(ok) << converter.GetFailure();
        EXPECT_EQ(converter.message.find("Error"), std::string::npos) << converter.message;
        int folded = 0;
        for (const auto& ring : converter.rings) {
            const auto tetrahedralCarbon = [](const vrtAtom* atom) {
                return atom->symbol == "C" && atom->bonds.size() == 4;
            };
            if (std::any_of(ring.atoms.begin(), ring.atoms.end(), tetrahedralCarbon)) continue;
            const double largest = LargestRingTorsion(ring.atoms);
            if (largest > 20.0 && folded < input.folded) {
                ++folded;
                continue;
            }
            EXPECT_LE(largest, 5.0) << "ring of " << ring.atoms.size() << " atoms from atom "
                                    << ring.atoms[0]->serialNumber;
        }
        EXPECT_EQ(folded, input.folded);
    }
}

// An imidazolium cyclophane of two estradiols. Its closure threads the macrocycle through its own aromatic
// rings and leaves the block open; the relaxation in space bent those rings by up to 58 degrees to part them,
// and pulling them flat afterwards bent the estradiols' six-rings out of their chairs, which the flattening
// keeps none of. Every aromatic ring (the charged imidazoliums' too) ends flat, and both six-rings of
// tetrahedral carbons stand as chairs.
TEST_F(ConverterPlacementTest, CyclophaneRingsEndFlatAndItsChairsStand) {
    const auto molecules =
        samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/bent_cyclophane_2d.sdf");
    ASSERT_EQ(molecules.size(), 1u);
    ConvertOptions options;
    options.timeLimitSeconds = 0.0; // shapes are checked, not speed (the sanitizers are slow)
    Vrt2DStructureConverter converter(nullptr, options);
    ASSERT_TRUE(converter.Setup(molecules[0].get(), false) && converter.Convert(true, false))
        << converter.GetFailure();
    std::vector<std::vector<vrtAtom*>> saturated;
    int aromatic = 0;
    for (const auto& ring : converter.rings) {
        const auto carbon = [](const vrtAtom* atom) {
            return atom->symbol == "C" && atom->bonds.size() == 4;
        };
        if (ring.atoms.size() == 6 && std::all_of(ring.atoms.begin(), ring.atoms.end(), carbon))
            saturated.push_back(ring.atoms);
        if (!ring.aromatic) continue;
        ++aromatic;
        EXPECT_LE(LargestRingTorsion(ring.atoms), 5.0)
            << "ring of " << ring.atoms.size() << " atoms from atom " << ring.atoms[0]->serialNumber;
    }
    EXPECT_EQ(aromatic, 8);
    EXPECT_EQ(saturated.size(), 2u);
    EXPECT_EQ(RingBlockOpter::CountChairs(saturated), saturated.size());
}

// An atom without a building type (an isocyanide's carbon) is kept from its neighbours' branches by the
// radius the report judges it by, not by a fixed bound that let the report find it crowded.
TEST_F(ConverterPlacementTest, AtomsWithoutATypeArePartedByTheReportsRadius) {
    const char* smiles = "[C-]#[N+][C@@H](Cc1ccc(OCc2ccccc2)cc1)C(=O)O";
    std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(molecule);
    ProcessSwitches saved = GetProcessSwitches();
    GetProcessSwitches().checkConversionQuality = true;
    Vrt2DStructureConverter converter;
    const bool converted = converter.Setup(molecule.get(), false) && converter.Convert(true, false);
    GetProcessSwitches() = saved;
    ASSERT_TRUE(converted) << converter.GetFailure();
    EXPECT_NE(converter.message.find("<missingAtomType atomNumber=\"1\""), std::string::npos)
        << converter.message;
    EXPECT_EQ(converter.message.find("atomVDWError"), std::string::npos) << converter.message;
}

// A spiro epoxide adamantane whose closure leaves a stereo centre (atom 9) nearly flat: the crowding
// relaxation may part its crowded hydrogens only where it leaves that centre on its side, so the report
// finds its descriptor kept.
TEST_F(ConverterPlacementTest, CrowdingReliefLeavesFlattenedStereoCentresOnTheirSide) {
    const auto molecules =
        samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/flattened_centres_2d.sdf");
    ASSERT_EQ(molecules.size(), 1u);
    ProcessSwitches saved = GetProcessSwitches();
    GetProcessSwitches().checkConversionQuality = true;
    ConvertOptions options;
    options.timeLimitSeconds = 0.0;
    Vrt2DStructureConverter converter(nullptr, options);
    const bool ok = converter.Setup(molecules[0].get(), false) && converter.Convert(true, false);
    GetProcessSwitches() = saved;
    ASSERT_TRUE(ok) << converter.GetFailure();
    EXPECT_EQ(converter.message.find("<atomStereoError atomNumber=\"9\""), std::string::npos)
        << converter.message;
}

// The charged nitrogen of an iminium, a nitrone or an azoxy group takes the table's tetrahedral ammonium
// type, yet its double bond makes it planar: the substituents across the bond stand cis or trans as the
// line notation gives them, each way round, not staggered about it.
TEST_F(ConverterPlacementTest, ChargedNitrogensOfDoubleBondsKeepTheirSide) {
    const struct {
        const char* smiles;
        int x, a, b, y; // x-a=b-y
        bool cis;
    } cases[] = {
        {"C/C=[NH+]/c1ccccc1", 0, 1, 2, 3, false}, {"C/C=[NH+]\\c1ccccc1", 0, 1, 2, 3, true},
        {"CC/C=[N+](/C)[O-]", 1, 2, 3, 4, false},  {"CC/C=[N+](\\C)[O-]", 1, 2, 3, 4, true},
        {"CC/N=[N+](/C)[O-]", 1, 2, 3, 4, false},  {"CC/N=[N+](\\C)[O-]", 1, 2, 3, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(c.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(molecule);
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        Vrt2DStructureConverter converter(nullptr, options);
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        const auto at = [&converter](int i) {
            return converter.atoms[static_cast<std::size_t>(i)]->GetXYZ();
        };
        const double t = std::fabs(DihedralAngle(at(c.x), at(c.a), at(c.b), at(c.y))) * kDegreesPerRadian;
        EXPECT_NEAR(t, c.cis ? 0.0 : 180.0, 5.0);
    }
}

// Drawn structures whose conversion left a double bond on the side opposite its descriptor
// (tools/peers/double_bond_stereo_fixtures.py): an iminium and an azoxy group, whose charged nitrogen the
// table types tetrahedral, and an ansa macrolactam whose ring closes beside its trisubstituted C=C, the
// closure alone giving that bond's side. The report finds every double bond's descriptor kept.
TEST_F(ConverterPlacementTest, DrawnDoubleBondsKeepTheirDescriptors) {
    int converted = 0;
    for (const auto& molecule :
         samples::ReadSDFile(std::string(VERANTH_TEST_DATA) + "/molecules/double_bond_stereo_2d.sdf")) {
        SCOPED_TRACE(molecule->m_name);
        ProcessSwitches saved = GetProcessSwitches();
        GetProcessSwitches().checkConversionQuality = true;
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        Vrt2DStructureConverter converter(nullptr, options);
        const bool ok = converter.Setup(molecule.get(), false) && converter.Convert(true, false);
        GetProcessSwitches() = saved;
        ASSERT_TRUE(ok) << converter.GetFailure();
        EXPECT_GT(std::count_if(converter.bondStereoLabels.begin(), converter.bondStereoLabels.end(),
                                [](const std::string& label) { return !label.empty(); }),
                  0);
        EXPECT_EQ(converter.message.find("bondStereoError"), std::string::npos) << converter.message;
        ++converted;
    }
    EXPECT_EQ(converted, 3);
}

// A structure read from SMILES and converted with the conversion check on (until the object goes).
struct CheckedConversion {
    explicit CheckedConversion(const char* smiles)
        : saved(GetProcessSwitches()),
          molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw)),
          converter(nullptr, NoTimeLimit()) {
        GetProcessSwitches().checkConversionQuality = true;
        converted = molecule && converter.Setup(molecule.get(), false) && converter.Convert(true, false);
    }
    ~CheckedConversion() { GetProcessSwitches() = saved; }
    static ConvertOptions NoTimeLimit() {
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        return options;
    }
    ProcessSwitches saved;
    std::unique_ptr<mkMolecule> molecule;
    Vrt2DStructureConverter converter;
    bool converted = false;
};

// A structure read from a line notation is judged by its coordinates: the parities it was read with would
// give the recorded descriptors back whatever the 3D structure. A centre's methyl swapped with its
// hydrogen, or a double bond's substituent swapped with the hydrogen beside it, is reported.
TEST_F(ConverterPlacementTest, LineNotationStereoIsJudgedByTheCoordinates) {
    const struct {
        const char* smiles;
        int centre, ligand; // the ligand of the centre that changes place with the centre's hydrogen
        const char* expected;
    } cases[] = {
        {"N[C@@H](C)C(=O)O", 1, 2, "<atomStereoError atomNumber=\"2\""},
        {"C/C=C/C", 2, 3, "<bondStereoError atom1Number=\"2\" atom2Number=\"3\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        CheckedConversion checked(c.smiles);
        ASSERT_TRUE(checked.converted) << checked.converter.GetFailure();
        Vrt2DStructureConverter& converter = checked.converter;
        EXPECT_EQ(converter.message.find("Stereo"), std::string::npos) << converter.message;
        vrtAtom* centre = converter.atoms[static_cast<std::size_t>(c.centre)];
        vrtAtom* ligand = converter.atoms[static_cast<std::size_t>(c.ligand)];
        vrtAtom* hydrogen = nullptr;
        for (const vrtBond* bond : centre->bonds)
            if (bond->Other(centre)->symbol == "H") hydrogen = bond->Other(centre);
        ASSERT_NE(hydrogen, nullptr);
        const Point3D there = ligand->GetXYZ();
        ligand->SetXYZ(hydrogen->GetXYZ());
        hydrogen->SetXYZ(there);
        converter.CheckConversion();
        EXPECT_NE(converter.message.find(c.expected), std::string::npos) << converter.message;
    }
}

// A tick count that jumps a minute at its second reading: the stereo analysis that starts its limit on the
// first runs out of time at once.
class TicksThatJump : public compat::clock::ManualSource {
public:
    std::uint64_t SteadyMs() override {
        if (++readings_ == 2) steadyMs += 60000;
        return steadyMs;
    }

private:
    int readings_ = 0;
};

// A descriptor that the check's stereo analysis runs out of time for is reported undecided, not changed:
// the structure is right, and only the analysis did not get that far.
TEST_F(ConverterPlacementTest, StereoTheCheckCannotDecideInTimeIsReportedUndecided) {
    CheckedConversion checked("N[C@@H](C)C(=O)O");
    ASSERT_TRUE(checked.converted) << checked.converter.GetFailure();
    Vrt2DStructureConverter& converter = checked.converter;
    EXPECT_EQ(converter.message.find("Stereo"), std::string::npos) << converter.message;
    {
        TicksThatJump ticks;
        compat::clock::ScopedSource scope(ticks);
        converter.CheckConversion();
    }
    EXPECT_NE(converter.message.find("<atomStereoUndecided atomNumber=\"2\""), std::string::npos)
        << converter.message;
    EXPECT_EQ(converter.message.find("StereoError"), std::string::npos) << converter.message;
}

// A tick count that moves a minute at every reading: every time limit started under it is spent at once.
class TicksThatRace : public compat::clock::ManualSource {
public:
    std::uint64_t SteadyMs() override { return steadyMs += 60000; }
};

// A descriptor the analysis before conversion runs out of time for was never checked: the report says so
// for the centre (the double bond) instead of passing over it as one without a descriptor.
TEST_F(ConverterPlacementTest, StereoLeftUndecidedBeforeConversionIsReportedUndecided) {
    const struct {
        const char* smiles;
        const char* expected;
    } cases[] = {
        {"N[C@@H](C)C(=O)O", "<atomStereoUndecided atomNumber=\"2\""},
        {"C/C=C/C", "<bondStereoUndecided atom1Number=\"2\" atom2Number=\"3\""},
    };
    const ProcessSwitches saved = GetProcessSwitches();
    GetProcessSwitches().checkConversionQuality = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        std::unique_ptr<mkMolecule> molecule(
            SMILESToMolecule(c.smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        Vrt2DStructureConverter converter(nullptr, CheckedConversion::NoTimeLimit());
        {
            TicksThatRace ticks;
            compat::clock::ScopedSource scope(ticks);
            ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
        }
        ASSERT_TRUE(converter.Convert(true, false)) << converter.GetFailure();
        EXPECT_NE(converter.message.find(c.expected), std::string::npos) << converter.message;
        EXPECT_EQ(converter.message.find("StereoError"), std::string::npos) << converter.message;
    }
    GetProcessSwitches() = saved;
}

} // namespace

// A linear peptide's build grows about linearly in its residues: turning branches apart cost every bond
// a pass over the whole structure and the Kekule solver scored each benzene ring with every ring solved
// before it, so that 2,500 phenylalanines took over half a minute. The limit is generous, twice
// what the build takes here on a loaded machine, and counts the thread's processor time, so that other
// tests sharing the cores do not count against it; the timings are in bench_peptide_build_growth.
TEST_F(ConverterPlacementTest, LongPeptideBuildsWithinAGenerousLimit) {
    std::string smiles;
    for (int k = 0; k < 2500; ++k)
        smiles += "N[C@@H](Cc1ccccc1)C(=O)";
    smiles += "O";
    std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(molecule);
    ConvertOptions options;
    options.timeLimitSeconds = 30.0;
    options.clock = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    Vrt2DStructureConverter converter(nullptr, options);
    ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
        << converter.GetFailure();
    EXPECT_EQ(molecule->GetNA(), 2500 * 20 + 3);
}

// Crowded tetrahedral centres of the stereo set (cyclic peptides, an indole alkaloid) that the
// relaxation of crowded atoms opened round after round to 120-130 degrees, their configuration left on a
// small volume. Converted whole, every sp3 atom of four neighbours in no ring of three or four keeps its
// widest angle under 116 degrees, or under the widest RDKit's MMFF94 minimum gives it where that is wider
// (a degree's slack for the minimum's own conformation; tools/peers/opened_centre_fixtures.py).
TEST_F(ConverterPlacementTest, CrowdedCentresStayTetrahedral) {
    const std::string folder = std::string(VERANTH_TEST_DATA) + "/molecules/";
    const auto molecules = samples::ReadSDFile(folder + "opened_centres_2d.sdf");
    std::ifstream table(folder + "opened_centres_mmff.tsv");
    std::vector<std::string> rows;
    for (std::string line; std::getline(table, line);)
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    ASSERT_EQ(molecules.size(), rows.size());
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t m = 0; m < rows.size(); ++m) {
        const std::string name = rows[m].substr(0, rows[m].find('\t'));
        SCOPED_TRACE(name);
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        Vrt2DStructureConverter converter(nullptr, options);
        ASSERT_TRUE(converter.Setup(molecules[m].get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        std::istringstream centres(rows[m].substr(name.size() + 1));
        int judged = 0;
        for (std::string word; centres >> word; ++judged) {
            const std::size_t atom = std::stoul(word.substr(0, word.find(':')));
            const double mmff = std::stod(word.substr(word.find(':') + 1));
            ASSERT_LT(atom, converter.atoms.size());
            const vrtAtom* centre = converter.atoms[atom];
            ASSERT_EQ(centre->bonds.size(), 4u) << "atom " << atom;
            double widest = 0.0;
            for (std::size_t j = 1; j < 4; ++j)
                for (std::size_t k = 0; k < j; ++k)
                    widest = std::max(
                        widest,
                        AngleBetweenVectors(centre->bonds[j]->Other(centre)->GetXYZ() - centre->GetXYZ(),
                                            centre->bonds[k]->Other(centre)->GetXYZ() - centre->GetXYZ()) *
                            180.0 / M_PI);
            EXPECT_LT(widest, std::max(116.0, mmff + 1.0)) << "atom " << atom << " (MMFF94 " << mmff << ")";
        }
        EXPECT_GT(judged, 0);
    }
}
