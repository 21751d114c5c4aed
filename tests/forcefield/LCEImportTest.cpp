// The import of atom-type definitions from a drawn table, with the drawing and its conversion to core
// molecules supplied by the test: rows counted from the cells' top edges, row numbers, names and functional
// types from the cells' texts, patterns from fragments (also inside groups) with their query atoms and
// bonds, and what the import does when the drawing or a pattern cannot be read.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/annotation/PLXTable.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXText.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "model/standins/ModelPerception.h"

namespace {

// A drawing of one page holding one table whose cells the test adds row by row.
struct Drawing {
    // The document is the root of the tree, with the table hung under the page. The raw page and
    // table pointers are shortcuts into that tree and are usable only as long as the document
    // exists.
    Drawing() : doc(std::make_unique<PLXDocument>()) {
        page = new PLXPage(1);
        doc->AddChild(page);
        table = new PLXTable(2);
        page->AddChild(table);
    }
    // Cells made with the same top share an edge and so form one row. The other two box values are
    // the same for every cell, so cells of a row differ only in the order in which they were
    // added. The cell comes back empty for the caller to fill.
    PLXPage* Cell(int top) {
        auto* cell = new PLXPage(nextId++);
        cell->SetBoundingBox(PLXRect{top, 0, top + 10, 50});
        table->AddChild(cell);
        return cell;
    }
    void TextCell(int top, const std::string& text) {
        Cell(top)->AddChild(std::make_unique<PLXText>(nextId++, text));
    }
    // A pattern cell whose fragment has the given identifier, nested in `groups` groups.
    void PatternCell(int top, std::uint32_t fragmentId, int groups = 0) {
        // With groups = 2 the nesting is cell, group, group, fragment; with 0 the fragment sits
        // directly in the cell.
        PLXObject* at = Cell(top);
        for (int i = 0; i < groups; ++i) {
            auto* group = new PLXGroup(nextId++);
            at->AddChild(group);
            at = group;
        }
        at->AddChild(std::make_unique<PLXFragment>(fragmentId));
    }
    // The order of the four calls is the column order the import relies on: row number, pattern,
    // functional type, name.
    void Row(int top, const std::string& number, std::uint32_t fragmentId, const std::string& functional,
             const std::string& name, int groups = 0) {
        TextCell(top, number);
        PatternCell(top, fragmentId, groups);
        TextCell(top, functional);
        TextCell(top, name);
    }

