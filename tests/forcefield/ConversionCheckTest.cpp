// The quality report that ends a checked conversion: a clean structure gives the root alone with its time,
// each kind of fault gives its element with the atoms' serial numbers, an ideal angle of 0 or -181 counts
// as none, atoms two bonds apart are never a close contact, and stereo is compared only where a descriptor
// was recorded before conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/XmlDoc.h"
#include "model/geometry/PointGeometry.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ForceFieldTables.h"
#include "parameters/ParameterSet.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Runs the check and answers the report's elements below the root, each as "name a=1 b=2" with the
// attributes in order; with a kind, only the elements of that kind.
std::vector<std::string> ReportLines(Vrt2DStructureConverter& converter, const char* kind = nullptr) {
    converter.CheckConversion();
    std::istringstream in(converter.message);
    CXmlDoc document;
    EXPECT_TRUE(document.Load(in)) << converter.message;
    std::vector<std::string> out;
    const CXmlNode* root = document.GetRoot();
    if (!root) return out;
    EXPECT_EQ(root->GetName(), "conversionResults");
    EXPECT_EQ(root->GetAttributeCount(), 1);
    EXPECT_FALSE(root->GetAttribute("conversionTime").empty());
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const CXmlNode* child = root->GetChildAt(i);
        if (kind && child->GetName() != kind) continue;
        std::string line = child->GetName();
        std::string name, value;
        for (int k = 0; child->GetAttributeAt(k, name, value); ++k)
            line += " " + name + "=" + value;
        out.push_back(line);
    }
    return out;
}

// n carbons of one building type along a chain, laid out by bond lengths, angles and torsions (degrees):
// atom k > 1 at `length` from k - 1, `angle` at k - 1 and `torsion` about (k - 2, k - 1) from k - 3.
struct Chain {
    Chain(const char* type, int n, const std::vector<int>& orders, double length, double angle,
          double torsion) {
        for (int i = 0; i < n; ++i)
            molecule.AppendAtom(mkNewAtom(6, 0, 0, 0));
        for (int i = 0; i + 1 < n; ++i)
            molecule.AppendBond(mkNewBond(i, i + 1, orders[static_cast<std::size_t>(i)]));
        converter.molecule = &molecule;
        for (int i = 0; i < n; ++i) {
            auto* atom = new vrtAtom(&molecule, i);
            atom->atomType = gBuildingAtomTypeTable->FindByName(type);
            converter.atoms.push_back(atom);
        }
        for (int j = 0; j + 1 < n; ++j) {
            auto* bond =
                new vrtBond(converter.atoms[static_cast<std::size_t>(j)],
                            converter.atoms[static_cast<std::size_t>(j + 1)], molecule.GetBond(j), j);
            converter.bonds.push_back(bond);
            bond->atom1->AddBond(bond);
            bond->atom2->AddBond(bond);
        }
        converter.AssignGeometryClasses();
        const double a = angle / kDegreesPerRadian, t = torsion / kDegreesPerRadian;
        std::vector<Point3D> p(static_cast<std::size_t>(n));
        if (n > 1) p[1] = Point3D(length, 0, 0);
        if (n > 2) p[2] = p[1] + Point3D(-length * std::cos(a), length * std::sin(a), 0);
        for (int k = 3; k < n; ++k) {
            // Natural extension reference frame on the three atoms before.
            const Point3D& c = p[static_cast<std::size_t>(k - 3)];
            const Point3D& b = p[static_cast<std::size_t>(k - 2)];
            const Point3D& x = p[static_cast<std::size_t>(k - 1)];
            Point3D bc = x - b;
            bc.Normalize();
            Point3D nrm;
            (b - c).Cross(bc, nrm);
            nrm.Normalize();
            Point3D m;
            nrm.Cross(bc, m);
            const double d2x = -length * std::cos(a), d2y = length * std::sin(a) * std::cos(t),
                         d2z = length * std::sin(a) * std::sin(t);
            p[static_cast<std::size_t>(k)] =
                x + Point3D(bc.x * d2x + m.x * d2y + nrm.x * d2z, bc.y * d2x + m.y * d2y + nrm.y * d2z,
                            bc.z * d2x + m.z * d2y + nrm.z * d2z);
        }
        for (int i = 0; i < n; ++i)
            converter.atoms[static_cast<std::size_t>(i)]->SetXYZ(p[static_cast<std::size_t>(i)]);
    }

