#include "control/view/TextBuildingBox.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ControlTestSupport.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Windows.h"
#include "control/docview/HVWView.h"
#include "forcefield/library/ModelLibrary.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"

namespace ui = compat::ui;

namespace {

class TextBuildingBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitModelLibrary(); // the tables, the typer and the substructure lookup, as the control's start-up
        ui::Headless().Reset();
        ResetStoredError();
        view = ui::Headless().AddWindow({0, 0, 400, 300});
        model.GetBuildingOptionsRecord().autoRectify = 0;
        // The view's point x, y is the model position (x / 10, y / 10, 0).
        ASSERT_TRUE(box.Create(
            view, [this] { return &model; }, [](int x, int y) { return Point3D(x / 10.0, y / 10.0, 0); }));
    }
    void TearDown() override {
        box.Destroy();
        ui::Headless().Reset();
    }
    // The user types over the box's text (the whole of it is selected when the box shows).
    void Type(const std::u16string& text, const ui::Rect& at = {50, 20, 150, 40}) {
        box.ShowAt(true, &at);
        ui::Windows().SetText(box.GetWindow(), text);
    }
    bool Key(int key) { return box.PreTranslateMessage(ui::WM_KEYDOWN, static_cast<std::uintptr_t>(key)); }

    ui::WindowHandle view = ui::kNoWindow;
    ViewableModel model;
    TextBuildingBox box;
};

TEST_F(TextBuildingBoxTest, EnterBuildsTheTrimmedLabelAtTheBoxInOneCommand) {
    EXPECT_FALSE(box.IsVisible());
    const ui::WindowState* edit = ui::Windows().Find(box.GetWindow());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parent, view);
    EXPECT_EQ(edit->windowClass, ui::WindowClass::Edit);
    EXPECT_EQ(edit->id, 1);
    EXPECT_EQ(edit->rect, (ui::Rect{10, 10, 100, 100}));
    Type(u"  CH3  ");
    EXPECT_TRUE(Key(13));
    EXPECT_FALSE(box.IsVisible());
    ASSERT_EQ(model.GetNumAtoms(), 4);
    bool carbonAtPoint = false;
    for (const Atom* atom : model.GetAtoms())
        if (atom->GetSymbol() == "C" && atom->GetXYZ().x == 5.0 && atom->GetXYZ().y == 2.0)
            carbonAtPoint = true;
    EXPECT_TRUE(carbonAtPoint);
    EXPECT_EQ(model.GetUndoSystem().GetUndoName(), "Add atoms");
    model.GetUndoSystem().Undo(1);
    EXPECT_EQ(model.GetNumAtoms(), 0);
    // The text stays for the next showing, wholly selected.
    box.ShowAt(true);
    int start = -1, end = -1;
    ui::Windows().Send(box.GetWindow(), ui::EM_GETSEL, reinterpret_cast<std::uintptr_t>(&start),
                       reinterpret_cast<std::intptr_t>(&end));
    EXPECT_EQ(box.GetText(), u"  CH3  ");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    EXPECT_TRUE(box.HasSelection());
    EXPECT_EQ(ui::Windows().Focus(), box.GetWindow());
    EXPECT_EQ(box.GetRect(), (ui::Rect{100, 100, 200, 150}));
}

TEST_F(TextBuildingBoxTest, EnterWithAtomsSelectedReplacesThem) {
    Type(u"CH3CH3");
    Key(13);
    ASSERT_EQ(model.GetNumAtoms(), 8);
    model.ClearSelection();
    for (Atom* atom : model.GetAtoms())
        if (atom->GetSerialNumber() == 5) model.SelectAtom(atom, true);
    Type(u"N");
    Key(13);
    int nitrogens = 0;
    for (const Atom* atom : model.GetAtoms())
        nitrogens += atom->GetSymbol() == "N";
    EXPECT_EQ(nitrogens, 1);
    EXPECT_EQ(model.GetNumAtoms(), 8);
}

TEST_F(TextBuildingBoxTest, EscapeBlanksAndBadLabels) {
    Type(u"CH3");
    EXPECT_TRUE(Key(27));
    EXPECT_FALSE(box.IsVisible());
    EXPECT_EQ(model.GetNumAtoms(), 0);
    EXPECT_FALSE(Key('A'));
    EXPECT_FALSE(box.PreTranslateMessage(0x0102, 13)) << "only key-down messages";
    for (const char16_t* text : {u"   ", u""}) {
        ui::Windows().SetText(box.GetWindow(), text);
        box.ShowAt(true);
        Key(13);
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty());
    }
    EXPECT_TRUE(ui::Headless().dialogs.empty());
    for (const char16_t* bad : {u"Xx", u"C1025", u"((((C9)99)99)99)99"}) {
        ui::Windows().SetText(box.GetWindow(), bad);
        box.ShowAt(true);
        Key(13);
        EXPECT_EQ(GetStoredError().text, "Invalid Label");
        EXPECT_EQ(model.GetNumAtoms(), 0);
        EXPECT_TRUE(model.GetUndoSystem().GetUndoName().empty());
    }
    // Each is reported in the default error alert, with the message.
    ASSERT_EQ(ui::Headless().dialogs.size(), 3u);
    for (const ui::ShownDialog& alert : ui::Headless().dialogs) {
        EXPECT_EQ(alert.templateId, 510);
        bool named = false;
        for (const ui::Control& control : alert.controls)
            named |= control.text.find(u"Invalid Label") != std::u16string::npos;
        EXPECT_TRUE(named);
    }
}

} // namespace