    // The load callback set by Install moves this out, so one Drawing can be loaded once and holds
    // null afterwards.
    std::unique_ptr<PLXDocument> doc;
    PLXPage* page;
    PLXTable* table;
    // Generated identifiers start at 100, clear of the page (1), the table (2) and the fragment
    // identifiers 11, 12, 13 and 99 that the tests choose.
    std::uint32_t nextId = 100;
};

// The label text is what the import turns into the pattern atom's serial number: "1" gives 1 and
// an empty label gives 0, an atom that is not typed.
mkAtom* NumberedAtom(int element, const char* atomNumber, int charge = 0) {
    auto* atom = new mkAtom(element);
    atom->m_label2 = atomNumber;
    atom->m_charge = charge;
    return atom;
}

// Fragment 11: O=C, the oxygen typed by row 1. Fragment 12: a list atom (N or O) typed by row 2, bonded to a
// carbon by a single-or-double query bond. Fragment 13: O(-) typed by row 1, any bond to C, C:C delocalised.
std::unique_ptr<mkMolecule> MoleculeOf(std::uint32_t fragmentId) {
    auto mol = std::make_unique<mkMolecule>();
    switch (fragmentId) {
    case 11:
        mol->AppendAtom(NumberedAtom(8, "1"));
        mol->AppendAtom(NumberedAtom(6, ""));
        // Bond ends are positions in append order, here 0 for the oxygen and 1 for the carbon, so
        // reordering the atoms would change the pattern.
        mol->AppendBond(new mkBond(0, 1, kmkOrderDouble));
        break;
    case 12: {
        auto* list = new mkQueryAtom(221);
        list->m_label2 = "2";
        mkSet elements;
        // Oxygen goes in before nitrogen, yet the import is expected to list N and then O: the
        // result does not follow the order of insertion.
        elements.SetMember(8);
        elements.SetMember(7);
        list->SetElementList(elements);
        mol->AppendAtom(list);
        mol->AppendAtom(NumberedAtom(6, ""));
        // A list bond has no single order. It arrives in the pattern with order 0 and with 1 and 2
        // in its set of allowed orders.
        auto* bond = new mkQueryBond(0, 1, kmkOrderList);
        bond->m_qOrders.SetMember(1);
        bond->m_qOrders.SetMember(2);
        mol->AppendBond(bond);
        break;
    }
    case 13:
        mol->AppendAtom(NumberedAtom(8, "1", -1));
        mol->AppendAtom(NumberedAtom(6, ""));
        mol->AppendAtom(NumberedAtom(6, ""));
        // "Any" is carried here by a plain mkBond and not by an mkQueryBond, and the test expects
        // full perception for this molecule, the call {3, true}.
        mol->AppendBond(new mkBond(0, 1, kmkOrderAny));
        mol->AppendBond(new mkBond(1, 2, kmkOrderDeloc));
        break;
    default:
        return nullptr; // a pattern that cannot be converted
    }
    return mol;
}

// What the conversions saw: the fragment on the page at each conversion and whether the table was off it.
struct Seen {
    std::vector<std::uint32_t> fragments;
    bool tableOnPage = false;
};

class PerceptionRecorder : public ModelPerceptionBridge {
public:
    // Nothing is perceived here; the call is only logged as atom count and flag. Atom 0 is then
    // written to, so the table must hold at least one atom.
    void PerceiveTable(VrtConnectionTable& table, bool perceive) override {
        calls.emplace_back(table.GetNumAtoms(), perceive);
        // Ring marks written here must reach the pattern.
        table.GetAtom(0)->SetRingSize(7);
    }
    std::vector<std::pair<int, bool>> calls;
};

class LCEImport : public ::testing::Test {
protected:
    // Both conversions and the bridge are installed globally. The load callback refers to the
    // Drawing and the other to this fixture, so an import has to run while the Drawing is in
    // scope. A second Install replaces the callbacks of the first.
    void Install(Drawing& drawing) {
        SetLCEDrawingConversions(LCEDrawingConversions{
            [&drawing](std::istream&) { return std::move(drawing.doc); },
            [this](PLXDocument& doc) {
                auto pages = doc.GetChildrenByTag(kPLXPageTag);
                PLXObject* page = pages.first->second;
                auto fragments = page->GetChildrenByTag(kPLXFragmentTag);
                // The fragment must be a direct child of the page at this moment, even when the
                // table held it inside groups, and no fragment of another row may be left beside
                // it.
                EXPECT_EQ(std::distance(fragments.first, fragments.second), 1) << "one pattern at a time";
                // The |= makes one sighting stick, so a table present during a single conversion
                // is enough to fail the test.
                seen.tableOnPage |= page->GetChildrenByTag(PLXTable::kTag).first !=
                                    page->GetChildrenByTag(PLXTable::kTag).second;
                const std::uint32_t id = fragments.first->second->GetID();
                seen.fragments.push_back(id);
                return MoleculeOf(id);
            }});
        SetModelPerceptionBridge(&perception);
    }
    void TearDown() override {
        // The callbacks and the bridge point into this fixture, which is about to be destroyed, so
        // they must not stay installed for the next test.
        SetLCEDrawingConversions({});
        SetModelPerceptionBridge(nullptr);
    }