    // The report's elements below the root, each as "name a=1 b=2" with the attributes in order.
    std::vector<std::string> Findings() { return ReportLines(converter); }

    mkMolecule molecule;
    Vrt2DStructureConverter converter;
};

class ConversionCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        hv::gPeriodicTable->EnsureLoaded();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    }
    static void TearDownTestSuite() { DestroyParameterSet(); }

    static double AlkaneLength() {
        const int t = gBuildingAtomTypeTable->FindByName("C Alkane")->TypeNumber;
        return gBondStretchTable->FindParameters(t, t)->Length;
    }
};

TEST_F(ConversionCheckTest, CleanAntiChainGivesTheRootAlone) {
    Chain butane("C Alkane", 4, {1, 1, 1}, AlkaneLength(), 109.5, 180.0);
    EXPECT_TRUE(butane.Findings().empty()) << butane.converter.message;
    EXPECT_EQ(butane.converter.message.find("<conversionResults conversionTime=\""), 0u)
        << butane.converter.message;
}

TEST_F(ConversionCheckTest, EachFaultIsReportedWithItsAtoms) {
    const double l = AlkaneLength();
    struct Case {
        const char* what;
        std::function<void(Chain&)> spoil;
        std::vector<std::string> expected;
    } cases[] = {
        {"missing type",
         [](Chain& c) { c.converter.atoms[3]->atomType = nullptr; },
         {"missingAtomType atomNumber=4"}},
        {"stretched bond",
         [l](Chain& c) {
             // The tail moves along the bond 1-2: only that bond's length changes.
             Point3D along = c.converter.atoms[2]->GetXYZ() - c.converter.atoms[1]->GetXYZ();
             along.SetLength(0.3 * l);
             for (int i : {2, 3, 4})
                 c.converter.atoms[static_cast<std::size_t>(i)]->SetXYZ(
                     c.converter.atoms[static_cast<std::size_t>(i)]->GetXYZ() + along);
         },
         {"bondLengthError atom1Number=2 atom2Number=3"}},
        // Four bonds apart: the all-cis chain folds its ends onto each other.
        {"ends four bonds apart touch",
         [l](Chain& c) {
             Chain cis("C Alkane", 5, {1, 1, 1, 1}, l, 109.5, 0.0);
             for (std::size_t i = 0; i < 5; ++i)
                 c.converter.atoms[i]->SetXYZ(cis.converter.atoms[i]->GetXYZ());
         },
         {"atomVDWError atom1Number=5 atom2Number=1"}},
    };
    for (const Case& c : cases) {
        Chain pentane("C Alkane", 5, {1, 1, 1, 1}, l, 109.5, 180.0);
        c.spoil(pentane);
        const std::vector<std::string> found = pentane.Findings();
        EXPECT_EQ(found, c.expected) << c.what << ": " << pentane.converter.message;
    }
    // Ends three bonds apart, eclipsed, are as close as the bond lengths and angles let them be: no contact;
    // folded further together by angles of 95 degrees they are one.
    Chain cisButane("C Alkane", 4, {1, 1, 1}, l, 109.5, 0.0);
    EXPECT_TRUE(cisButane.Findings().empty()) << cisButane.converter.message;
    Chain folded("C Alkane", 4, {1, 1, 1}, l, 95.0, 0.0);
    const std::vector<std::string> found = folded.Findings();
    EXPECT_EQ(std::count(found.begin(), found.end(), "atomVDWError atom1Number=4 atom2Number=1"), 1)
        << folded.converter.message;
}

