// The Cartesian coordinate filters from the filter list: connections by serial number and by position, the
// crystal cell of the count line, frames, type numbers through the variant's table, the writer's layout and
// its refusal of atoms with more bonds than a line lists, and hostile or damaged text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "compat/ui/Dialog.h"
#include "fileio/filters/CartesianFilter.h"
#include "model/containers/ConnectionTable.h"
#include "platform/FileIO.h"
#include "platform/RegistryTool.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class CartesianFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        cart1 = &FilterAs<CartesianFilter>("Cart1Filter");
    }
    CartesianFilter* cart1 = nullptr;
};

// Formaldehyde: the carbonyl carbon (type 3) and oxygen (type 7) name each other; two hydrogens (type 5).
const char* const kFormaldehyde = "4\n"
                                  "C 1 0.0 0.0 0.0 3 2 3 4\n"
                                  "O 2 1.2 0.0 0.0 7 1\n"
                                  "H 3 -0.55 0.94 0.0 5 1\n"
                                  "H 4 -0.55 -0.94 0.0 5 1\n";

TEST_F(CartesianFilterTest, MutualConnectionsGiveBondsWithOrdersFromTheTypes) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*cart1, kFormaldehyde, r), 0) << Error();
    ASSERT_EQ(r.atomCount, 4);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "O", "H", "H"}));
    ASSERT_EQ(r.bondCount, 3);
    EXPECT_EQ(r.bondAtoms1, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(r.bondAtoms2, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
    EXPECT_EQ(r.charges, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_FALSE(r.cell.present);
}

TEST_F(CartesianFilterTest, ConnectionErrorsAndLimits) {
    struct Case {
        const char* what;
        std::string text;
        int bySerial;
        const char* error; // empty: reads
    };
    // Atom 14 lists atoms 1 to 13; atoms 1 to 12 list it back, atom 13 does not: the 13th value is not read.
    std::string thirteen = "14\n";
    for (int i = 1; i <= 13; ++i)
        thirteen +=
            "C " + std::to_string(i) + " " + std::to_string(i) + ".0 0 0 1" + (i <= 12 ? " 14" : "") + "\n";
    thirteen += "C 14 0 5 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13\n";
    const Case cases[] = {
        {"one-sided", "2\nC 1 0 0 0 1 2\nC 2 1.5 0 0 1\n", 1,
         "the bonded atom 2 of atom 1 cannot be read because the set of atoms bonded to that atom does not "
         "contain this atom (Line Number 2)"},
        {"named back only", "2\nC 1 0 0 0 1\nC 2 1.5 0 0 1 1\n", 1,
         "the bonded atom of atom 2 cannot be read because the set of atoms bonded to that atom does not "
         "contain "
         "this atom (Line Number 3; \"C 2 1.5 0 0 1 1\")"},
        {"own position", "2\nC 1 0 0 0 1 1\nC 2 1.5 0 0 1\n", 0,
         "the bonded atom 1 of atom 1 cannot be read"},
        {"by position", "2\nC 7 0 0 0 1 2\nC 9 1.5 0 0 1 1\n", 0, ""},
        {"thirteen", thirteen, 1, ""},
        {"duplicate serial", "2\nC 5 0 0 0 1\nC 5 1.5 0 0 1\n", 1,
         "the serial number of atom 2 cannot be read because it is a duplicate serial number"},
    };
    for (const Case& c : cases) {
        cart1->connBySerialNumber = c.bySerial;
        cart1->connByPosition = !c.bySerial;
        ModelFileRecord r;
        const ErrCode err = ReadText(*cart1, c.text, r);
        if (!*c.error) {
            EXPECT_EQ(err, 0) << c.what << ": " << Error();
            if (std::string(c.what) == "thirteen") EXPECT_EQ(r.bondCount, 12) << c.what;
            if (std::string(c.what) == "by position") EXPECT_EQ(r.bondCount, 1) << c.what;
        } else {
            EXPECT_EQ(err, kErrStored) << c.what;
            EXPECT_NE(Error().find(c.error), std::string::npos) << c.what << ": " << Error();
        }
    }
}

TEST_F(CartesianFilterTest, CountLineCellAndFrames) {
    ModelFileRecord cell;
    ASSERT_EQ(ReadText(*cart1, "1 10 10 10 90 90 90 4\nC 1 5000 5000 5000 1\n", cell), 0) << Error();
    EXPECT_TRUE(cell.cell.present);
    EXPECT_EQ(cell.cell.digits, 4);
    EXPECT_EQ(cell.cell.a, 10);
    ModelFileRecord noCell;
    ASSERT_EQ(ReadText(*cart1, "1 10 10\nC 1 0 0 0 1\n", noCell), 0) << Error();
    EXPECT_FALSE(noCell.cell.present);
    // The scaled fractions become Cartesian coordinates when the model is built: 5000 / 10^4 of 10 A.
    HVWDocument* document = Open(*cart1, "1 10 10 10 90 90 90 4\nC 1 5000 2500 0 1\n");
    ASSERT_TRUE(document) << Error();
    EXPECT_NEAR(Model(document).GetAtom(0)->GetXYZ().x, 5.0, 1e-9);
    EXPECT_NEAR(Model(document).GetAtom(0)->GetXYZ().y, 2.5, 1e-9);

    // A second frame with the count line before it, and a third without one.
    const std::string frames = std::string(kFormaldehyde) +
                               "4\nC 1 0.1 0 0\nO 2 1.3 0 0\nH 3 -0.5 0.9 0\nH 4 -0.5 -0.9 0\n\n"
                               "C 1 0.2 0 0\nO 2 1.4 0 0\n\nH 3 -0.4 0.9 0\nH 4 -0.4 -0.9 0\n";
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*cart1, frames.substr(0, frames.find("\n\nC 1 0.2") + 1), r), 0) << Error();
    EXPECT_EQ(r.frameCount, 2);
    ASSERT_EQ(r.positions.size(), 8u);
    EXPECT_DOUBLE_EQ(r.positions[5].x, 1.3);
    // A blank line inside a frame counts as an atom line, and "" has no x coordinate.
    ModelFileRecord blank;
    EXPECT_EQ(ReadText(*cart1, frames, blank), kErrStored);
    EXPECT_NE(Error().find("the x coordinate of atom 3 cannot be read"), std::string::npos) << Error();
    const std::string third =
        frames.substr(0, frames.find("\n\nH 3 -0.4")) + "\nH 3 -0.4 0.9 0\nH 4 -0.4 -0.9 0\n";
    ModelFileRecord r3;
    ASSERT_EQ(ReadText(*cart1, third, r3), 0) << Error();
    EXPECT_EQ(r3.frameCount, 3);
    EXPECT_DOUBLE_EQ(r3.positions[8].x, 0.2);
    // A frame that ends early names the atom whose line is missing.
    ModelFileRecord early;
    EXPECT_EQ(ReadText(*cart1, std::string(kFormaldehyde) + "C 1 0.1 0 0\nO 2 1.3 0 0\n", early), kErrStored);
    EXPECT_NE(Error().find("the text of atom 3 cannot be read because the file ends unexpectedly"),
              std::string::npos)
        << Error();
}

