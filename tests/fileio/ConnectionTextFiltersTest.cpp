// The connection-table, ChemNote, SMD and CML writers over a small model: what the record gives the
// connection-table document, the options' empty lines, the program text, and the CML of the core molecule.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "compat/ui/Dialog.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/PlainPLXMolecule.h"
#include "fileio/filters/CMLFilter.h"
#include "fileio/filters/ChemNoteFilter.h"
#include "fileio/filters/ConnectionFilter.h"
#include "fileio/filters/SMDFilter.h"
#include "forcefield/perception/ModelCoreMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/text/CTText.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "model/standins/CoreMoleculeBuilder.h"
#include "platform/FileIO.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/support/PlainMoleculeImport.h"

namespace {

// Each test starts from a four-atom model that SetUp builds in a fresh document. Written turns
// that model into text through in-memory storage, and the tests compare the text or read it back,
// into a second document or into the fixture's own model. The core-molecule builder is
// process-wide state, so SetUp installs it and TearDown clears it again. The exchange reader is
// not part of this cycle: a test that reads text back sets it at its start and resets it in its
// last line.
class ConnectionTextFilters : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFormatCoreHooks();
        InstallModelCoreMoleculeBuilder();
        // A fatal failure here ends SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown, so TearDown must cope with a document that got no model.
        ASSERT_EQ(NewPartModelForView(&document), 0);
        model = document.GetModelHolder().model;
        // Formaldehyde with a charged carbon, the carbon at (1, 2, 3).
        Atom* c = Add("C", 1, 2, 3);
        // The carbon's three coordinates differ, so a swapped axis or a lost sign shows up in the
        // written text. The oxygen lies 1.2 further along z.
        Atom* o = Add("O", 1, 2, 4.2);
        Atom* h1 = Add("H", 1.9, 2.5, 2.5);
        Atom* h2 = Add("H", 0.1, 2.5, 2.5);
        c->SetFormalCharge(1);
        // Bonds are made in the order C=O, C-H, C-H. The round-trip summary lists bonds in stored
        // order, so a format that reordered them would fail there.
        Bond* double_ = model->CreateBond(c, o);
        double_->SetOrderAndType(2, false, false);
        for (Atom* h : {h1, h2})
            model->CreateBond(c, h)->SetOrderAndType(1, false, false);
        samples::FinishModel(*model);
    }
    void TearDown() override {
        document.Close();
        SetCoreMoleculeBuilder(nullptr);
    }
    // The serial number is read after CreateAtom, so it counts the new atom too: the carbon gets
    // 1, the oxygen 2 and the hydrogens 3 and 4.
    Atom* Add(const char* symbol, double x, double y, double z) {
        Atom* atom = model->CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(x, y, z);
        atom->SetSerialNumber(model->GetNumAtoms());
        return atom;
    }
    // The filter's text of the model saved under the title.
    std::string Written(HVWFilter& filter, std::u16string_view title) {
        HVWMemIO io;
        io.BeginWrite();
        // A fatal assertion cannot be used in a function that returns a value. A failed write
        // therefore marks the test as failed, and whatever reached the buffer is still returned.
        EXPECT_EQ(filter.WriteModel(*model, *io.GetStorage(), title, {}), 0) << GetStoredError().text;
        return io.buffer;
    }

    HVWDocument document;
    // Borrowed from the document's holder, so it must not be used once the document is closed.
    ViewableModel* model = nullptr;
};

