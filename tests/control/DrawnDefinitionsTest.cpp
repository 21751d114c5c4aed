// Atom-type definitions drawn as a table in an exchange XML document reach the environment typer through the
// structure import and the conversion to core molecules that the control's start-up installs, and the
// patterns get the chemistry core's perception. (Compiled apart: the exchange writer's header and the model's
// display settings both name a FormatFixed.)
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/module/ModuleServices.h"
#include "exchange/annotation/PLXTable.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "exchange/xml/PLXMLWriter.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "tests/support/ScratchFolder.h"

namespace {

class DrawnDefinitions : public ScratchFolderTest {
protected:
    DrawnDefinitions() {
        auto* page = new PLXPage(1);
        document_.AddChild(page);
        table_ = new PLXTable(2);
        page->AddChild(table_);
    }
    // One row of four cells at the top edge: row number, the pattern's fragment, functional type, name.
    PLXFragment* Row(int top, const std::string& row, const std::string& functional,
                     const std::string& name) {
        auto cell = [&](std::unique_ptr<PLXObject> content) {
            auto* page = new PLXPage(next_++);
            page->SetBoundingBox(PLXRect{top * 65536, 0, (top + 40) * 65536, 100 * 65536});
            PLXObject* held = content.get();
            page->AddChild(std::move(content));
            table_->AddChild(page);
            return held;
        };
        cell(std::make_unique<PLXText>(next_++, row));
        auto* fragment = static_cast<PLXFragment*>(cell(std::make_unique<PLXFragment>(next_++)));
        cell(std::make_unique<PLXText>(next_++, functional));
        cell(std::make_unique<PLXText>(next_++, name));
        return fragment;
    }
    PLXNode* Node(PLXFragment& fragment, int element, int x, int y, const std::string& atomNumber = "") {
        auto node = std::make_unique<PLXNode>(next_++);
        node->element = static_cast<std::uint16_t>(element);
        node->atomNumber = atomNumber;
        node->SetPosition(x * 65536, y * 65536);
        PLXNode* held = node.get();
        fragment.AddChild(std::move(node));
        return held;
    }
    void Bond(PLXFragment& fragment, PLXNode* a, PLXNode* b, int order) {
        auto bond = std::make_unique<PLXBond>(next_++);
        bond->Connect(a, b);
        bond->order = order;
        fragment.AddChild(std::move(bond));
    }
    std::string Write() {
        const std::string path = (dir_ / "definitions.plxml").string();
        std::ofstream out(path, std::ios::binary);
        WritePLXMLDocument(out, &document_);
        return path;
    }

    PLXDocument document_;
    PLXTable* table_ = nullptr;
    std::uint32_t next_ = 10;
};

// A carbonyl oxygen and a Kekule benzene ring, each typed atom drawn with its row as atom number: the ring
// becomes six delocalised bonds in a ring of six.
TEST_F(DrawnDefinitions, TheStartUpImportsATableOfDefinitionsFromADrawing) {
    InstallModuleServices();
    PLXFragment* carbonyl = Row(0, "1", "7", "O\rCarbonyl");
    PLXNode* o = Node(*carbonyl, 8, 0, 0, "1");
    Bond(*carbonyl, o, Node(*carbonyl, 6, 20, 0), 2);
    PLXFragment* ring = Row(50, "2", "37", "C Aromatic");
    std::vector<PLXNode*> atoms;
    const int corners[6][2] = {{0, 20}, {17, 10}, {17, -10}, {0, -20}, {-17, -10}, {-17, 10}};
    for (int k = 0; k < 6; ++k)
        atoms.push_back(Node(*ring, 6, corners[k][0], corners[k][1], k == 0 ? "2" : ""));
    for (int k = 0; k < 6; ++k)
        Bond(*ring, atoms[k], atoms[(k + 1) % 6], k % 2 ? 1 : 2);

    VrtFFAtomTypeSetter typer(nullptr);
    ASSERT_TRUE(typer.ImportDefinitions(Write())) << typer.GetLastError();
    ASSERT_EQ(typer.GetNumAtomTypes(), 2);
    EXPECT_EQ(typer.GetAtomType(1)->GetName(), "O Carbonyl");
    EXPECT_EQ(typer.GetAtomType(2)->GetFunctionalType(), 37);
    ASSERT_EQ(typer.GetNumLCEs(), 2);
    const VrtFFAtomTypeLCE& oxygen = *typer.GetLCE(0);
    ASSERT_EQ(oxygen.GetNumAtoms(), 2);
    EXPECT_EQ(oxygen.GetLCEAtom(0)->GetSymbol(), "O");
    EXPECT_EQ(oxygen.GetLCEAtom(0)->GetSerialNumber(), 1) << "the drawn atom number marks the typed atom";
    EXPECT_EQ(oxygen.GetLCEAtom(1)->GetSerialNumber(), 0);
    EXPECT_EQ(oxygen.GetLCEBond(0)->GetOrder(), 2);
    const VrtFFAtomTypeLCE& benzene = *typer.GetLCE(1);
    ASSERT_EQ(benzene.GetNumAtoms(), 6);
    ASSERT_EQ(benzene.GetNumBonds(), 6);
    EXPECT_EQ(benzene.GetLCEAtom(0)->GetSerialNumber(), 2);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(benzene.GetLCEAtom(k)->GetRingSize(), 6) << k;
        EXPECT_TRUE(benzene.GetLCEBond(k)->IsDelocalized()) << k;
    }
}

} // namespace