// Angles: a record's ideal angle judges a ring centre (25 degrees either way in a five-ring, 15 otherwise);
// an ideal angle of 0 or -181 is none. Without one, and at any acyclic centre, nothing below 100 degrees
// passes. A propane's ends are not in its middle atom's ring, so a ring size of 3 or 4 there is judged by
// the record too.
TEST_F(ConversionCheckTest, AngleRules) {
    const struct {
        const char* ideal;
        int ringSize;
        double angle;
        bool wrong;
    } cases[] = {
        {"109.5", 6, 109.5, false}, {"109.5", 6, 92.0, true},   {"109.5", 6, 126.0, true},
        {"109.5", 5, 130.0, false}, {"109.5", 5, 136.0, true},  {"109.5", -1, 126.0, true},
        {"109.5", 0, 126.0, false}, {"109.5", 0, 98.0, true},   {"109.5", 3, 75.0, true},
        {"109.5", 3, 118.0, false}, {"109.5", 4, 105.0, false}, {"109.5", 4, 112.0, false},
        {"109.5", 4, 126.0, true},  {"0", 3, 105.0, false},     {"0", 4, 95.0, true},
        {"0", 6, 105.0, false},     {"-181", 6, 105.0, false},  {"0", 6, 95.0, true},
    };
    const int t = gBuildingAtomTypeTable->FindByName("C Alkane")->TypeNumber;
    const std::string key = std::to_string(t) + "-" + std::to_string(t) + "-" + std::to_string(t);
    for (const auto& c : cases) {
        ScopedParameterTables tables;
        tables.Install(gAngleBendTable, TableXml({"Angle_Type", "KB", "_XR2_", "_XH2_", "_XRH_", "Quality"},
                                                 {{key, "0.45", c.ideal, "0", "0", "4"}}));
        Chain propane("C Alkane", 3, {1, 1}, AlkaneLength(), c.angle, 0.0);
        propane.converter.atoms[1]->ringSize = c.ringSize;
        const std::vector<std::string> found = propane.Findings();
        const std::vector<std::string> expected =
            c.wrong ? std::vector<std::string>{"bondAngleError atom1Number=3 atom2Number=2 atom3Number=1"}
                    : std::vector<std::string>{};
        EXPECT_EQ(found, expected) << "ideal " << c.ideal << ", ring " << c.ringSize << ", angle " << c.angle;
    }
}

// A centre that no record judges (between two benzene carbons, for which the set has no angle of these
// centres): nothing below 100 degrees passes, but a centre of the third row or beyond closes its angles
// further (a thiophene's C-S-C is 92) and is judged against 80, and a centre in a ring of five (a norbornane
// bridge, 94) against 84.5, as a record of 109.5 would judge it.
TEST_F(ConversionCheckTest, CentresWithoutRecordsHaveTheirOwnLowerBounds) {
    const struct {
        int element;
        const char* type;
        int ringSize;
        double angle;
        bool wrong;
    } cases[] = {
        {16, "S Thiophene", 5, 92.0, false}, {16, "S Thiophene", 5, 78.0, true},
        {15, "P Phosphine", 0, 94.0, false}, {6, "C Alkene", 6, 92.0, true},
        {6, "C Alkene", 6, 104.0, false},    {6, "C Alkene", 0, 98.0, true},
        {6, "C Alkene", 5, 94.0, false},     {6, "C Alkene", 5, 84.0, true},
    };
    for (const auto& c : cases) {
        Chain chain("C Benzene", 3, {1, 1}, 1.7, c.angle, 0.0);
        chain.molecule.GetAtom(1)->m_type = c.element;
        chain.converter.atoms[1]->symbol = hv::gPeriodicTable->GetSymbol(c.element);
        chain.converter.atoms[1]->atomType = gBuildingAtomTypeTable->FindByName(c.type);
        chain.converter.atoms[1]->ringSize = c.ringSize;
        const std::vector<std::string> found = ReportLines(chain.converter, "bondAngleError");
        EXPECT_EQ(found.size(), c.wrong ? 1u : 0u)
            << c.type << " in ring " << c.ringSize << " at " << c.angle << "\n"
            << chain.converter.message;
    }
}