TEST_F(ConnectionTextFilters, TheRecordFillsTheDocumentWithFlippedAxesAndMappedBonds) {
    ModelFileRecord record;
    record.atomCount = 2;
    record.positions = {{1, 2, 3}, {4, 5, 6}};
    record.symbols = {"C", "N"};
    record.typeTexts = {"12", "x"};
    record.serialNumbers = {7, 9};
    // The two values together pin down truncation toward zero: rounding would turn 1.7 into 2, and
    // rounding down would turn -1.2 into -2.
    record.charges = {1.7, -1.2};
    record.doubleCounts = {0, 0};
    // The first atom has no double bond, so its m_sat flag can come only from this triple count.
    // The second atom has neither and must stay unflagged.
    record.tripleCounts = {1, 0};
    record.delocalizedCounts = {0, 0};
    record.bondCount = 4;
    // Record indices count from 0 and the document's from 1, so the pair 0 and 1 must come out as
    // 1 and 2. Four bonds share the pair so that each can carry a different order and kind.
    record.bondAtoms1 = {0, 0, 0, 0};
    record.bondAtoms2 = {1, 1, 1, 1};
    // Read in columns with the kinds below: order 1 with kind 1 gives 1, order 3 with kind 0 gives
    // 4, and kind 4 gives 128 whether the order is 4 or 0.
    record.bondOrders = {1, 3, 4, 0};
    record.bondKinds = {1, 0, 4, 4};
    // Built on an empty text because nothing is parsed here; the reader object serves as the
    // document that the record fills.
    CTTextReader document("", false, "");
    FillCTTextDocument(document, record);
    ASSERT_EQ(document.m_atomCount, 2);
    const CTAtomRecord& c = document.m_atoms[0];
    EXPECT_EQ(c.m_number, 1);
    // x is kept while y and z change sign, which is a half turn about the x axis, so handedness is
    // preserved.
    EXPECT_EQ((std::vector<double>{c.m_x, c.m_y, c.m_z}), (std::vector<double>{1, -2, -3}));
    EXPECT_EQ(c.m_symbol, "C");
    EXPECT_EQ(c.m_type, 12);
    EXPECT_EQ(document.m_atoms[1].m_type, 0) << "a type text without digits reads as 0";
    EXPECT_TRUE(c.m_sat) << "a triple bond counts as a multiple bond";
    EXPECT_FALSE(document.m_atoms[1].m_sat);
    EXPECT_EQ(c.m_serial, 7);
    EXPECT_EQ(c.m_charge, 1);
    EXPECT_EQ(document.m_atoms[1].m_charge, -1) << "charges are truncated";
    ASSERT_EQ(document.m_bondCount, 4);
    const std::int32_t orders[] = {1, 4, 128, 128}; // single, triple, delocalised, by the type column
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(document.m_bonds[k].m_order, orders[k]) << k;
        EXPECT_EQ(document.m_bonds[k].m_atom1, 1);
        EXPECT_EQ(document.m_bonds[k].m_atom2, 2);
    }
}

TEST_F(ConnectionTextFilters, LeadingLinesFollowTheOptions) {
    // The first option that is set decides. With line1 the title comes first whatever the others
    // say, with line2 alone one empty line precedes it, and with neither there are two, whether or
    // not line3 is set. These padding lines end in a bare line feed, while the title line ends in
    // CR LF.
    struct Case {
        bool line1, line2, line3;
        const char* start;
    };
    const Case cases[] = {
        {true, false, false, "water\r\n4 3"},     {true, true, true, "water\r\n4 3"},
        {false, true, false, "\nwater\r\n4 3"},   {false, false, false, "\n\nwater\r\n4 3"},
        {false, false, true, "\n\nwater\r\n4 3"},
    };
    for (const Case& c : cases) {
        ConnectionFilter filter;
        filter.line1 = c.line1;
        filter.line2 = c.line2;
        filter.line3 = c.line3;
        const std::string text = Written(filter, u"water");
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test that does not scan the text.
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << c.line1 << c.line2 << c.line3 << "\n" << text;
    }
    // The atom at (1, 2, 3) comes back at (1, 2, 3): the document's flipped axes are flipped again.
    ConnectionFilter filter;
    // Each coordinate fills ten columns with four decimals, and the carbon's charge of 1 appears
    // as the plus sign after its symbol.
    EXPECT_NE(Written(filter, u"").find("    1.0000    2.0000    3.0000 C+\r\n"), std::string::npos);
    EXPECT_EQ(Written(filter, u"").rfind("\r\n4 3\r\n", 0), 0u) << "no title, an empty name";
}

// The options panel, built from its template as the file dialogs build it.
TEST_F(ConnectionTextFilters, OptionsTitleTheirBoxesAndMoveBothWays) {
    // OnInit does the whole exercise and then ends the dialog with 1, so the modal run returns
    // without any input. Results are kept in the fields and checked after the run.
    struct Panel : compat::ui::DialogHandler {
        void OnInit(compat::ui::Dialog& dialog) override {
            filter.InitOptionControls(dialog, true);
            // A missing control gives "(none)", so it shows up as a failed title comparison
            // instead of a null dereference.
            readTitle = dialog.FindControl(1178) ? dialog.FindControl(1178)->text : u"(none)";
            filter.InitOptionControls(dialog, false);
            writeTitle = dialog.FindControl(1180) ? dialog.FindControl(1180)->text : u"(none)";
            // The exchange's flag sets the direction: false copies the filter's options into the
            // boxes, true copies the boxes back. The box for line1 starts checked; the handler
            // then swaps the two checks, so line1 must end false and line2 true.
            FilterOptionExchange show{dialog, false};
            filter.ExchangeOptions(show, false);
            shownFirst = dialog.FindControl(1178) && dialog.FindControl(1178)->checked;
            dialog.FindControl(1178)->checked = false;
            dialog.FindControl(1179)->checked = true;
            FilterOptionExchange take{dialog, true};
            filter.ExchangeOptions(take, false);
            dialog.End(1);
        }
        ConnectionFilter filter;
        std::u16string readTitle, writeTitle;
        bool shownFirst = false;
    } panel;
    EXPECT_EQ(panel.filter.GetOptionsDialogId(true), 1170);
    EXPECT_EQ(panel.filter.GetOptionsDialogId(false), 1170);
    ASSERT_EQ(compat::ui::RunModalDialog(1170, {}, panel), 1);
    EXPECT_EQ(panel.readTitle, u"Skip One Line");
    EXPECT_EQ(panel.writeTitle, u"Save 3 Blank Lines");
    EXPECT_TRUE(panel.shownFirst);
    EXPECT_FALSE(panel.filter.line1);
    EXPECT_TRUE(panel.filter.line2);
}

