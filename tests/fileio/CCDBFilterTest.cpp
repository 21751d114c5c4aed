// The CCDB filter from the filter list: the records of an FDAT entry, the cell and its scales, operators
// and their copies under the three options, radii, bonds and the connectivity, and damaged records.
#include <gtest/gtest.h>

#include "fileio/filters/CCDBFilter.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class CCDBFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        ccdb = &FilterAs<CCDBFilter>("CCDBFilter");
    }
    void Show(int single, int all, int cell) {
        ccdb->showSingleMolecule = single;
        ccdb->showAllSymmetries = all;
        ccdb->showUnitCell = cell;
    }
    CCDBFilter* ccdb = nullptr;
};

// Record 1 of an entry: the counts, the cell flag, the layout and the centrosymmetric flag.
std::string CcdbRecord1(int operators, int radii, int atoms, int bonds, int connectivity, int layout = 1,
                        int centro = 0, int cell = 1) {
    char text[96];
    std::snprintf(text, sizeof text, "#%22s  0  0  0  0  0%3d%3d%3d  0%3d%3d%d0%d%d00000000 00000", "",
                  operators, radii, atoms, bonds, connectivity, cell, layout, centro);
    std::string line = text;
    return line + std::string(80 - line.size(), ' ') + "\n";
}

const std::string kCcdbCell = "100000100000100000900000900000900000444444" + std::string(32, ' ') + "00\n";
// Identity and the twofold screw axis (-x, -y, z + 1/2).
const std::string kCcdbOperators = "211001210011200011001010011206\n";
const std::string kCcdbRadii = "O 068H 023\n";
const std::string kCcdbAtoms = "O1    1000 1000 1000H1    1960 1000 1000H2    1000 1960 1000\n";
const std::string kCcdbBonds = "  1  2      1  3    \n";

std::string CcdbWater(int operators = 2, int centro = 0) {
    return CcdbRecord1(operators, 2, 3, 2, 0, 1, centro) + kCcdbCell + (operators ? kCcdbOperators : "") +
           kCcdbRadii + kCcdbAtoms + kCcdbBonds;
}

TEST_F(CCDBFilterTest, TheAsymmetricUnitByDefault) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*ccdb, fileiotest::ReadFile(fileiotest::DataPath("fileio/records/water.ccd")), r), 0)
        << Error();
    ASSERT_EQ(r.atomCount, 3);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "H", "H"}));
    EXPECT_EQ(r.serialNumbers, (std::vector<std::int32_t>{1, 1, 2}));
    EXPECT_TRUE(r.cell.present);
    EXPECT_DOUBLE_EQ(r.cell.a, 10.0);
    EXPECT_DOUBLE_EQ(r.cell.gamma, 90.0);
    EXPECT_EQ(r.cell.digits, 0);
    EXPECT_NEAR(r.positions[1].x, 0.196, 1e-12) << "fractions of the cell edges";
    EXPECT_EQ(r.covalentRadii, (std::vector<double>{0.68, 0.23, 0.23}));
    EXPECT_EQ(r.bondCount, 2);
    // The model: Cartesian positions 10 times the fractions.
    HVWDocument* document = Open(*ccdb, CcdbWater());
    ASSERT_TRUE(document) << Error();
    EXPECT_NEAR(Model(document).GetAtom(1)->GetXYZ().x, 1.96, 1e-9);
}

TEST_F(CCDBFilterTest, CopiesByOperatorAndUnitCell) {
    Show(0, 1, 0);
    ModelFileRecord all;
    ASSERT_EQ(ReadText(*ccdb, CcdbWater(), all), 0) << Error();
    ASSERT_EQ(all.atomCount, 6);
    EXPECT_EQ(all.bondCount, 4);
    // Copy 1 is the screw image: (-x, -y, z + 1/2), the translation field 06 a half.
    EXPECT_NEAR(all.positions[3].x, -0.1, 1e-12);
    EXPECT_NEAR(all.positions[3].z, 0.6, 1e-12);
    EXPECT_EQ(all.bondAtoms1[1], 3) << "each bond in every copy";
    EXPECT_EQ(all.bondAtoms2[1], 4);

    // A centrosymmetric group doubles the operators: copy 1 is the inversion of copy 0.
    ModelFileRecord centro;
    ASSERT_EQ(ReadText(*ccdb, CcdbWater(2, 1), centro), 0) << Error();
    ASSERT_EQ(centro.atomCount, 12);
    EXPECT_NEAR(centro.positions[3].x, -0.1, 1e-12);
    EXPECT_NEAR(centro.positions[3].y, -0.1, 1e-12);
    EXPECT_NEAR(centro.positions[3].z, -0.1, 1e-12);

    // The unit cell: every copy's atoms inside it, no copy twice.
    Show(0, 0, 1);
    ModelFileRecord cell;
    ASSERT_EQ(ReadText(*ccdb, CcdbWater(), cell), 0) << Error();
    ASSERT_EQ(cell.atomCount, 6);
    for (const Point3D& p : cell.positions)
        for (double v : {p.x, p.y, p.z})
            EXPECT_TRUE(v >= 0 && v < 1) << v;
}

