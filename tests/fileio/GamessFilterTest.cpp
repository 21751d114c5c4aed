// The GAMESS input filter from the filter list: the "$DATA" group's atoms by nuclear charge, dummies both
// ways, missing fields and groups, and Open Babel reading our input and we reading its.
#include <gtest/gtest.h>

#include "fileio/filters/GamessFilter.h"
#include "model/containers/PartModel.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class GamessFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        gamess = &FilterAs<GamessFilter>("GamessFilter");
    }
    GamessFilter* gamess = nullptr;
};

const char* const kGamessWater =
    " $CONTRL SCFTYP=RHF $END\n $DATA\nwater\nC1\nO 8.0 0.0 0.0 0.1178\nH 1.0 0.0 0.7555 -0.4712\n\n"
    "! a comment line\nH1 1.0 0.0 -0.7555 -0.4712\n $END\n";

// The structure's charge is ICHARG=n of the groups before "$DATA", in any case and on any of their lines;
// without it the structure is neutral.
TEST_F(GamessFilterTest, TheChargeOfTheControlGroup) {
    const struct {
        const char* groups;
        int charge;
    } cases[] = {
        {" $CONTRL SCFTYP=RHF ICHARG=1 MULT=2 $END\n", 1},
        {" $contrl scftyp=rhf\n   icharg = -2 $end\n", -2},
        {" $CONTRL SCFTYP=RHF $END\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        ASSERT_EQ(
            ReadText(*gamess, std::string(c.groups) + " $DATA\nICHARG=5\nC1\nFe 26.0 0 0 0\n $END\n", r), 0)
            << c.groups << Error();
        EXPECT_EQ(r.symbols, (std::vector<std::string>{"Fe"})) << c.groups;
        EXPECT_EQ(r.totalCharge, c.charge) << c.groups;
    }
}

TEST_F(GamessFilterTest, DataGroupAtomsByNuclearCharge) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*gamess, kGamessWater, r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "H", "H"}));
    EXPECT_DOUBLE_EQ(r.positions[2].y, -0.7555);
    EXPECT_TRUE(r.bondByProximity && r.computeAtomTypes && !r.fillValences);
    // A charge of 0 is a dummy (as the writer writes dummies), a negative one no element; a line of only a
    // label is a carbon at the origin; a line without z puts the atom at z 0.
    ModelFileRecord odd;
    ASSERT_EQ(ReadText(*gamess, " $DATA\nt\nC1\nX 0.0 1 2 3\nQ -1.0 0 0 0\nC\nN 7.0 1 2\n $END\n", odd), 0)
        << Error();
    EXPECT_EQ(odd.symbols, (std::vector<std::string>{"Du", "", "C", "N"}));
    EXPECT_EQ(odd.positions[2].x, 0);
    EXPECT_EQ(odd.positions[3].z, 0);
    // Group names in any case; a group without "$END" is damaged.
    ASSERT_EQ(ReadText(*gamess, " $data\nt\nC1\nO 8.0 0 0 0\n $End\n", r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O"}));
    // A basis given after its atom, shell by shell up to a blank line, adds no atoms; a sulphur after
    // another atom is an atom, its coordinates telling it from an S shell.
    ASSERT_EQ(
        ReadText(*gamess,
                 " $DATA\nt\nC1\nO 8.0 0 0 0\n  S 3\n 1 2.36 -0.91\n 2 1.31 1.15\n 3 0.45 0.61\n"
                 "  L 2 1.0\n 1 4.9 -0.09 0.1\n 2 1.0 0.7 0.2\n\nH 1.0 0.9 0 0\nS 16.0 0 2.1 0\n $END\n",
                 r = ModelFileRecord()),
        0)
        << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "H", "S"}));
    EXPECT_DOUBLE_EQ(r.positions[2].y, 2.1);
    EXPECT_EQ(ReadText(*gamess, " $DATA\nt\nC1\nO 8.0 0 0 0\n", r = ModelFileRecord()), ErrEndOfData());
    // A number that does not read names its atom and line.
    EXPECT_EQ(ReadText(*gamess, " $DATA\nt\nC1\nO 8.0 0 0 0\nH 1.0 0 y 0\n $END\n", r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(
        Error().find("the y coordinate of atom 2 cannot be read because it is not a number (Line Number 5"),
        std::string::npos)
        << Error();
    EXPECT_EQ(ReadText(*gamess, " $DATA\nt\nC1\nO 8.0 0 0 0\nH 1.0 0\n $END\n", r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(Error().find("the y coordinate of atom 2 cannot be read because the line ends unexpectedly"),
              std::string::npos)
        << Error();
}

TEST_F(GamessFilterTest, WrittenGroupAndItsDummies) {
    HVWDocument* document = Open(*gamess, " $DATA\nt\nC1\nC 6.0 0 0 0\nX 0.0 1.5 0 0\n $END\n", "probe.inp");
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*gamess, document);
    EXPECT_NE(written.find(" $DATA\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\nC1\r\nC   6.0    0.000000    0.000000    0.000000\r\nX   0.0    1.500000"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.substr(written.size() - 9), "\r\n $END\r\n");
    ModelFileRecord back;
    ASSERT_EQ(ReadText(*gamess, written, back), 0) << Error();
    EXPECT_EQ(back.symbols, (std::vector<std::string>{"C", "Du"})) << "the dummy comes back a dummy";
    recordtest::EveryCutReadsOrFails(
        *gamess, kGamessWater, [](const ModelFileRecord& r, std::size_t) { EXPECT_EQ(r.atomCount, 3); });
}

// Open Babel's GAMESS input of public molecules read by us, and ours read by Open Babel: the same elements in
// the same order at the same positions.
TEST_F(GamessFilterTest, OpenBabelAndWeReadEachOthersInput) {
    std::string probe;
    if (!recordtest::Babel("smi", "inp", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records = recordtest::PeerSampleRecords();
    for (const std::string& record : records) {
        const recordtest::Molecule reference = recordtest::ParseMolfile(record);
        std::string theirs;
        ASSERT_TRUE(recordtest::Babel("sdf", "inp", record + "$$$$\n", theirs));
        HVWDocument* document = Open(*gamess, theirs);
        ASSERT_TRUE(document) << Error() << "\n" << theirs;
        EXPECT_EQ(recordtest::CompareAtoms(reference, Model(document), 1e-4), "") << theirs;

        HVWDocument* ours = new HVWDocument();
        documents_.push_back(ours);
        ASSERT_EQ(NewPartModelForView(ours), 0);
        ASSERT_EQ(recordtest::ModelFromMolecule(Model(ours), reference), 0) << Error();
        const std::string written = Write(*gamess, ours);
        std::string back;
        ASSERT_TRUE(recordtest::Babel("inp", "sdf", written, back)) << written;
        EXPECT_EQ(recordtest::CompareAtoms(reference, recordtest::ParseMolfile(back).symbols,
                                           recordtest::ParseMolfile(back).positions, 1e-5),
                  "")
            << written << "\n"
            << back;
    }
}

} // namespace