TEST_F(ConnectionTextFilters, ChemNoteAndSMDNameTheProgramAndCMLKeepsHydrogens) {
    ChemNoteFilter chemNote;
    const std::string note = Written(chemNote, u"formaldehyde");
    EXPECT_EQ(note.rfind("! Polygen 133\r\nChemNote molecule file created by HV Veranth Pro", 0), 0u) << note;
    EXPECT_NE(note.find("* molecule name\r\nformaldehyde\r\n"), std::string::npos);
    SMDFilter smd;
    const std::string smdText = Written(smd, u"formaldehyde");
    EXPECT_EQ(smdText.rfind(">STRT formaldehyde\r\n>DTCR Veranth   ", 0), 0u) << smdText;
    // Four atoms and three bonds, followed by Fortran-style layouts: a two-character symbol and
    // five two-digit integers for an atom row, two four-digit and four two-digit integers for a
    // bond row.
    EXPECT_NE(smdText.find("4 3 (A2,5I2) (2I4,4I2)"), std::string::npos);

    CMLFilter cml;
    const std::string cmlText = Written(cml, u"ignored");
    std::size_t atoms = 0, hydrogens = 0;
    // The space after "<atom" keeps the enclosing atomArray element out of the count.
    for (std::size_t at = cmlText.find("<atom "); at != std::string::npos;
         at = cmlText.find("<atom ", at + 1)) {
        ++atoms;
        // The attribute name, equals sign and opening quote take 13 characters. Comparing the
        // closing quote as well keeps a symbol such as He from counting as hydrogen.
        hydrogens += cmlText.compare(cmlText.find("elementType=\"", at) + 13, 2, "H\"") == 0;
    }
    EXPECT_EQ(atoms, 4u) << cmlText;
    EXPECT_EQ(hydrogens, 2u);
}

// Each text writes the model and reads back to its atoms, positions and bond orders, through the filter that
// wrote it and, with every format tried, through another; with only its own format a filter refuses the
// others' texts.
TEST_F(ConnectionTextFilters, EachTextReadsBackToTheModel) {
    SetPLXMoleculeReader(&PlainPLXToMolecule);
    plainimport::Scope import;
    ConnectionFilter ct;
    ChemNoteFilter chemNote;
    SMDFilter smd;
    CMLFilter cml;
    HVWFilter* filters[] = {&ct, &chemNote, &smd, &cml};
    // Two models match when these texts are equal. The carbon is the origin, so the oxygen prints
    // as "O0 0.00 0.00 1.20"; differences that vanish at two decimals are ignored. The model must
    // hold at least one atom, since the first one is dereferenced.
    auto summary = [](ViewableModel& m) {
        std::ostringstream out;
        out.precision(2);
        out << std::fixed;
        // Positions from the first atom's: the exchange drawing may place the structure anywhere.
        const Point3D origin = m.GetAtoms().front()->GetXYZ();
        for (const Atom* a : m.GetAtoms()) {
            const Point3D p = a->GetXYZ() - origin;
            out << a->GetSymbol() << a->GetFormalCharge() << " " << p.x << " " << p.y << " " << p.z << "\n";
        }
        for (const Bond* b : m.GetBonds())
            out << b->GetFirstAtom()->GetSymbol() << b->GetSecondAtom()->GetSymbol() << b->GetStoredOrder()
                << "\n";
        return out.str();
    };
    const std::string want = summary(*model);
    for (HVWFilter* writer : filters) {
        const std::string text = Written(*writer, u"formaldehyde");
        // The cast gives both list entries one pointer type, without which the braced list has no
        // deducible type.
        for (HVWFilter* reader : {writer, static_cast<HVWFilter*>(&ct)}) {
            SCOPED_TRACE(std::string(writer->GetClassName()) + " read by " + reader->GetClassName());
            HVWDocument copy;
            ASSERT_EQ(NewPartModelForView(&copy), 0);
            HVWMemIO io;
            io.BeginRead(text);
            ASSERT_EQ(reader->ReadModel(*copy.GetModelHolder().model, *io.GetStorage(), nullptr), 0)
                << GetStoredError().text << "\n"
                << text;
            EXPECT_EQ(summary(*copy.GetModelHolder().model), want) << text;
            copy.Close();
        }
        // Only the filter's own format: the connection-table filter reads none of the others.
        if (writer == &ct) continue;
        // With detection off the filter must refuse a foreign text and leave the new model empty.
        // The flag goes back to 1 below because the next round reads through this filter again.
        ct.detectFormat = 0;
        HVWDocument copy;
        ASSERT_EQ(NewPartModelForView(&copy), 0);
        HVWMemIO io;
        io.BeginRead(text);
        EXPECT_NE(ct.ReadModel(*copy.GetModelHolder().model, *io.GetStorage(), nullptr), 0)
            << writer->GetClassName();
        EXPECT_EQ(copy.GetModelHolder().model->GetNumAtoms(), 0);
        copy.Close();
        ct.detectFormat = 1;
    }
    SetPLXMoleculeReader(nullptr);
}

