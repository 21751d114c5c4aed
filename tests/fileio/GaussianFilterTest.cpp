// The Gaussian input filter from the filter list: the sections before the molecule, Cartesian and z-matrix
// atoms with label references and variables, the model built from a z-matrix, the written input, damaged
// text, and Open Babel's Gaussian inputs of public molecules read by us.
#include <gtest/gtest.h>

#include "fileio/filters/GaussianFilter.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/PointGeometry.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class GaussianFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        gaussian = &FilterAs<GaussianFilter>("GaussianFilter");
    }
    ErrCode Read(const std::string& text, ModelFileRecord& r) { return ReadText(*gaussian, text, r); }
    GaussianFilter* gaussian = nullptr;
};

TEST_F(GaussianFilterTest, SectionsBeforeTheMolecule) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"link 0, route, two-line title",
         "%chk=a.chk\n#P HF/6-31G*\n opt\n\nFirst title line\nsecond\n\n0 1\nC 0 0.0 0.0 0.0\n"},
        {"no title", "# SP\n\n0 1\nC 0 0.0 0.0 0.0\n"},
        {"comment and blanks",
         "! a comment\n\n#SP ! the route\n\ntitle, with commas/slashes\n\n0,1\nC,0,0.0,0.0,0.0\n"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        ASSERT_EQ(Read(c.text, r), 0) << c.what << ": " << Error();
        ASSERT_EQ(r.atomCount, 1) << c.what;
        EXPECT_EQ(r.symbols[0], "C") << c.what;
        EXPECT_EQ(r.positions[0].x, 0) << c.what;
        EXPECT_TRUE(r.zMatrix.empty()) << c.what;
        EXPECT_TRUE(r.bondByProximity && r.computeAtomTypes && !r.fillValences) << c.what;
        EXPECT_EQ(r.totalCharge, 0) << c.what;
    }
    // The charge line's charge is the structure's.
    ModelFileRecord charged;
    ASSERT_EQ(Read("# SP\n\ntitle\n\n-2 1\nC 0 0.0 0.0 0.0\n", charged), 0) << Error();
    EXPECT_EQ(charged.totalCharge, -2);
    // A route line whose "#" follows a blank is a title; the line after it is then no charge line.
    ModelFileRecord r;
    EXPECT_EQ(Read(" #SP\n\ntitle\n\n0 1\nC 0 0 0 0\n", r), kErrStored);
    EXPECT_NE(Error().find("the total charge of the molecule cannot be read because it is not an integer"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read("#SP\n\ntitle\n\n0\n", r), kErrStored);
    EXPECT_NE(Error().find("the spin multiplicity of the molecule cannot be read because the line ends "
                           "unexpectedly (Line Number 5"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read("#SP\n\ntitle\n\n0 1\n", r), ErrEndOfData()) << "no atom line";
    EXPECT_EQ(Read("", r), ErrEndOfData());
}

TEST_F(GaussianFilterTest, CartesianAtomsAndTheirForms) {
    ModelFileRecord r;
    ASSERT_EQ(Read("#\n\nt\n\n-1 2\nO 1.0 2.0 3.0\nO 0 1.0 2.0 3.0\n8 -1 1.0 2.0 3.0\nX 0 0 0 0\nBq 0 1 1 "
                   "1\nCl12 0 4 5 6\n",
                   r),
              0)
        << Error();
    ASSERT_EQ(r.atomCount, 6);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "O", "O", "Du", "Du", "Cl"}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.positions[k].x, 1.0);
        EXPECT_EQ(r.positions[k].z, 3.0);
    }
    EXPECT_EQ(r.serialNumbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 12}));
    EXPECT_TRUE(r.zMatrix.empty());
}