    Seen seen;
    PerceptionRecorder perception;
    VrtFFAtomTypeSetter typer{nullptr};
};

// Six rows with tops 0 to 100 cover the accepted and the refused cases: a plain row, a pattern two
// groups deep, a repeated row number, a number that is no number, one that is too large, and an
// incomplete row.
TEST_F(LCEImport, ReadsEveryRowOfATableThatStartsAtTheTop) {
    Drawing drawing;
    drawing.Row(0, "1", 11, "7", "O\rcarbonyl\rx");
    drawing.Row(20, "2", 12, "5", "hetero", 2);
    drawing.Row(40, "1", 13, "9", "taken");
    drawing.Row(60, "none", 11, "1", "row zero");
    drawing.Row(80, "100001", 11, "1", "too far");
    drawing.TextCell(100, "3"); // a row of one cell is not read
    Install(drawing);
    // The file only has to open, since the load callback ignores the stream and hands over the
    // prepared drawing.
    ASSERT_TRUE(typer.ImportDefinitions("/dev/null")) << typer.GetLastError();

    // Fragment 11 stands in three rows but is seen once: the rows numbered "none" and "100001" are
    // refused before their patterns are converted.
    EXPECT_EQ(seen.fragments, (std::vector<std::uint32_t>{11, 12, 13})) << "the last row is not dropped";
    EXPECT_FALSE(seen.tableOnPage) << "the table is off the page while patterns convert";
    ASSERT_EQ(typer.GetNumAtomTypes(), 2);
    EXPECT_EQ(typer.GetAtomType(1)->GetName(), "O carbonyl\rx") << "only the first line end becomes a blank";
    EXPECT_EQ(typer.GetAtomType(1)->GetFunctionalType(), 7) << "a row already taken keeps its first type";
    EXPECT_EQ(typer.FindAtomType("taken"), nullptr);
    EXPECT_EQ(typer.FindAtomType("hetero")->GetRow(), 2);
    EXPECT_EQ(typer.FindAtomType("row zero"), nullptr);
    EXPECT_EQ(typer.FindAtomType("too far"), nullptr);

    // Environments follow the order of the rows, so 0, 1 and 2 come from fragments 11, 12 and 13.
    // The assertion stops the test before the dereferences below if one is absent.
    ASSERT_EQ(typer.GetNumLCEs(), 3) << "the taken row still adds its environment";
    const VrtFFAtomTypeLCE& carbonyl = *typer.GetLCE(0);
    EXPECT_EQ(carbonyl.GetLCEAtom(0)->GetSymbol(), "O");
    EXPECT_EQ(carbonyl.GetLCEAtom(0)->GetSerialNumber(), 1);
    EXPECT_EQ(carbonyl.GetLCEAtom(1)->GetSerialNumber(), 0);
    EXPECT_EQ(carbonyl.GetLCEAtom(0)->GetRingSize(), 7) << "perception writes into the pattern";
    EXPECT_EQ(carbonyl.GetLCEBond(0)->GetOrder(), 2);
    EXPECT_EQ(carbonyl.GetLCEAtom(0)->GetNumBonds(), 1);

    const VrtFFAtomTypeLCE& hetero = *typer.GetLCE(1);
    EXPECT_EQ(hetero.GetLCEAtom(0)->GetSymbol(), "L");
    EXPECT_EQ(hetero.GetLCEAtom(0)->GetElementList(), (std::vector<std::string>{"N", "O"}));
    EXPECT_EQ(hetero.GetLCEAtom(0)->GetSerialNumber(), 2);
    const VrtLCEBond& listBond = *hetero.GetLCEBond(0);
    // Order 0 says that no single order applies and that the set of allowed orders decides.
    EXPECT_EQ(listBond.GetOrder(), 0);
    EXPECT_FALSE(listBond.IsDelocalized());
    EXPECT_TRUE(listBond.GetAllowedOrders().IsMember(1));
    EXPECT_TRUE(listBond.GetAllowedOrders().IsMember(2));
    EXPECT_EQ(listBond.GetAllowedOrders().Count(), 2);

    const VrtFFAtomTypeLCE& oxide = *typer.GetLCE(2);
    EXPECT_EQ(oxide.GetLCEAtom(0)->GetFormalCharge(), -1);
    EXPECT_EQ(oxide.GetLCEBond(0)->GetOrder(), 0);
    EXPECT_TRUE(oxide.GetLCEBond(0)->GetAllowedOrders().IsMember(VrtLCEBond::kAnyBond));
    EXPECT_TRUE(oxide.GetLCEBond(1)->IsDelocalized());
    EXPECT_EQ(oxide.GetLCEBond(1)->GetOrder(), 0);
    EXPECT_TRUE(oxide.GetLCEBond(1)->GetAllowedOrders().IsMember(VrtLCEBond::kDelocalizedCode));

    // The pairs are atom count and perceive flag. Only fragment 12, with its query atom and query
    // bond, is passed with false.
    EXPECT_EQ(perception.calls, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}, {3, true}}))
        << "a pattern with query atoms or bonds gets ring marks only";
}