TEST_F(CCDBFilterTest, ConnectivityAndFieldScales) {
    // Two bonds from the connectivity list: atom 2 names atom 1 (already bonded: no second bond), then the
    // pair 2 3.
    const std::string text =
        CcdbRecord1(0, 2, 3, 1, 5) + kCcdbCell + kCcdbRadii + kCcdbAtoms + "  1  2    \n" + " 0 1 0 2 3\n";
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*ccdb, text, r), 0) << Error();
    ASSERT_EQ(r.bondCount, 2);
    EXPECT_EQ(r.bondAtoms1[1], 1);
    EXPECT_EQ(r.bondAtoms2[1], 2);
    // A label CL12 and a radius field CL099.
    ModelFileRecord cl;
    ASSERT_EQ(
        ReadText(*ccdb, CcdbRecord1(0, 1, 1, 0, 0) + kCcdbCell + "CL099\n" + "CL12  1000 1000 1000\n", cl), 0)
        << Error();
    EXPECT_EQ(cl.symbols, (std::vector<std::string>{"Cl"}));
    EXPECT_EQ(cl.serialNumbers, (std::vector<std::int32_t>{12}));
    EXPECT_DOUBLE_EQ(cl.covalentRadii[0], 0.99);
    // No atoms: an empty record.
    ModelFileRecord none;
    EXPECT_EQ(ReadText(*ccdb, CcdbRecord1(0, 0, 0, 0, 0), none), 0) << Error();
    EXPECT_EQ(none.atomCount, 0);
}

TEST_F(CCDBFilterTest, DamagedRecords) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"no record here\n", ""},
        {"# short\n", "Missing Record 1 in Cambridge Crystal File."},
        {CcdbRecord1(2, 2, 3, 2, 0), "Missing Record 2 in Cambridge Crystal File."},
        {CcdbRecord1(2, 2, 3, 2, 0, 3),
         "the characters 59 through 59 of record 1 cannot be read because it does not match"},
        {CcdbRecord1(2, 2, 3, 2, 0) + kCcdbCell + "211001210011200011001010011306\n",
         "because a symmetry value must be 0, 1 or 2"},
        {CcdbRecord1(0, 1, 3, 0, 0) + kCcdbCell + "O 068\n" + kCcdbAtoms,
         "the a covalent radius in record 4 of atom 3 cannot be read because it "
         "is unspecified in record 5"},
        {CcdbRecord1(0, 2, 3, 0, 0) + kCcdbCell + kCcdbRadii +
             "O1    1000 1x00 1000H1    1960 1000 1000H2    1000 1960 1000\n",
         "the y coordinate of atom 1 cannot be read because it is not a number (Line Number 4;"},
        {CcdbRecord1(0, 2, 3, 0, 0) + kCcdbCell + kCcdbRadii +
             "O1    1000      1000H1    1960 1000 1000H2    1000 1960 1000\n",
         "the y coordinate of atom 1 cannot be read because the line ends"},
        {CcdbRecord1(0, 0, 999, 0, 0) + kCcdbCell,
         "the number of atoms cannot be read because of insufficient memory"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_NE(ReadText(*ccdb, c.text, r), 0) << c.text;
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // A bond to an atom number the file lacks, in the bond list or in the connectivity's pairs, is left out
    // and noted with its line; the atoms stay.
    const std::pair<std::string, const char*> leftOut[] = {
        {CcdbRecord1(0, 2, 3, 1, 0) + kCcdbCell + kCcdbRadii + kCcdbAtoms + "  1  4    \n",
         "line 5: the bond 1-4 is left out: no atom has number 4"},
        {CcdbRecord1(0, 2, 3, 0, 5) + kCcdbCell + kCcdbRadii + kCcdbAtoms + " 0 0 0 9 1\n",
         "line 5: the bond 9-1 is left out: no atom has number 9"},
    };
    for (const auto& [text, note] : leftOut) {
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*ccdb, text, r), 0) << text << ": " << Error();
        EXPECT_EQ(r.atomCount, 3);
        EXPECT_EQ(r.bondCount, 0);
        EXPECT_EQ(r.notes, (std::vector<std::string>{note}));
    }
    // 999 operators of a centrosymmetric group and 999 atoms: copies past what the reader makes are refused.
    Show(0, 1, 0);
    std::string many = CcdbRecord1(999, 1, 999, 0, 0, 1, 1) + kCcdbCell;
    for (int k = 0; k < 999; ++k)
        many += std::string(k % 5 == 0 && k ? "\n" : "") + "211001210011200";
    many += "\nC 077\n";
    for (int k = 0; k < 999; ++k)
        many += std::string(k % 4 == 0 && k ? "\n" : "") + "C1    1000 1000 1000";
    ModelFileRecord r;
    EXPECT_EQ(ReadText(*ccdb, many + "\n", r), kErrStored);
    EXPECT_NE(Error().find("the number of atoms cannot be read because of insufficient memory"),
              std::string::npos)
        << Error();
    recordtest::EveryCutReadsOrFails(*ccdb, CcdbWater(), [](const ModelFileRecord&, std::size_t) {});
}

} // namespace