TEST_F(GaussianFilterTest, ZMatrixReferencesAndVariables) {
    const std::string water = "#\n\nwater\n\n0 1\nO\nH1 1 R1\nH2 1 -R1 2 A\n\nR1 1.09\nA=104.5\n";
    ModelFileRecord r;
    ASSERT_EQ(Read(water, r), 0) << Error();
    ASSERT_EQ(r.zMatrix.size(), 3u);
    EXPECT_TRUE(r.positions.empty()) << "a pure z-matrix is built from its entries";
    EXPECT_EQ(r.zMatrix[1].distanceAtom, 0);
    EXPECT_DOUBLE_EQ(r.zMatrix[1].distance, 1.09);
    EXPECT_DOUBLE_EQ(r.zMatrix[2].distance, -1.09);
    EXPECT_EQ(r.zMatrix[2].angleAtom, 1);
    EXPECT_DOUBLE_EQ(r.zMatrix[2].angle, 104.5);

    // Label references: "C1" and "c1" name the latest earlier carbon of serial number 1; an atom written "c1"
    // has the symbol "c", which neither finds.
    const std::string labels =
        "#\n\nt\n\n0 1\nC1\nC2 C1 1.5\nO3 c1 1.2 C2 120.0\nH4 C1 1.0 C2 109.5 O3 180.0\n";
    ASSERT_EQ(Read(labels, r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.zMatrix[2].distanceAtom, 0);
    EXPECT_EQ(r.zMatrix[3].thirdAtom, 2);
    EXPECT_EQ(Read("#\n\nt\n\n0 1\nc1\nC2 C1 1.5\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the z coordinate of atom 2 cannot be read"), std::string::npos)
        << "C1 names no atom, so the line is Cartesian (x and y the variable C1 and 1.5): " << Error();

    // A second bond angle with its side: a negative third value negates the kind.
    ASSERT_EQ(Read("#\n\nt\n\n0 1\nC\nC 1 1.5\nC 2 1.5 1 109.5\nH 2 1.1 1 109.5 3 -109.5 1\n",
                   r = ModelFileRecord()),
              0)
        << Error();
    EXPECT_EQ(r.zMatrix[3].kind, -1);
    EXPECT_DOUBLE_EQ(r.zMatrix[3].third, 109.5);

    // Variables, then "Constants:" and more definitions; the blank line ends them.
    const std::string sections =
        "#\n\nt\n\n0 1\nC\nC 1 r\nC 2 s 1 a\nVariables:\nr 1.5\nConstants:\ns=1.4\n\na 120\n";
    EXPECT_EQ(Read(sections, r = ModelFileRecord()), kErrStored);
    EXPECT_EQ(GetStoredError().code, ErrNotFound());
    EXPECT_EQ(Error(), "the variable \"a\" has no corresponding value");
    ASSERT_EQ(Read(sections.substr(0, sections.find("\n\na")) + "\na 120\n", r = ModelFileRecord()), 0)
        << Error();
    EXPECT_DOUBLE_EQ(r.zMatrix[2].distance, 1.4);
    EXPECT_DOUBLE_EQ(r.zMatrix[2].angle, 120);
    // Variable names of any length are names.
    const std::string name(300, 'v');
    ASSERT_EQ(Read("#\n\nt\n\n0 1\nC\nC 1 " + name + "\n\n" + name + " 1.25\n", r = ModelFileRecord()), 0)
        << Error();
    EXPECT_DOUBLE_EQ(r.zMatrix[1].distance, 1.25);
}

TEST_F(GaussianFilterTest, ReferenceErrorsNameTheAtomAndTheLine) {
    const struct {
        std::string atoms;
        const char* error;
    } cases[] = {
        {"C\nC 2 1.5\n",
         "the bond defining atom of atom 2 cannot be read because that atom has not been positioned"},
        {"C\nC -3 1.5\n", "the bond defining atom of atom 2 cannot be read because it is less than 1"},
        // References below the smallest integer, read as that integer.
        {"C\nC -11111111111 1.5\n",
         "the bond defining atom of atom 2 cannot be read because it is less than 1"},
        {"C\nC 1 1.5\nC 2 1.5 -11111111111 90\n",
         "the first angle defining atom of atom 3 cannot be read because it is less than 1"},
        {"C\nC 1 1.5\nC 2 1.5 2 90\n", "the first angle defining atom of atom 3 cannot be read because it is "
                                       "the same as the bond positioning atom"},
        {"C\nC 1 1.5\nC 2 1.5 0 90\n",
         "the first angle defining atom of atom 3 cannot be read because it is less than 1"},
        {"C\nC 1 1.5\nC 2 1.5 1 90\nC 3 1.5 2 90 2 0\n",
         "the second angle defining atom of atom 4 cannot be read because it is the same as the first angle "
         "positioning atom"},
        {"C\nC 1 1.5\nC 2 1.5 1 90\nC 3 1.5 2 90 1 +5\n",
         "the second angle of atom 4 cannot be read because it is not a number"},
        {"C\nC 1 1.5\nC 2 1.5 1 90\nC 3 1.5 2 90 1 0 q\n",
         "the second angle type of atom 4 cannot be read because it is not an integer"},
        {"C\nC 1\n", "the bond length of atom 2 cannot be read because the line ends unexpectedly (Line "
                     "Number 7; \"C 1\")"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_EQ(Read("#\n\nt\n\n0 1\n" + c.atoms, r), kErrStored) << c.atoms;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.atoms << ": " << Error();
    }
}

// The angle at b between a and c, in degrees.
double RingAngle(const Point3D& a, const Point3D& b, const Point3D& c) {
    const Point3D u = a - b, v = c - b;
    return std::acos((u.x * v.x + u.y * v.y + u.z * v.z) /
                     std::sqrt((u.x * u.x + u.y * u.y + u.z * u.z) * (v.x * v.x + v.y * v.y + v.z * v.z))) *
           57.29577951308232;
}
double RingDistance(const Point3D& a, const Point3D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(GaussianFilterTest, ZMatricesBuildTheHandComputedGeometries) {
    // Water: O-H 0.96 A, H-O-H 104.5 degrees: the hydrogens 2 x 0.96 x sin(52.25) = 1.518124 A apart.
    HVWDocument* water = Open(*gaussian, "#\n\nwater\n\n0 1\nO\nH 1 0.96\nH 1 0.96 2 104.5\n");
    ASSERT_TRUE(water) << Error();
    ViewableModel& w = Model(water);
    ASSERT_EQ(w.GetNumAtoms(), 3);
    EXPECT_NEAR(RingDistance(w.GetAtom(0)->GetXYZ(), w.GetAtom(1)->GetXYZ()), 0.96, 1e-6);
    EXPECT_NEAR(RingDistance(w.GetAtom(1)->GetXYZ(), w.GetAtom(2)->GetXYZ()), 1.518124, 1e-5);
    EXPECT_NEAR(RingAngle(w.GetAtom(1)->GetXYZ(), w.GetAtom(0)->GetXYZ(), w.GetAtom(2)->GetXYZ()), 104.5,
                1e-6);
    EXPECT_EQ(w.GetNumBonds(), 2) << "bonds from the distances";

    // A flat six-ring of 1.40 A sides, 120 degree angles and dihedrals of 0: a regular hexagon, whose
    // opposite atoms stand 2.80 A apart and next-but-one atoms 2.424871 A.
    HVWDocument* ring = Open(
        *gaussian, "#\n\nring\n\n0 1\nC\nC 1 r\nC 2 r 1 a\nC 3 r 2 a 1 d\nC 4 r 3 a 2 d\nC 5 r 4 a 3 d\n\n"
                   "r=1.40\na=120.0\nd=0.0\n");
    ASSERT_TRUE(ring) << Error();
    ViewableModel& m = Model(ring);
    ASSERT_EQ(m.GetNumAtoms(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(RingDistance(m.GetAtom(k)->GetXYZ(), m.GetAtom((k + 1) % 6)->GetXYZ()), 1.40, 1e-5) << k;
        EXPECT_NEAR(RingDistance(m.GetAtom(k)->GetXYZ(), m.GetAtom((k + 2) % 6)->GetXYZ()), 2.424871, 1e-5)
            << k;
        EXPECT_NEAR(RingDistance(m.GetAtom(k)->GetXYZ(), m.GetAtom((k + 3) % 6)->GetXYZ()), 2.80, 1e-5) << k;
    }
    EXPECT_EQ(m.GetNumBonds(), 6);
    // Written as Cartesian input and read again: the same positions to the written six decimals.
    HVWDocument* again = Open(*gaussian, Write(*gaussian, ring));
    ASSERT_TRUE(again) << Error();
    EXPECT_EQ(recordtest::Take(Model(again), 5, false), recordtest::Take(m, 5, false));

    // A mix of Cartesian and z-matrix lines: the z-matrix atoms placed from the Cartesian ones.
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*gaussian, "#\n\nt\n\n0 1\nO 0 0 0 0\nH 0 0.96 0 0\nH 1 0.96 2 90.0\n", r), 0)
        << Error();
    EXPECT_TRUE(r.zMatrix.empty());
    ASSERT_EQ(r.positions.size(), 3u);
    EXPECT_NEAR(RingDistance(r.positions[0], r.positions[2]), 0.96, 1e-9);
    EXPECT_NEAR(RingAngle(r.positions[1], r.positions[0], r.positions[2]), 90.0, 1e-6);
}

// Inputs written by hand in the forms Open Babel does not write (it writes numbered references and plain
// values only): label references, variables with a minus sign and constants, atomic numbers, second bond
// angles with their side, a dummy atom for a straight chain. Each geometry's distances and angles are known.
TEST_F(GaussianFilterTest, HandWrittenInputsGiveTheirKnownGeometries) {
    auto atom = [](HVWDocument* d, int k) { return Model(d).GetAtom(k)->GetXYZ(); };
    // Methane by labels and variables: the four hydrogens at 1.09 A, every H-C-H angle 109.4712 degrees (the
    // tetrahedral angle), each pair 1.09 x sqrt(8/3) = 1.779963 A apart.
    HVWDocument* methane = Open(
        *gaussian,
        "%chk=methane\n#P HF/STO-3G opt\n\nmethane\n\n0 1\n6\nH1 C1 r\nH2 C1 r H1 a\n"
        "H3 C1 r H1 a H2 d\nH4 C1 r H1 a H2 -d\nVariables:\nr 1.09\nConstants:\na=109.4712206\n d 120.0\n");
    ASSERT_TRUE(methane) << Error();
    ASSERT_EQ(Model(methane).GetNumAtoms(), 5);
    EXPECT_EQ(Model(methane).GetAtom(0)->GetSymbol(), "C");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_NEAR(RingDistance(atom(methane, 0), atom(methane, i)), 1.09, 1e-6) << i;
        for (int j = 1; j < i; ++j) {
            EXPECT_NEAR(RingAngle(atom(methane, i), atom(methane, 0), atom(methane, j)), 109.4712206, 1e-5)
                << i << "," << j;
            EXPECT_NEAR(RingDistance(atom(methane, i), atom(methane, j)), 1.779963, 1e-5) << i << "," << j;
        }
    }
    // Ammonia by two bond angles at the nitrogen (kind 1 and -1): every H-N-H angle 106.7 degrees, and the
    // two sides mirror images (the triple product of the N-H vectors changes sign).
    double volume[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        HVWDocument* ammonia = Open(
            *gaussian,
            std::string("#\n\nammonia\n\n0 1\nN\nH 1 1.012\nH 1 1.012 2 106.7\nH 1 1.012 2 106.7 3 106.7 ") +
                (side == 0 ? "1" : "-1") + "\n");
        ASSERT_TRUE(ammonia) << Error();
        const Point3D n = atom(ammonia, 0);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(RingDistance(n, atom(ammonia, i)), 1.012, 1e-6) << side << " " << i;
            EXPECT_NEAR(RingAngle(atom(ammonia, i), n, atom(ammonia, i % 3 + 1)), 106.7, 1e-4)
                << side << " " << i;
        }
        const Point3D a = atom(ammonia, 1) - n, b = atom(ammonia, 2) - n, c = atom(ammonia, 3) - n;
        volume[side] =
            a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    }
    EXPECT_LT(volume[0] * volume[1], 0) << "kind 1 and -1 put the third hydrogen on opposite sides";
    EXPECT_NEAR(volume[0], -volume[1], 1e-9);
    // Hydrogen cyanide through a dummy atom: H-C-N straight, H 1.064 + 1.156 = 2.220 A from N.
    HVWDocument* hcn =
        Open(*gaussian, "#\n\nHCN\n\n0 1\nC\nN C 1.156\nX C 1.0 N 90.0\nH C 1.064 X 90.0 N 180.0\n");
    ASSERT_TRUE(hcn) << Error();
    ASSERT_EQ(Model(hcn).GetNumAtoms(), 4);
    EXPECT_EQ(Model(hcn).GetAtom(2)->GetSymbol(), "Du");
    EXPECT_NEAR(RingAngle(atom(hcn, 1), atom(hcn, 0), atom(hcn, 3)), 180.0, 1e-4);
    EXPECT_NEAR(RingDistance(atom(hcn, 1), atom(hcn, 3)), 2.220, 1e-6);
}

