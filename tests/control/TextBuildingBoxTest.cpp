#include "control/view/TextBuildingBox.h"

#include <gtest/gtest.h>

#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/HeadlessToolkit.h"
#include "forcefield/params/ParameterSet.h"
#include "forcefield/params/SubstructureTable.h"
#include "forcefield/typing/LabelSubstructureFinder.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"

namespace ui = compat::ui;

namespace {

class TextBuildingBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        CqvParamters::Initialize(VERANTH_DATA_FOLDER, true, CreateVrtParameters);
        InstallModelAtomTyping();
        InstallLabelSubstructureFinder();
        ui::Headless().Reset();
        ResetStoredError();
        parent = kit.CreatePanel(nullptr, 1, {0, 0, 400, 300});
        model.GetBuildingOptionsRecord().autoRectify = 0;
        // The view's point x, y is the model position (x / 10, y / 10, 0).
        ASSERT_TRUE(box.Create(kit, parent, &model, [](int x, int y) { return Point3D(x / 10.0, y / 10.0, 0); }));
    }
    void TearDown() override {
        kit.Reset();
        DestroyParameterSet();
    }
    void Type(const std::u16string& text, const ui::Rect& at = {50, 20, 150, 40}) {
        box.ShowAt(true, &at);
        box.GetEdit()->Type(text);
    }

    ui::HeadlessToolkit& kit = ui::HeadlessWidgets();
    ui::Panel* parent = nullptr;
    ViewableModel model;
    TextBuildingBox box;
};

TEST_F(TextBuildingBoxTest, EnterBuildsTheTrimmedLabelAtTheBoxInOneCommand) {
    EXPECT_FALSE(box.IsVisible());
    Type(u"  CH3  ");
    EXPECT_TRUE(box.HandleKey(13));
    EXPECT_FALSE(box.IsVisible());
    ASSERT_EQ(model.GetNumAtoms(), 4);
    bool carbonAtPoint = false;
    for (const Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == "C" && atom->GetXYZ().x == 5.0 && atom->GetXYZ().y == 2.0) carbonAtPoint = true;
    EXPECT_TRUE(carbonAtPoint);
    EXPECT_EQ(model.GetUndoSystem().GetUndoName(), "Add atoms");
    model.GetUndoSystem().Undo(1);
    EXPECT_EQ(model.GetNumAtoms(), 0);
    // The text stays for the next showing, wholly selected.
    box.ShowAt(true);
    int start = -1, end = -1;
    box.GetEdit()->GetSel(start, end);
    EXPECT_EQ(box.GetEdit()->GetText(), u"  CH3  ");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    EXPECT_EQ(box.GetEdit()->GetRect(), (ui::Rect{100, 100, 200, 150}));
}

TEST_F(TextBuildingBoxTest, EnterWithAtomsSelectedReplacesThem) {
    Type(u"CH3CH3");
    box.HandleKey(13);
    ASSERT_EQ(model.GetNumAtoms(), 8);
    model.ClearSelection();
    for (Atom* atom : model.GetAtoms())
        if (atom->GetSerialNumber() == 5) model.SelectAtom(atom, true);
    Type(u"N");
    box.HandleKey(13);
    int nitrogens = 0;
    for (const Atom* atom : model.GetAtoms()) nitrogens += atom->GetSymbol() == "N";
    EXPECT_EQ(nitrogens, 1);
    EXPECT_EQ(model.GetNumAtoms(), 8);
}

TEST_F(TextBuildingBoxTest, EscapeBlanksAndBadLabels) {
    Type(u"CH3");
    EXPECT_TRUE(box.HandleKey(27));
    EXPECT_FALSE(box.IsVisible());
    EXPECT_EQ(model.GetNumAtoms(), 0);
    EXPECT_FALSE(box.HandleKey('A'));
    for (const char16_t* text : {u"   ", u""}) {
        box.GetEdit()->SetText(text);
        box.ShowAt(true);
        box.HandleKey(13);
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty());
    }
    EXPECT_TRUE(ui::Headless().dialogs.empty());
    for (const char16_t* bad : {u"Xx", u"C1025", u"((((C9)99)99)99)99"}) {
        box.GetEdit()->SetText(bad);
        box.ShowAt(true);
        box.HandleKey(13);
        EXPECT_EQ(GetStoredError().text, "Invalid Label");
        EXPECT_EQ(model.GetNumAtoms(), 0);
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty());
    }
    // Each is reported in the default error alert, with the message.
    ASSERT_EQ(ui::Headless().dialogs.size(), 3u);
    for (const ui::ShownDialog& alert : ui::Headless().dialogs) {
        EXPECT_EQ(alert.templateId, 510);
        bool named = false;
        for (const ui::Control& control : alert.controls) named |= control.text.find(u"Invalid Label") != std::u16string::npos;
        EXPECT_TRUE(named);
    }
}

} // namespace