// A text cut short fails with the reader's message and its line, and the model it was read into stays as it
// was: cut inside each list of the text (atoms, bonds, coordinates), and at half its length.
TEST_F(ConnectionTextFilters, TruncatedTextsFailAndLeaveTheModelAsItWas) {
    SetPLXMoleculeReader(&PlainPLXToMolecule);
    plainimport::Scope import;
    ConnectionFilter ct;
    ChemNoteFilter chemNote;
    SMDFilter smd;
    CMLFilter cml;
    struct Case {
        HVWFilter* filter;
        std::vector<const char*> marks; // each cut falls 5 characters after the mark
    };
    const Case cases[] = {
        {&ct, {" C+", "1 2"}},
        {&chemNote, {"* Atom#", "* Bond#"}},
        {&smd, {">CT", " (2I4,4I2)", ">CO"}},
        {&cml, {"<atomArray", "<bondArray"}},
    };
    for (const Case& c : cases) {
        const std::string text = Written(*c.filter, u"formaldehyde");
        // With detection off no other format is tried, so the error checked below comes from the
        // filter's own reader.
        c.filter->detectFormat = 0;
        std::vector<std::size_t> cuts = {text.size() / 2};
        for (const char* mark : c.marks) {
            const std::size_t at = text.find(mark);
            ASSERT_NE(at, std::string::npos) << mark << "\n" << text;
            // The cut lies 8 past the line feed that ends the mark's line, so seven characters of
            // the next line survive. After " C+" that leaves "    1.0" of the oxygen's row, a
            // coordinate broken off midway.
            cuts.push_back(text.find('\n', at + std::strlen(mark)) + 8);
        }
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(std::string(c.filter->GetClassName()) + " cut at " + std::to_string(cut) + ":\n" +
                         text.substr(0, cut));
            HVWMemIO io;
            io.BeginRead(text.substr(0, cut));
            // The target is the fixture's own model, shared by all the cuts, so one failed read
            // that changed the atom count would show at once.
            EXPECT_NE(c.filter->ReadModel(*model, *io.GetStorage(), nullptr), 0);
            EXPECT_EQ(model->GetNumAtoms(), 4);
            const std::string& message = GetStoredError().text;
            // The readers word the position in two ways, and either one counts as naming the line.
            EXPECT_TRUE(message.find("Line Number") != std::string::npos ||
                        message.find("[line:") != std::string::npos)
                << message;
        }
        c.filter->detectFormat = 1;
    }
    SetPLXMoleculeReader(nullptr);
}

// What only the exchange conversions interpret is refused with a message that says so, never dropped.
TEST_F(ConnectionTextFilters, ExchangeObjectsBeyondPlainStructureAreRefusedByName) {
    SetPLXMoleculeReader(&PlainPLXToMolecule);
    plainimport::Scope import;
    // The second atom's element type is "R", which is no chemical element, so a plain structure
    // reader has nothing to turn it into.
    const std::string cml =
        "<molecule><atomArray><atom id=\"a1\" elementType=\"C\" x3=\"0\" y3=\"0\" z3=\"0\"/>"
        "<atom id=\"a2\" elementType=\"R\" x3=\"1.5\" y3=\"0\" z3=\"0\"/></atomArray>"
        "<bondArray><bond atomRefs2=\"a1 a2\" order=\"1\"/></bondArray></molecule>";
    CMLFilter filter;
    HVWMemIO io;
    io.BeginRead(cml);
    EXPECT_EQ(filter.ReadModel(*model, *io.GetStorage(), nullptr), kErrStored);
    EXPECT_NE(GetStoredError().text.find("need the exchange conversions, which are not part of this build"),
              std::string::npos)
        << GetStoredError().text;
    EXPECT_EQ(model->GetNumAtoms(), 4) << "the model as it was";
    SetPLXMoleculeReader(nullptr);
}

} // namespace
