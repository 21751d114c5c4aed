// The MacroModel filter from the filter list: connections named by both atoms, orders from the later line,
// type numbers through the table, the writer's fields and its refusal of atoms with more bonds than a line
// lists, and damaged text.
#include <gtest/gtest.h>

#include "model/containers/ConnectionTable.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class MacroModelFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        mcm = &Filter("MacroModelFilter");
    }
    HVWFilter* mcm = nullptr;
};

std::string MacroModelSample() {
    return fileiotest::ReadFile(fileiotest::DataPath("fileio/records/formaldehyde.mcm"));
}

// An atom line: type, six (atom, order) pairs, x.
std::string MacroModelLine(const char* type, std::vector<std::pair<int, int>> connections, double x) {
    std::string line = std::string(" ") + type;
    for (int k = 0; k < 6; ++k)
        line += k < static_cast<int>(connections.size())
                    ? " " + std::to_string(connections[k].first) + " " + std::to_string(connections[k].second)
                    : " 0 0";
    return line + " " + std::to_string(x) + " 0 0\n";
}

TEST_F(MacroModelFilterTest, ReadsConnectionsTypesAndOrders) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*mcm, MacroModelSample(), r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "O", "H", "H"}));
    EXPECT_EQ(r.bondAtoms1, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(r.bondAtoms2, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
    EXPECT_EQ(r.doubleCounts, (std::vector<std::uint8_t>{1, 1, 0, 0})) << "counts from the file's orders";

    // The later line's order wins; commas read as blanks; "!" comments are skipped; a type the table lacks
    // is a dummy atom.
    ModelFileRecord later;
    ASSERT_EQ(
        ReadText(*mcm,
                 "2\n" + MacroModelLine("3", {{2, 1}}, 0) + "! note\n" + MacroModelLine("999", {{1, 2}}, 1.3),
                 later),
        0)
        << Error();
    EXPECT_EQ(later.bondOrders, (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(later.symbols, (std::vector<std::string>{"C", "Du"}));
    ModelFileRecord commas;
    ASSERT_EQ(ReadText(*mcm,
                       "2\n 3,2,1,0,0,0,0,0,0,0,0,0,0,0.0,0.0,0.0\n 3,1,1,0,0,0,0,0,0,0,0,0,0,1.5,0,0\n",
                       commas),
              0)
        << Error();
    EXPECT_EQ(commas.bondCount, 1);
}

// The format's numbers beyond the common organic types, as structure files carry them (Open Babel writes
// 11, 20 and 35 for the carbon and nitrogens of an amidinium group and for carboxylate and nitro oxygens):
// each reads as its element, not as a dummy atom.
TEST_F(MacroModelFilterTest, TheFormatsOtherTypeNumbersReadAsTheirElements) {
    const struct {
        const char* type;
        const char* symbol;
    } cases[] = {{"4", "C"},  {"6", "C"},  {"7", "C"},  {"9", "C"},  {"10", "C"}, {"11", "C"},
                 {"12", "C"}, {"14", "C"}, {"20", "O"}, {"23", "O"}, {"29", "N"}, {"35", "N"},
                 {"36", "N"}, {"45", "H"}, {"52", "S"}, {"54", "B"}, {"55", "B"}, {"63", "Lp"}};
    for (const auto& c : cases) {
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*mcm, "1\n" + MacroModelLine(c.type, {}, 0), r), 0) << c.type << ": " << Error();
        EXPECT_EQ(r.symbols, std::vector<std::string>{c.symbol}) << c.type;
    }
    // Acetate with both oxygens of type 20: the charge comes from the bonds, on the singly bonded oxygen.
    ModelFileRecord acetate;
    ASSERT_EQ(ReadText(*mcm,
                       "4 acetate\n" + MacroModelLine("3", {{2, 1}}, 0) +
                           MacroModelLine("2", {{1, 1}, {3, 2}, {4, 1}}, 1.5) +
                           MacroModelLine("20", {{2, 2}}, 2.2) + MacroModelLine("20", {{2, 1}}, 2.9),
                       acetate),
              0)
        << Error();
    EXPECT_EQ(acetate.symbols, (std::vector<std::string>{"C", "C", "O", "O"}));
    EXPECT_EQ(acetate.charges, (std::vector<double>{0, 0, 0, -1}));
}

TEST_F(MacroModelFilterTest, DamagedText) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"! only a comment\n\n", ""},
        {"0 title\n", "the number of atoms cannot be read because it is less than 1"},
        {"1000000000\n" + MacroModelLine("3", {}, 0),
         "the number of atoms cannot be read because of insufficient memory"},
        {"3\n" + MacroModelLine("3", {}, 0) + MacroModelLine("3", {}, 1.5),
         "the text of atom 3 cannot be read because the file ends"},
        {"2\n" + MacroModelLine("3", {{2, 1}}, 0) + MacroModelLine("3", {}, 1.5),
         "the bonded atom 2 of atom 1 cannot be read because the set of atoms bonded to that atom does not "
         "contain this atom (Line Number 2)"},
        {"2\n" + MacroModelLine("3", {}, 0) + MacroModelLine("3", {{1, 1}}, 1.5),
         "the bonded atom of atom 2 cannot be read because the set of atoms bonded to that atom does not "
         "contain this atom "
         "(Line Number 3;"},
        {"1\n 3 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0.0\n",
         "the z coordinate of atom 1 cannot be read because the line ends"},
        {"1\n 3 0 x\n", "the bonded atom of atom 1 cannot be read because it is not an integer"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_NE(ReadText(*mcm, c.text, r), 0) << c.text;
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    recordtest::EveryCutReadsOrFails(
        *mcm, MacroModelSample(),
        [&](const ModelFileRecord& r, std::size_t cut) { EXPECT_EQ(r.atomCount, 4) << cut; });
}