// A three- or four-ring of alkane carbons with a methyl on its first atom at `substituent` degrees to both
// ring bonds there; the ring's angle at the first atom is `apex`, its sides one alkane bond long (a
// rhombus for four atoms).
struct SmallRing {
    SmallRing(int n, double length, double apex, double substituent) {
        const double a = apex / kDegreesPerRadian;
        std::vector<Point3D> p{Point3D(0, 0, 0), Point3D(length, 0, 0)};
        const Point3D last(length * std::cos(a), length * std::sin(a), 0);
        if (n == 4) p.push_back(p[1] + last);
        p.push_back(last);
        // Against the ring's bisector at atom 1, tilted out of its plane far enough to make the angle wanted.
        Point3D bisector = p[1] + last;
        bisector.Normalize();
        const double tilt = std::acos(-std::cos(substituent / kDegreesPerRadian) / std::cos(a / 2));
        p.push_back(Point3D(-bisector.x * std::cos(tilt) * length, -bisector.y * std::cos(tilt) * length,
                            std::sin(tilt) * length));
        for (std::size_t i = 0; i < p.size(); ++i)
            molecule.AppendAtom(mkNewAtom(6, 0, 0, 0));
        std::vector<std::pair<int, int>> links;
        for (int i = 0; i < n; ++i)
            links.emplace_back(i, (i + 1) % n);
        links.emplace_back(0, n);
        for (const auto& [i, k] : links)
            molecule.AppendBond(mkNewBond(i, k, 1));
        converter.molecule = &molecule;
        for (std::size_t i = 0; i < p.size(); ++i) {
            auto* atom = new vrtAtom(&molecule, static_cast<int>(i));
            atom->atomType = gBuildingAtomTypeTable->FindByName("C Alkane");
            atom->ringSize = static_cast<int>(i) < n ? n : 0;
            converter.atoms.push_back(atom);
        }
        for (std::size_t j = 0; j < links.size(); ++j) {
            auto* bond = new vrtBond(converter.atoms[static_cast<std::size_t>(links[j].first)],
                                     converter.atoms[static_cast<std::size_t>(links[j].second)],
                                     molecule.GetBond(static_cast<int>(j)), static_cast<int>(j));
            converter.bonds.push_back(bond);
            bond->atom1->AddBond(bond);
            bond->atom2->AddBond(bond);
        }
        converter.AssignGeometryClasses();
        for (std::size_t i = 0; i < p.size(); ++i)
            converter.atoms[i]->SetXYZ(p[i]);
    }

    // The angle findings alone: a bent ring has stretched bonds and close atoms as well.
    std::vector<std::string> AngleFindings() { return ReportLines(converter, "bondAngleError"); }

    mkMolecule molecule;
    Vrt2DStructureConverter converter;
};

// In a three- or four-ring only the ring's own angles are judged against 60 and 90 degrees; a substituent's
// angles to the ring bonds, about 118 degrees in a methylcyclopropane, are judged by the record's ideal
// angle like those at any other centre.
TEST_F(ConversionCheckTest, SmallRingsJudgeOnlyTheirRingAnglesAgainstTheRing) {
    const struct {
        int n;
        double apex, substituent;
        std::vector<std::string> expected;
    } cases[] = {
        {3, 60.0, 118.0, {}},
        {4, 90.0, 118.0, {}},
        // Bent: the apex of 85 degrees is off 60; the base angles of 47.5 are not.
        {3, 85.0, 118.0, {"bondAngleError atom1Number=3 atom2Number=1 atom3Number=2"}},
        // A rhombus of 112 and 68 degrees: every ring angle is off 90.
        {4,
         112.0,
         118.0,
         {"bondAngleError atom1Number=4 atom2Number=1 atom3Number=2",
          "bondAngleError atom1Number=3 atom2Number=2 atom3Number=1",
          "bondAngleError atom1Number=4 atom2Number=3 atom3Number=2",
          "bondAngleError atom1Number=1 atom2Number=4 atom3Number=3"}},
        // The substituent 18.5 degrees off the record's 109.5.
        {3,
         60.0,
         128.0,
         {"bondAngleError atom1Number=4 atom2Number=1 atom3Number=2",
          "bondAngleError atom1Number=4 atom2Number=1 atom3Number=3"}},
        {4,
         90.0,
         128.0,
         {"bondAngleError atom1Number=5 atom2Number=1 atom3Number=2",
          "bondAngleError atom1Number=5 atom2Number=1 atom3Number=4"}},
    };
    for (const auto& c : cases) {
        SmallRing ring(c.n, AlkaneLength(), c.apex, c.substituent);
        EXPECT_EQ(ring.AngleFindings(), c.expected)
            << c.n << "-ring, apex " << c.apex << ", substituent " << c.substituent << "\n"
            << ring.converter.message;
    }
}

