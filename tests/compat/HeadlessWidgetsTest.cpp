/*
 * Drives the windowless widget toolkit the way a program and its user would, and checks what the
 * widgets report and remember. The tests build widgets through one shared toolkit object, act on
 * them, and compare their state with what was expected; some set callbacks that record into local
 * variables. Answers a user would give, such as dialog scripts, popup choices and colours, are
 * queued on the toolkit before the call that needs them. The toolkit is reset after each test.
 */
#include "compat/ui/HeadlessToolkit.h"

#include <gtest/gtest.h>

namespace ui = compat::ui;

namespace {

class HeadlessWidgets : public ::testing::Test {
protected:
    // The fixture holds just a reference, so settings a test changes on the toolkit, such as
    // failOpen or screenSize, would outlive the test without this reset. GoogleTest calls it after
    // a failed ASSERT too.
    void TearDown() override { kit.Reset(); }
    // The namespace is needed here: inside the class the plain name means the fixture itself.
    ui::HeadlessToolkit& kit = ui::HeadlessWidgets();
};

TEST_F(HeadlessWidgets, DeletingTheSelectedTreeItemSelectsANeighbour) {
    ui::Panel* panel = kit.CreatePanel(nullptr, 1, {0, 0, 100, 100});
    ui::TreeView* tree = kit.CreateTreeView(panel, 2, {}, true);
    std::vector<ui::TreeItem> reported;
    // The callback writes to a local by reference, so it must not fire once the test body has
    // ended.
    tree->onSelChanged = [&](ui::TreeItem i) { reported.push_back(i); };
    const ui::TreeItem root = tree->InsertItem(ui::kNoItem, u"root", 0, 0);
    const ui::TreeItem a = tree->InsertItem(root, u"a", 1, 1);
    const ui::TreeItem b = tree->InsertItem(root, u"b", 1, 1);
    const ui::TreeItem b1 = tree->InsertItem(b, u"b1", 1, 1);
    tree->SelectItem(b1);
    tree->DeleteItem(b); // the selection inside the deleted subtree goes to the previous sibling
    EXPECT_EQ(tree->Selection(), a);
    EXPECT_FALSE(tree->Exists(b1));
    tree->DeleteItem(a); // no sibling left: the parent
    EXPECT_EQ(tree->Selection(), root);
    // Selecting from code notifies as well: b1 comes from SelectItem, a and root from the two
    // deletions. Inserting items reports nothing.
    EXPECT_EQ(reported, (std::vector<ui::TreeItem>{b1, a, root}));

    // Label editing asks before and after; a refused label keeps the old text.
    tree->onBeginLabelEdit = [](ui::TreeItem) { return true; };
    // An absent text counts as a refusal. The check of t has to come first, because *t needs a
    // value.
    tree->onEndLabelEdit = [](ui::TreeItem, const std::optional<std::u16string>& t) {
        return t && *t != u"no";
    };
    tree->EditLabel(root);
    tree->EndLabelEdit(u"no");
    EXPECT_EQ(tree->ItemText(root), u"root");
    tree->EditLabel(root);
    tree->EndLabelEdit(u"yes");
    EXPECT_EQ(tree->ItemText(root), u"yes");
    panel->Destroy();
    // The panel was the one widget made without a parent, so no top-level window is left.
    EXPECT_TRUE(kit.TopLevels().empty());
}

TEST_F(HeadlessWidgets, TreeItemsKeepTheirOrderAndParentsAsItemsGoAndCome) {
    ui::Panel* panel = kit.CreatePanel(nullptr, 1, {0, 0, 100, 100});
    ui::TreeView* tree = kit.CreateTreeView(panel, 2, {}, true);
    // More items than one block of the store holds, under one parent.
    const ui::TreeItem root = tree->InsertItem(ui::kNoItem, u"root", 0, 0);
    std::vector<ui::TreeItem> kids;
    for (int i = 0; i < 5000; ++i)
        kids.push_back(tree->InsertItem(root, u"element-" + std::u16string(1, u'a' + i % 26), 1, 1));
    const ui::TreeItem grandchild = tree->InsertItem(kids[4500], u"g", 1, 1);
    EXPECT_EQ(tree->ParentItem(grandchild), kids[4500]);
    // kids[i] was made in round i, and 4097 = 157 * 26 + 15, so this text ends in 'p'.
    EXPECT_EQ(tree->ItemText(kids[4097]), u"element-" + std::u16string(1, u'a' + 4097 % 26));
    // First, middle and last children go; the rest keep their order and the parent its first child.
    tree->DeleteItem(kids.front());
    tree->DeleteItem(kids[4500]);
    tree->DeleteItem(kids.back());
    EXPECT_FALSE(tree->Exists(grandchild));
    // This keeps kids[1] to kids[4998], each one place further forward, so the deleted kids[4500]
    // now sits at index 4499.
    std::vector<ui::TreeItem> left(kids.begin() + 1, kids.end() - 1);
    left.erase(left.begin() + 4499);
    EXPECT_EQ(tree->ChildItems(root), left);
    EXPECT_EQ(tree->FirstChild(root), kids[1]);
    const ui::TreeItem added = tree->InsertItem(root, u"added", 1, 1);
    EXPECT_EQ(tree->ChildItems(root).back(), added);
    // `added` was inserted after kids.front() had been deleted. Had it been given the old handle,
    // this insertion would succeed instead of answering kNoItem.
    EXPECT_EQ(tree->InsertItem(kids.front(), u"under a deleted item", 1, 1), ui::kNoItem);
    // A second top-level item follows the first; after all are deleted the handles start again.
    const ui::TreeItem second = tree->InsertItem(ui::kNoItem, u"second", 0, 0);
    EXPECT_EQ(tree->ChildItems(ui::kNoItem), (std::vector<ui::TreeItem>{root, second}));
    tree->DeleteItem(root);
    EXPECT_EQ(tree->RootItem(), second);
    EXPECT_TRUE(tree->ChildItems(root).empty());
    tree->DeleteAllItems();
    EXPECT_EQ(tree->RootItem(), ui::kNoItem);
    // Handle values start again at 1, so a handle kept from before DeleteAllItems can name a
    // different item afterwards.
    EXPECT_EQ(tree->InsertItem(ui::kNoItem, u"again", 0, 0), ui::TreeItem{1});
    panel->Destroy();
}

TEST_F(HeadlessWidgets, EditLinesSelectionUndoAndClipboard) {
    ui::TextEdit* edit = kit.CreateTextEdit(nullptr, 1, {}, {true});
    edit->SetText(u"one\ntwo\nthree");
    EXPECT_EQ(edit->LineCount(), 3);
    EXPECT_EQ(edit->LineIndex(2), 8);
    EXPECT_EQ(edit->LineIndex(3), -1);
    EXPECT_EQ(edit->Line(1), u"two");
    // Position 4 is the 't' of "two", so 5 to 7 marks "wo"; the end position is not included.
    edit->SetSel(5, 7);
    EXPECT_EQ(edit->LineFromChar(-1), 1);
    EXPECT_FALSE(edit->Modified());
    edit->Cut();
    EXPECT_EQ(edit->GetText(), u"one\nt\nthree");
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(kit.clipboard.text, u"wo");
    EXPECT_EQ(kit.clipboard.opens, kit.clipboard.closes);
    // Undo restores the text but leaves "wo" on the clipboard, and the paste below relies on that.
    edit->Undo();
    EXPECT_EQ(edit->GetText(), u"one\ntwo\nthree");
    edit->SetSel(0, 0);
    edit->Paste();
    EXPECT_EQ(edit->GetText(), u"woone\ntwo\nthree");
    kit.clipboard.failOpen = true;
    edit->Paste(); // nothing to paste from a clipboard that does not open
    EXPECT_EQ(edit->GetText(), u"woone\ntwo\nthree");
}

TEST_F(HeadlessWidgets, TimersTickOnTheClockAndDialogsFollowTheirScript) {
    std::unique_ptr<ui::Timer> t = kit.CreateTimer();
    int ticks = 0;
    // The timer is stopped from inside its own tick. By time 10999 ten intervals of 1000 have
    // passed, yet the count must stay at three.
    t->onTick = [&] {
        if (++ticks == 3) t->Stop();
    };
    t->Start(1000);
    kit.AdvanceTime(999);
    EXPECT_EQ(ticks, 0);
    kit.AdvanceTime(10000);
    EXPECT_EQ(ticks, 3);

    ui::DialogWindow* d = kit.CreateDialog(nullptr, u"Caption", {200, 100}, false);
    ui::TextEdit* e = kit.CreateTextEdit(d, 5, {}, {});
    bool initialised = false;
    d->onInit = [&] { initialised = true; };
    // The script runs during RunModal and stands for the user. The cast is right because child 5
    // is the TextEdit created above.
    kit.dialogScripts.push_back([](ui::DialogWindow& w) {
        static_cast<ui::TextEdit*>(w.FindChild(5))->SetText(u"typed");
        w.Press(ui::IDOK);
    });
    EXPECT_EQ(d->RunModal(), ui::IDOK);
    EXPECT_TRUE(initialised);
    EXPECT_EQ(e->GetText(), u"typed");
    EXPECT_EQ(d->RunModal(), ui::IDCANCEL); // no script left: the user closes it
    EXPECT_EQ(kit.shownDialogs, (std::vector<std::u16string>{u"Caption", u"Caption"}));

    // A popup answers the chosen command only when it is enabled.
    ui::MenuItem popup{ui::MenuKind::Popup,
                       0,
                       u"p",
                       {},
                       {{ui::MenuKind::Normal, 7, u"a", {}, {}}, {ui::MenuKind::Normal, 8, u"b", {}, {}}}};
    // Giving no state counts as not enabled. The queued answer 8 therefore yields 0, as if nothing
    // was chosen, and the answer 7 yields 7.
    auto update = [](int id) -> std::optional<ui::CommandState> {
        if (id == 7) return ui::CommandState{true, false};
        return std::nullopt;
    };
    kit.popupAnswers = {8, 7};
    EXPECT_EQ(kit.PopupMenu(nullptr, popup, {}, update), 0);
    EXPECT_EQ(kit.PopupMenu(nullptr, popup, {}, update), 7);
}

TEST_F(HeadlessWidgets, FramesOfTheirOwnStyleDrawingAreasSlidersAndTheColourDialog) {
    // The size has to be set before the screen frame is created, because the frame takes it in
    // place of the rectangle it is given.
    kit.screenSize = {800, 600};
    ui::Frame* screen = kit.CreateFrame(nullptr, u"Draw", {5, 5, 10, 10}, ui::FrameStyle::Screen);
    EXPECT_EQ(screen->GetRect(), (ui::Rect{0, 0, 800, 600})) << "a screen frame covers the screen";
    ui::Frame* tool = kit.CreateFrame(screen, u"tools", {10, 50, 110, 90}, ui::FrameStyle::Tool);
    EXPECT_EQ(tool->GetRect(), (ui::Rect{10, 50, 110, 90}));
    screen->Minimize();
    EXPECT_TRUE(screen->IsMinimized());
    screen->Maximize();
    EXPECT_FALSE(screen->IsMinimized());

    ui::DrawingArea* area = kit.CreateDrawingArea(screen, 1, {0, 0, 800, 600});
    const std::uint32_t pixels[] = {1, 2, 3, 4, 5, 6};
    area->SetPicture(3, 2, pixels);
    EXPECT_EQ(area->Picture(), std::vector<std::uint32_t>(pixels, pixels + 6));
    std::vector<ui::MouseInput> seen;
    area->onMouse = [&](const ui::MouseInput& m) { seen.push_back(m); };
    area->Mouse(ui::MouseInput::Kind::LeftDown, {4, 5}, ui::kMouseLeft | ui::kMouseShift);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].client, (ui::Point{4, 5}));
    EXPECT_EQ(seen[0].flags, ui::kMouseLeft | ui::kMouseShift);

    ui::Slider* slider = kit.CreateSlider(tool, 2, {0, 0, 100, 20});
    slider->SetRange(0, 10);
    // -1 lies outside the range 0 to 10, so a callback that did not run cannot pass for a
    // position.
    int moved = -1;
    slider->onScroll = [&](int p) { moved = p; };
    slider->Drag(7);
    EXPECT_EQ(moved, 7);
    EXPECT_EQ(slider->Position(), 7);

    std::uint32_t colour = 0x123456;
    EXPECT_FALSE(kit.ChooseColour(tool, colour)) << "no answer: cancelled";
    // The queued colour makes the call succeed and comes back through the by-reference argument.
    kit.colourAnswers.push_back(0x00FF00);
    EXPECT_TRUE(kit.ChooseColour(tool, colour));
    EXPECT_EQ(colour, 0x00FF00u);
}

} // namespace