TEST_F(CartesianFilterTest, TypesSymbolsAndCharges) {
    // A type number the table lacks keeps the line's symbol; without type numbers the charge suffix stays
    // and no bond orders are guessed (the model takes them from the bond lengths).
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*cart1, "2\nN 1 0 0 0 999 2\nC 2 1.47 0 0 1 1\n", r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"N", "C"}));
    cart1->expectTypeNumber = 0;
    ModelFileRecord plain;
    ASSERT_EQ(ReadText(*cart1, "2\nN+1 1 0 0 0 2\nC 2 1.47 0 0 1\n", plain), 0) << Error();
    EXPECT_EQ(plain.charges, (std::vector<double>{1, 0}));
    EXPECT_TRUE(plain.bondOrders.empty());
    EXPECT_TRUE(plain.typeTexts.empty());
    // "Conn Missing": bonds from distances, the rest of each line unread.
    cart1->connMissing = 1;
    ModelFileRecord missing;
    ASSERT_EQ(ReadText(*cart1, "2\nC 1 0 0 0 junk\nC 2 1.5 0 0\n", missing), 0) << Error();
    EXPECT_EQ(missing.bondCount, 0);
    EXPECT_TRUE(missing.bondByProximity);
}

TEST_F(CartesianFilterTest, BadCountsAndFields) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", ""}, // the end of the data: no message of its own
        {"0\n", "the number of atoms cannot be read because it is less than 1 (Line Number 1; \"0\")"},
        {"-5\n", "because it is less than 1"},
        {"x\n", "the number of atoms cannot be read because it is not an integer"},
        {"1000000000\nC 1 0 0 0 1\n", "the number of atoms cannot be read because of insufficient memory"},
        {"2\nC 1 0 0 0 1\n",
         "the text of atom 2 cannot be read because the file ends unexpectedly (Line Number 3)"},
        {"1\nC 1 0 0\n", "the z coordinate of atom 1 cannot be read because the line ends unexpectedly"},
        {"1\nC 1 0 y 0\n", "the y coordinate of atom 1 cannot be read because it is not a number"},
        {"1\nC x 0 0 0\n", "the serial number of atom 1 cannot be read because it is not an integer"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        const ErrCode err = ReadText(*cart1, c.text, r);
        EXPECT_NE(err, 0) << c.text;
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // The product's message names the file too, and leaves no model behind.
    EXPECT_EQ(Open(*cart1, "2\nC 1 0 0 0 1\n", "short.cc1"), nullptr);
    EXPECT_NE(Error().find("\"short.cc1\""), std::string::npos) << Error();
    EXPECT_NE(Error().find("the text of atom 2"), std::string::npos) << Error();
}