// A double bond twisted out of its plane is reported once, by its first atom.
TEST_F(ConversionCheckTest, TwistedDoubleBondIsReportedOnce) {
    Chain butene("C Alkene", 4, {1, 2, 1}, 1.34, 120.0, 180.0);
    EXPECT_TRUE(butene.Findings().empty()) << butene.converter.message;
    Chain twisted("C Alkene", 4, {1, 2, 1}, 1.34, 120.0, 90.0);
    EXPECT_EQ(twisted.Findings(), std::vector<std::string>{"sp2BondPlaneError atom1Number=2 atom2Number=3"});
}

// Stereo: a descriptor recorded before conversion that the 3D structure lacks is reported; an empty record
// never is. The kinds come grouped in the report's order.
TEST_F(ConversionCheckTest, RecordedStereoThatChangedIsReported) {
    Chain butane("C Alkane", 4, {1, 1, 1}, AlkaneLength(), 109.5, 180.0);
    butane.converter.atomStereoLabels = {"", "(R)", "", ""};
    butane.converter.bondStereoLabels = {"", "", "(E)"};
    butane.converter.atoms[0]->atomType = nullptr;
    EXPECT_EQ(butane.Findings(),
              (std::vector<std::string>{"missingAtomType atomNumber=1", "atomStereoError atomNumber=2",
                                        "bondStereoError atom1Number=3 atom2Number=4"}));
}

// A ring of at most seven atoms holds its double bond cis: a descriptor recorded for a ring bond, which
// the drawing's implicit hydrogens allow and the explicit ones of the result do not, is not compared; one
// recorded for the bond out of the ring still is.
TEST_F(ConversionCheckTest, RecordedStereoOfSmallRingBondsIsNotCompared) {
    const std::string outOfRing = "bondStereoError atom1Number=1 atom2Number=5";
    const struct {
        int size;
        std::vector<std::string> expected;
    } cases[] = {
        {4, {outOfRing}},
        {7, {outOfRing}},
        {8,
         {"bondStereoError atom1Number=1 atom2Number=2", "bondStereoError atom1Number=4 atom2Number=1",
          outOfRing}},
    };
    for (const auto& c : cases) {
        SmallRing ring(4, AlkaneLength(), 90.0, 118.0);
        // The ring's record; atoms beyond the fourth, between the second and third, stand for the rest of a
        // larger ring through the bonds 1-2 and 4-1.
        Vrt2DStructureConverter::ConverterRing record;
        for (int i = 0; i < 4; ++i)
            record.atoms.push_back(ring.converter.atoms[static_cast<std::size_t>(i)]);
        record.atoms.insert(record.atoms.begin() + 2, static_cast<std::size_t>(c.size - 4), nullptr);
        ring.converter.rings.push_back(record);
        ring.converter.bondStereoLabels = {"(Z)", "", "", "(Z)", "(E)"};
        EXPECT_EQ(ring.converter.rings[0].atoms.size(), static_cast<std::size_t>(c.size));
        EXPECT_EQ(ReportLines(ring.converter, "bondStereoError"), c.expected) << c.size << "-ring";
    }
}

} // namespace

namespace {

// The close-contact check is a checkpoint of the time limit: a clock that has run past the limit stops the
// check with the stage named, before any report is written.
TEST_F(ConversionCheckTest, CloseContactCheckStopsAtTheTimeLimit) {
    Chain butane("C Alkane", 4, {1, 1, 1}, AlkaneLength(), 109.5, 180.0);
    double now = 0.0;
    ConvertOptions options;
    options.timeLimitSeconds = 5.0;
    options.clock = [&now] { return now; };
    butane.converter.SetOptions(options);
    butane.converter.message = "before";
    now = 4.9;
    butane.converter.CheckConversion();
    EXPECT_NE(butane.converter.message, "before") << "within the limit the report is written";
    butane.converter.message = "before";
    now = 5.1;
    try {
        butane.converter.CheckConversion();
        ADD_FAILURE() << "the check ran past its limit";
    } catch (const ConversionTimeLimit& limit) {
        EXPECT_EQ(limit.GetStage(), "the close-contact check");
    }
    EXPECT_EQ(butane.converter.message, "before");
}

} // namespace