TEST_F(GaussianFilterTest, WrittenInput) {
    HVWDocument* document = Open(*gaussian, "#\n\nt\n\n-1 1\nO 0 0 0 0\nX 0 1 0 0\n");
    ASSERT_TRUE(document) << Error();
    Model(document).GetAtom(0)->SetFormalCharge(-1);
    EXPECT_EQ(Write(*gaussian, document),
              "# SP Test\r\n\r\n[No Title]\r\n\r\n -1  1\r\nO 0    0.000000    0.000000    0.000000\r\n"
              "X 0    1.000000    0.000000    0.000000\r\n\r\n");
}

TEST_F(GaussianFilterTest, DamagedAndStretchedText) {
    const std::string text = "%mem=1GB\n#P B3LYP\n\nt\n\n0 1\nC\nC 1 r\nO 2 r 1 a\n\nr 1.5\na 109.5\n";
    ModelFileRecord plain;
    ASSERT_EQ(Read(text, plain), 0) << Error();
    for (const std::string& eol : {std::string("\r\n"), std::string("\r")}) {
        std::string other;
        for (char c : text)
            other += c == '\n' ? eol : std::string(1, c);
        ModelFileRecord r;
        ASSERT_EQ(Read(other, r), 0) << Error();
        EXPECT_DOUBLE_EQ(r.zMatrix[2].angle, 109.5);
    }
    for (std::size_t width : {255u, 256u, 100000u}) {
        std::string wide;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            wide += line + (line.empty() ? "" : std::string(width - line.size(), ' ')) + "\n";
        ModelFileRecord r;
        ASSERT_EQ(Read(wide, r), 0) << width << ": " << Error();
        EXPECT_DOUBLE_EQ(r.zMatrix[2].angle, 109.5) << width;
    }
    recordtest::EveryCutReadsOrFails(
        *gaussian, text, [](const ModelFileRecord& r, std::size_t) { EXPECT_GE(r.atomCount, 1); });
}

// Open Babel's Cartesian and z-matrix inputs of public molecules, read by us: the same elements in the same
// order, at the same positions (the Cartesian form, 5 decimals) or the same distances (the z-matrix, whose
// lengths and angles are rounded to 4 and 2 decimals).
TEST_F(GaussianFilterTest, OpenBabelInputsOfPublicSetsReadAsTheirMolecules) {
    std::string probe;
    if (!recordtest::Babel("smi", "gjf", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records = recordtest::PeerSampleRecords();
    ASSERT_EQ(records.size(), 7u);
    for (const std::string& record : records) {
        const recordtest::Molecule reference = recordtest::ParseMolfile(record);
        for (const char* format : {"gjf", "gzmat"}) {
            std::string text;
            ASSERT_TRUE(recordtest::Babel("sdf", format, record + "$$$$\n", text)) << format;
            HVWDocument* document = Open(*gaussian, text);
            ASSERT_TRUE(document) << format << ": " << Error() << "\n" << text;
            const bool zmatrix = std::string(format) == "gzmat";
            EXPECT_EQ(recordtest::CompareAtoms(reference, Model(document), zmatrix ? 0.03 : 1e-4, zmatrix),
                      "")
                << format << "\n"
                << text;
        }
    }
}

} // namespace