namespace {

using namespace controltest;

// The label box of an embedded control's view, as the user reaches it: an atom selected through the
// automation interface, the text-building tool, the box opened at a point, a label typed and Enter.
class ControlTextBuilding : public ControlFixture {
protected:
    // The control's start-up loads the tables and installs the typer and the substructure lookup.
    void SetUp() override {
        ControlFixture::SetUp();
        control = Embed({{u"SRC", u"caffeine.tbl"}});
        ASSERT_TRUE(control->IsLive());
        model = control->GetModel();
        view = control->GetView();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        control.Reset();
        ControlFixture::TearDown();
    }
    ComPtr<CVeranthCtrl> control;
    PartModel* model = nullptr;
    HVWView* view = nullptr;
};

TEST_F(ControlTextBuilding, ALabelTypedOnASelectedAtomReplacesItAndTheControlSavesTheGroup) {
    // A methyl carbon of caffeine (three hydrogens, one nitrogen).
    std::int32_t methyl = -1;
    for (const Atom* atom : model->GetAtoms()) {
        int hydrogens = 0;
        for (int i = 0; i < atom->GetNumBonds(); ++i)
            hydrogens += atom->GetNeighbour(i)->GetSymbol() == "H";
        if (atom->GetSymbol() == "C" && hydrogens == 3) methyl = atom->GetIndex();
    }
    ASSERT_GE(methyl, 0);
    const std::int32_t serial = model->GetAtom(methyl)->GetSerialNumber();
    ComPtr<IDispatch> atoms = GetObject(*control, u"Atoms");
    ASSERT_EQ(PutProperty(*Item(*atoms, methyl), u"Selected", MakeBoolVariant(true)), S_OK);

    view->SetTool(HVWView::kTextBuildingTool);
    view->ShowTextBoxAt(395, 120); // near the right edge: the box stays inside the view
    TextBuildingBox& box = view->GetTextBox();
    ASSERT_TRUE(box.IsVisible());
    EXPECT_EQ(box.GetRect(), (compat::ui::Rect{298, 120, 398, 138})) << "a quarter of the 400 wide view";
    compat::ui::Windows().SetText(box.GetWindow(), u"CF3");
    EXPECT_TRUE(view->PreTranslateMessage(box.GetWindow(), compat::ui::WM_KEYDOWN, 13));
    EXPECT_FALSE(box.IsVisible());

    // The methyl is now a trifluoromethyl with the old carbon's serial number, bonded to the nitrogen.
    const Atom* carbon = nullptr;
    for (const Atom* atom : model->GetAtoms())
        if (atom->GetSerialNumber() == serial) carbon = atom;
    ASSERT_NE(carbon, nullptr);
    EXPECT_EQ(carbon->GetSymbol(), "C");
    std::string neighbours;
    for (int i = 0; i < carbon->GetNumBonds(); ++i)
        neighbours += carbon->GetNeighbour(i)->GetSymbol();
    std::sort(neighbours.begin(), neighbours.end());
    EXPECT_EQ(neighbours, "FFFN");
    EXPECT_EQ(model->GetNumAtoms(), 24);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Add atoms");
    // The control's data holds the built group.
    const VARIANT saved = Call(*control, u"GetData", {MakeTextVariant(kTextMime)});
    ASSERT_EQ(saved.vt, VT_BSTR);
    EXPECT_EQ(std::count(saved.text.begin(), saved.text.end(), u'F'), 3);
    // Leaving the text-building tool hides the box.
    view->ShowTextBoxAt(10, 10);
    EXPECT_TRUE(box.IsVisible());
    view->SetTool(1);
    EXPECT_FALSE(box.IsVisible());
}

// A text that is no label is read as structure data: a SMILES string adds its molecule, in one undo step.
TEST_F(ControlTextBuilding, ATextThatIsNoLabelIsReadAsStructureData) {
    const std::int32_t before = model->GetNumAtoms();
    view->SetTool(HVWView::kTextBuildingTool);
    view->ShowTextBoxAt(20, 20);
    TextBuildingBox& box = view->GetTextBox();
    compat::ui::Windows().SetText(box.GetWindow(), u"c1ccncc1");
    EXPECT_TRUE(view->PreTranslateMessage(box.GetWindow(), compat::ui::WM_KEYDOWN, 13));
    ASSERT_EQ(model->GetNumAtoms(), before + 11) << "pyridine with its hydrogens";
    int nitrogens = 0;
    for (const Atom* atom : model->GetAtoms())
        nitrogens += atom->GetSymbol() == "N";
    EXPECT_EQ(nitrogens, 4 + 1);
    EXPECT_EQ(model->GetUndoSystem().GetUndoName(), "Add atoms");
    model->GetUndoSystem().Undo(1);
    EXPECT_EQ(model->GetNumAtoms(), before);
}

} // namespace