TEST_F(CartesianFilterTest, LineEndsAndLongLinesReadTheSame) {
    ModelFileRecord lf;
    ASSERT_EQ(ReadText(*cart1, kFormaldehyde, lf), 0);
    std::string text = kFormaldehyde;
    for (const std::string& eol : {std::string("\r\n"), std::string("\r")}) {
        std::string other;
        for (char c : text)
            other += c == '\n' ? eol : std::string(1, c);
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*cart1, other, r), 0) << Error();
        ASSERT_EQ(r.positions.size(), lf.positions.size());
        for (std::size_t k = 0; k < r.positions.size(); ++k)
            EXPECT_EQ(r.positions[k].x, lf.positions[k].x);
        EXPECT_EQ(r.bondAtoms2, lf.bondAtoms2);
    }
    // Lines stretched by blanks to 255, 256 and 100,000 characters are still one line each.
    for (std::size_t width : {255u, 256u, 100000u}) {
        std::string wide;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            wide += line + std::string(width - line.size(), ' ') + "\n";
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*cart1, wide, r), 0) << width << ": " << Error();
        EXPECT_EQ(r.bondAtoms2, lf.bondAtoms2) << width;
    }
    recordtest::EveryCutReadsOrFails(*cart1, text, [&](const ModelFileRecord& r, std::size_t cut) {
        EXPECT_EQ(r.atomCount, 4) << "a cut file reads only when the cut leaves every atom line: " << cut;
    });
}

TEST_F(CartesianFilterTest, WrittenLayoutReadsBackAsTheSameModel) {
    HVWDocument* document = Open(*cart1, kFormaldehyde);
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*cart1, document);
    // Serial numbers, 6 decimals in 12 columns, the type number from the table, the neighbours' serials.
    EXPECT_EQ(written.substr(0, written.find("\r\n", 5) + 2),
              "  4\r\n  C    1    0.000000    0.000000    0.000000    3    2    3    4\r\n")
        << written;
    HVWDocument* again = Open(*cart1, written);
    ASSERT_TRUE(again) << Error();
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));
    EXPECT_EQ(Model(again).GetBond(0)->GetOrder(), 2);

    // Values as wide as their columns stay apart from the field before them: a serial of five digits and
    // coordinates of ten thousand angstroms or more read back as written.
    HVWDocument* wide = Open(*cart1, "2\nN 12345 1000 2000 30 8 24002\nC 24002 24002 -12345.5 2 2 12345\n");
    ASSERT_TRUE(wide) << Error();
    const std::string wideText = Write(*cart1, wide);
    HVWDocument* wideAgain = Open(*cart1, wideText);
    ASSERT_TRUE(wideAgain) << Error() << "\n" << wideText;
    ASSERT_EQ(Model(wideAgain).GetNumAtoms(), Model(wide).GetNumAtoms()) << wideText;
    // Each atom again, wherever the writer put it.
    for (int i = 0; i < Model(wide).GetNumAtoms(); ++i) {
        const Atom& a = *Model(wide).GetAtom(i);
        bool found = false;
        for (int j = 0; j < Model(wideAgain).GetNumAtoms() && !found; ++j) {
            const Atom& b = *Model(wideAgain).GetAtom(j);
            found = a.GetSymbol() == b.GetSymbol() && std::abs(a.GetXYZ().x - b.GetXYZ().x) < 1e-3 &&
                    std::abs(a.GetXYZ().y - b.GetXYZ().y) < 1e-3 &&
                    std::abs(a.GetXYZ().z - b.GetXYZ().z) < 1e-3;
        }
        EXPECT_TRUE(found) << a.GetSymbol() << " " << i << "\n" << wideText;
    }

    // By position, and without type numbers and connections.
    cart1->connBySerialNumber = 0;
    cart1->connByPosition = 1;
    cart1->expectSerialNumber = 0;
    const std::string byPosition = Write(*cart1, document);
    HVWDocument* third = Open(*cart1, byPosition);
    ASSERT_TRUE(third) << Error() << "\n" << byPosition;
    EXPECT_EQ(recordtest::Take(Model(third), 4), recordtest::Take(Model(document), 4));
}