TEST_F(LCEImport, CountsRowsByTheChangesOfTopEdge) {
    EXPECT_EQ(CountTableRows({}), 0);
    // A first edge of 0 has to count as a row; a count that began by comparing with 0 would miss
    // it.
    EXPECT_EQ(CountTableRows({0, 0, 0, 0}), 1);
    EXPECT_EQ(CountTableRows({0, 0, 0, 0, 5, 5, 5, 5}), 2);
    // The runs of 5, 9 and 12 make three rows, with the first not at 0.
    EXPECT_EQ(CountTableRows({5, 5, 5, 5, 9, 9, 9, 9, 12, 12, 12, 12}), 3);
}

TEST_F(LCEImport, APatternThatCannotBeConvertedStillGivesItsType) {
    Drawing drawing;
    // MoleculeOf returns null for fragment 99, so the row adds type 4 but no environment.
    drawing.Row(10, "4", 99, "2", "unreadable");
    drawing.TextCell(30, "5"); // a row without a pattern
    // The empty text keeps the pattern column occupied, so the functional type and name stay in
    // their places.
    drawing.TextCell(30, "");
    drawing.TextCell(30, "1");
    drawing.TextCell(30, "no pattern");
    Install(drawing);
    ASSERT_TRUE(typer.ImportDefinitions("/dev/null"));
    EXPECT_EQ(typer.GetNumLCEs(), 0);
    EXPECT_EQ(typer.FindAtomType("unreadable")->GetRow(), 4);
    EXPECT_EQ(typer.FindAtomType("no pattern")->GetRow(), 5);
    EXPECT_EQ(seen.fragments, std::vector<std::uint32_t>{99});
}

TEST_F(LCEImport, AFileWithoutADrawingOrATableChangesNothing) {
    Drawing noTable;
    noTable.page->RemoveChild(noTable.table, true);
    Install(noTable);
    EXPECT_TRUE(typer.ImportDefinitions("/dev/null")) << "a drawing without a table holds no definitions";

    Drawing none;
    // With the document gone the load callback returns null, which counts as a failure, unlike a
    // drawing that merely has no table.
    none.doc.reset();
    Install(none);
    EXPECT_FALSE(typer.ImportDefinitions("/dev/null"));
    EXPECT_NE(typer.GetLastError().find("/dev/null"), std::string::npos) << typer.GetLastError();
    EXPECT_FALSE(typer.ImportDefinitions("/nonexistent/defs.plxml"));
    EXPECT_NE(typer.GetLastError().find("/nonexistent/defs.plxml"), std::string::npos);
    // After one empty import and two failed ones the typer is still as it was built.
    EXPECT_EQ(typer.GetNumAtomTypes(), 0);
    EXPECT_EQ(typer.GetNumLCEs(), 0);
}

} // namespace