TEST_F(MacroModelFilterTest, WrittenFieldsReadBack) {
    HVWDocument* document = Open(*mcm, MacroModelSample(), "formaldehyde");
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*mcm, document);
    // Six connection fields per line: the neighbours' positions and orders, then empty "     0 0" slots.
    const std::string first = written.substr(
        written.find("\r\n") + 2, written.find("\r\n", written.find("\r\n") + 2) - written.find("\r\n") - 2);
    EXPECT_EQ(first.substr(0, 4 + 3 * 8 + 3 * 8), "   2     2 2     3 1     4 1     0 0     0 0     0 0")
        << written;
    HVWDocument* again = Open(*mcm, written);
    ASSERT_TRUE(again) << Error() << "\n" << written;
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));
}

TEST_F(MacroModelFilterTest, AnAtomOfMoreThanSixBondsIsNotSaved) {
    HVWDocument* document = Open(*mcm, "1\n" + MacroModelLine("3", {}, 0));
    ASSERT_TRUE(document) << Error();
    ViewableModel& model = Model(document);
    Atom* centre = model.GetAtom(0);
    for (int k = centre->GetNumBonds(); k < 7; ++k) {
        Atom* f = model.CreateAtom();
        f->SetSymbol("F");
        f->SetXYZ(Point3D(1.4 * std::cos(k * 0.9), 1.4 * std::sin(k * 0.9), 0.2 * k));
        ASSERT_TRUE(model.CreateBond(centre, f));
    }
    std::string bytes;
    EXPECT_EQ(WriteDocumentToString(*document, *mcm, bytes), kErrStored);
    EXPECT_NE(Error().find("has more than 6 bonds"), std::string::npos) << Error();
    model.RemoveBond(centre->GetBond(6));
    ASSERT_EQ(WriteDocumentToString(*document, *mcm, bytes), 0) << Error();
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*mcm, bytes, r), 0) << Error() << bytes;
    EXPECT_EQ(r.bondCount, 6);
}

TEST_F(MacroModelFilterTest, OpenBabelReadsOursAndWeReadOpenBabels) {
    if (!PeerBothWays(*mcm, "mmod", 1e-4, true)) GTEST_SKIP() << "no Open Babel";
}

} // namespace