TEST_F(CartesianFilterTest, AnAtomOfMoreBondsThanALineListsIsNotSaved) {
    // A centre bonded to 13 atoms: listing 12 would leave a connection only one atom names.
    HVWDocument* document = Open(*cart1, "1\nC 1 0 0 0 1\n");
    ASSERT_TRUE(document) << Error();
    ViewableModel& model = Model(document);
    // The open may have filled the carbon's valences already; it gets bonds up to 13 either way.
    Atom* centre = model.GetAtom(0);
    for (int k = centre->GetNumBonds(); k < 13; ++k) {
        Atom* h = model.CreateAtom();
        h->SetSymbol("H");
        h->SetXYZ(Point3D(std::cos(k * 0.48), std::sin(k * 0.48), 0.1 * k));
        ASSERT_TRUE(model.CreateBond(centre, h));
    }
    ASSERT_EQ(model.GetNumBonds(), 13);
    std::string bytes;
    EXPECT_EQ(WriteDocumentToString(*document, *cart1, bytes), kErrStored);
    EXPECT_NE(Error().find("has more than 12 bonds"), std::string::npos) << Error();
    model.RemoveBond(centre->GetBond(12));
    EXPECT_EQ(WriteDocumentToString(*document, *cart1, bytes), 0) << Error();
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*cart1, bytes, r), 0) << Error() << bytes;
    EXPECT_EQ(r.bondCount, 12);
}

TEST_F(CartesianFilterTest, OptionsLoadFromTheFilterSectionAndThePanel) {
    {
        RegistryTool store(false, {}, {});
        ASSERT_TRUE(store.OpenSection(u"FileDialog\\Cart Coords 1", false));
        store.WriteInt(u"Conn By SN", 0);
        store.WriteInt(u"Conn By Position", 1);
        store.WriteInt(u"Text Number", 0);
    }
    Cart1Filter configured;
    EXPECT_EQ(configured.connBySerialNumber, 0);
    EXPECT_EQ(configured.connByPosition, 1);
    EXPECT_EQ(configured.expectTypeNumber, 0);
    EXPECT_EQ(configured.expectSerialNumber, 1) << "a value the section lacks keeps its default";
    Cart2Filter other;
    EXPECT_EQ(other.connBySerialNumber, 1);
    EXPECT_EQ(configured.GetOptionsDialogId(true), 1168);
    EXPECT_EQ(configured.GetOptionsDialogId(false), 1168);
    compat::ui::Dialog panel(1168, 0);
    for (int id : {1169, 1170, 1174, 1172, 1173, 1175}) {
        panel.controls.push_back({});
        panel.controls.back().id = id;
    }
    FilterOptionExchange toPanel{panel, false};
    configured.ExchangeOptions(toPanel, true);
    EXPECT_FALSE(panel.FindControl(1169)->checked);
    EXPECT_TRUE(panel.FindControl(1170)->checked);
    panel.FindControl(1175)->checked = true;
    FilterOptionExchange fromPanel{panel, true};
    configured.ExchangeOptions(fromPanel, false);
    EXPECT_EQ(configured.saveAllFrames, 1);
    configured.InitOptionControls(panel, true);
    EXPECT_FALSE(panel.FindControl(1175)->enabled) << "\"Save All Frames\" only when saving";
    configured.InitOptionControls(panel, false);
    EXPECT_TRUE(panel.FindControl(1175)->enabled);
}

} // namespace
