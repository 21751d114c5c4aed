// The model view's double click, context menu, cursors, drop target and drag out, and the printed footer and
// print options: a double click selects the enclosing group and then the next one; the right button gives
// the view's menu over empty space (without the editing items when view-only) and the object menu over an
// atom; the cursor follows the tool and held keys; dropped files open as one "Paste structure" step, an
// unreadable or missing one among them skipped; the model dragged to another view lands there and a drag back
// over its own view is cancelled; the drag offers the model as an exchange document.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "ControlTestSupport.h"
#include "compat/clock/Clock.h"
#include "compat/resources/Resources.h"
#include "compat/ui/Display.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/HeadlessToolkit.h"
#include "compat/ui/Input.h"
#include "compat/ui/MessageBox.h"
#include "control/view/PartModelView.h"
#include "control/view/ViewClipboard.h"
#include "control/view/ViewPrinting.h"
#include "model/containers/ModelObjectSet.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/ModelGroup.h"
#include "platform/PreferenceSettings.h"

namespace {

using namespace controltest;
namespace ui = compat::ui;
using compat::gdi::Point;

const std::string kData = VERANTH_TEST_DATA;

class ViewGestures : public ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        ui::ResetInput();
        WritePageFile("amino20.pdb", ReadWholeFile(kData + "/fileio/pdb/amino20.pdb"));
    }
    void TearDown() override {
        ui::ResetInput();
        ui::ResetDragDrop();
        ControlFixture::TearDown();
    }
    static PartModelView& ViewOf(CVeranthCtrl& c) { return *dynamic_cast<PartModelView*>(c.GetView()); }
    // A visible atom whose screen point picks that atom.
    static Atom* PickableAtom(PartModelView& view, Point& at) {
        for (Atom* a : view.GetModel()->GetAtoms()) {
            if (!a) continue;
            at = view.ModelToScreen(a->GetXYZ(), false);
            if (view.HitTest(at, false) == a) return a;
        }
        return nullptr;
    }
    static int SelectedAtoms(PartModel& m) { return m.GetNumAtomsSelected(true); }
};

TEST_F(ViewGestures, ADoubleClickSelectsTheEnclosingGroupThenTheNextOne) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"amino20.pdb"}});
    PartModelView& view = ViewOf(*c);
    PartModel& model = *c->GetModel();
    view.OnCommand(33551); // atoms drawn (a protein opens as cartoons)
    view.OnCommand(32513); // the selection tool
    ui::RunPendingTasks();
    Point p;
    Atom* atom = PickableAtom(view, p);
    ASSERT_NE(atom, nullptr);
    ModelGroup* residue = atom->GetEnclosingGroup();
    ASSERT_NE(residue, nullptr);
    const ui::WindowHandle w = view.GetWindow();
    auto doubleClick = [&] {
        ui::SendMouse(w, ui::WM_LBUTTONDOWN, p.x, p.y);
        ui::SendMouse(w, ui::WM_LBUTTONUP, p.x, p.y);
        ui::SendMouse(w, ui::WM_LBUTTONDBLCLK, p.x, p.y);
        ui::SendMouse(w, ui::WM_LBUTTONUP, p.x, p.y);
    };
    doubleClick();
    EXPECT_TRUE(model.IsObjectSelected(residue, true)) << "the residue's group";
    const int first = SelectedAtoms(model);
    EXPECT_GT(first, 1);
    EXPECT_LT(first, static_cast<int>(model.GetAtoms().size()));
    doubleClick();
    EXPECT_GT(SelectedAtoms(model), first) << "the next enclosing group";
    // Nothing under the pointer: nothing happens.
    const int now = SelectedAtoms(model);
    ui::SendMouse(w, ui::WM_LBUTTONDBLCLK, 1, 1);
    ui::SendMouse(w, ui::WM_LBUTTONUP, 1, 1);
    EXPECT_EQ(SelectedAtoms(model), now);
}

TEST_F(ViewGestures, ADoubleClickCountsOnlyAfterAPressThatStayedAClick) {
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"amino20.pdb"}});
    PartModelView& view = ViewOf(*c);
    PartModel& model = *c->GetModel();
    view.OnCommand(33551);
    view.OnCommand(32513);
    ui::RunPendingTasks();
    Point p;
    Atom* atom = PickableAtom(view, p);
    ASSERT_NE(atom, nullptr);
    ModelGroup* residue = atom->GetEnclosingGroup();
    const ui::WindowHandle w = view.GetWindow();
    // The first press's gesture (client points as offsets from the atom, with the clock's advance before each
    // move), then the system's double click at the atom.
    struct Case {
        const char* what;
        std::vector<std::pair<int, Point>> moves;
        Point release;
        bool group;
    } cases[] = {
        {"a click", {}, {0, 0}, true},
        {"a move of 5 pixels and back", {{0, {5, -5}}, {0, {0, 0}}}, {0, 0}, true},
        {"a move of 6 pixels and back", {{0, {0, 6}}, {0, {0, 0}}}, {0, 0}, false},
        {"a release a pixel away", {}, {1, 0}, false},
        {"a move of 6 pixels after the double-click time", {{501, {6, 0}}, {0, {0, 0}}}, {0, 0}, true},
    };
    for (const Case& k : cases) {
        model.ClearSelection();
        ui::SendMouse(w, ui::WM_LBUTTONDOWN, p.x, p.y);
        for (const auto& [ms, at] : k.moves) {
            clock.steadyMs += static_cast<std::uint64_t>(ms);
            ui::SendMouse(w, ui::WM_MOUSEMOVE, p.x + at.x, p.y + at.y);
        }
        ui::SendMouse(w, ui::WM_LBUTTONUP, p.x + k.release.x, p.y + k.release.y);
        ui::SendMouse(w, ui::WM_LBUTTONDBLCLK, p.x, p.y);
        ui::SendMouse(w, ui::WM_LBUTTONUP, p.x, p.y);
        EXPECT_EQ(model.IsObjectSelected(residue, true), k.group) << k.what;
        EXPECT_TRUE(model.IsAtomSelected(atom, true)) << k.what << ": a single press selects the atom";
    }
}

TEST_F(ViewGestures, TheRightButtonGivesTheViewsMenuOrTheObjectMenu) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}, {u"VIEWONLY", u"false"}});
    PartModelView& view = ViewOf(*c);
    auto& kit = ui::HeadlessWidgets();
    auto hasItem = [](const ui::MenuItem& menu, int id, auto& self) -> bool {
        for (const ui::MenuItem& item : menu.items)
            if ((item.kind != ui::MenuKind::Popup && item.id == id) || self(item, id, self)) return true;
        return false;
    };
    // Empty space: the view's menu; choosing Select All selects every atom.
    kit.popupAnswers.push_back(33290);
    EXPECT_TRUE(view.OnWindowMessage(ui::WM_CONTEXTMENU, 0, ui::MakePointParam(1, 1)));
    ASSERT_EQ(kit.popups.size(), 1u);
    EXPECT_TRUE(hasItem(kit.popups[0].popup, 57635, hasItem));
    EXPECT_TRUE(hasItem(kit.popups[0].popup, 34079, hasItem));
    EXPECT_EQ(SelectedAtoms(*c->GetModel()), static_cast<int>(c->GetModel()->GetAtoms().size()));
    auto stateOf = [](const ui::ShownPopup& popup, int id) {
        for (const auto& [cmd, state] : popup.states)
            if (cmd == id) return state;
        ADD_FAILURE() << "no item " << id;
        return ui::CommandState{};
    };
    EXPECT_FALSE(stateOf(kit.popups[0], 34067).enabled) << "no surface to hide";
    EXPECT_TRUE(stateOf(kit.popups[0], 33290).enabled);

    // Over an atom (selected by the right button's press): the object menu.
    c->GetModel()->ClearSelection();
    Point p;
    ASSERT_NE(PickableAtom(view, p), nullptr);
    ui::SendMouse(view.GetWindow(), ui::WM_RBUTTONDOWN, p.x, p.y);
    ui::SendMouse(view.GetWindow(), ui::WM_RBUTTONUP, p.x, p.y);
    const std::optional<ui::Rect> r = ui::Windows().ScreenRect(view.GetWindow());
    view.OnWindowMessage(ui::WM_CONTEXTMENU, 0, ui::MakePointParam(r->left + p.x, r->top + p.y));
    ASSERT_EQ(kit.popups.size(), 2u);
    EXPECT_FALSE(hasItem(kit.popups[1].popup, 57635, hasItem)) << "not the view's menu";

    // A view-only document offers no editing items; a control without a context menu none at all.
    ComPtr<CVeranthCtrl> viewOnly = Embed({{u"SRC", u"caffeine.tbl"}});
    ViewOf(*viewOnly).OnWindowMessage(ui::WM_CONTEXTMENU, 0, ui::MakePointParam(1, 1));
    ASSERT_EQ(kit.popups.size(), 3u);
    for (int id : {57635, 57637, 33292, 57632})
        EXPECT_FALSE(hasItem(kit.popups[2].popup, id, hasItem)) << id;
    EXPECT_TRUE(hasItem(kit.popups[2].popup, 57634, hasItem));
    ViewOf(*viewOnly).contextMenuEnabled = false;
    EXPECT_FALSE(ViewOf(*viewOnly).OnWindowMessage(ui::WM_CONTEXTMENU, 0, ui::MakePointParam(1, 1)));
    EXPECT_EQ(kit.popups.size(), 3u);
}

TEST_F(ViewGestures, TheCursorFollowsTheToolAndTheHeldKeys) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    PartModelView& view = ViewOf(*c);
    const ui::WindowHandle w = view.GetWindow();
    const PortRect r = view.GetViewRect();
    const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    struct Case {
        std::uint32_t tool;
        int key;
        Point at;
        std::int32_t cursor;
    } cases[] = {
        {32515, 0, centre, 901},   {32515, 'X', centre, 900},
        {32515, 'Y', centre, 809}, {32515, 'Z', centre, 805},
        {32516, 0, centre, 904},   {32514, 0, centre, 802},
        {32523, 0, centre, 801},   {32518, 0, centre, 807},
        {32513, 0, centre, 32512}, {32513, ui::VK_SHIFT, centre, 808},
        {32522, 0, centre, 806},
    };
    for (const Case& k : cases) {
        view.OnCommand(k.tool);
        if (k.key) ui::SetKeyDown(k.key, true);
        ui::SendMouse(w, ui::WM_MOUSEMOVE, k.at.x, k.at.y);
        EXPECT_EQ(view.GetCursorId(), k.cursor) << k.tool << " with key " << k.key;
        if (k.cursor != ui::kCursorArrow)
            EXPECT_TRUE(ui::LoadCursorPicture(k.cursor)) << k.cursor << " has a picture";
        if (k.key) ui::SetKeyDown(k.key, false);
    }
    EXPECT_EQ(ui::Screen().Cursor(), ui::kModuleCursorBit | 806u);
    // Two bonded atoms and their bond selected: V turns about their axis, Shift with B about their bond.
    PartModel& model = *c->GetModel();
    model.ToggleAtomSelection(model.GetAtoms()[0], false);
    model.ToggleAtomSelection(model.GetAtoms()[1], false);
    model.SelectBond(FindBondBetween(model.GetAtoms()[0], model.GetAtoms()[1]), true);
    view.OnCommand(32515);
    for (auto [keys, cursor] :
         {std::pair{std::vector<int>{'V'}, 903}, {std::vector<int>{ui::VK_SHIFT, 'B'}, 902}}) {
        for (int key : keys)
            ui::SetKeyDown(key, true);
        ui::SendMouse(w, ui::WM_MOUSEMOVE, centre.x, centre.y);
        EXPECT_EQ(view.GetCursorId(), cursor);
        for (int key : keys)
            ui::SetKeyDown(key, false);
    }
    model.ClearSelection();
    // Rotation zones: the top zone turns about z, the centre is the trackball.
    GetPreferenceSettings()->guiShowRotationZone = true;
    view.OnCommand(32515);
    ui::SendMouse(w, ui::WM_MOUSEMOVE, centre.x, r.top + 2);
    EXPECT_EQ(view.GetCursorId(), 805);
    ui::SendMouse(w, ui::WM_MOUSEMOVE, centre.x, centre.y);
    EXPECT_EQ(view.GetCursorId(), 901);
    GetPreferenceSettings()->guiShowRotationZone = false;
}

// Every cursor the view chooses is a picture of the module with its hot spot where the cursor points: the
// tip of the eraser, the pencil and the arrow, the centre of the lens and of the moving and turning cursors.
TEST_F(ViewGestures, EachCursorOfTheViewIsAPictureWithItsHotSpot) {
    struct Case {
        int id;
        int hotX, hotY;
    } cases[] = {{801, 4, 24},  {802, 16, 16}, {805, 16, 16}, {806, 16, 16}, {807, 3, 29},  {808, 1, 1},
                 {809, 16, 16}, {900, 16, 16}, {901, 16, 16}, {902, 16, 16}, {903, 16, 16}, {904, 12, 12}};
    for (const Case& k : cases) {
        const std::optional<ui::CursorPicture> picture = ui::LoadCursorPicture(k.id);
        ASSERT_TRUE(picture) << k.id;
        EXPECT_EQ(picture->width, 32) << k.id;
        EXPECT_EQ(picture->height, 32) << k.id;
        EXPECT_EQ(picture->hotX, k.hotX) << k.id;
        EXPECT_EQ(picture->hotY, k.hotY) << k.id;
        std::size_t black = 0, white = 0, clear = 0;
        for (std::uint8_t code : picture->pixels)
            (code == 1 ? black : code == 2 ? white : clear)++;
        // Black strokes edged in white, on a clear ground.
        EXPECT_GT(black, 20u) << k.id;
        EXPECT_GT(white, 20u) << k.id;
        EXPECT_GT(clear, 32u * 32u / 2) << k.id;
        const bool pointing = k.id == 801 || k.id == 807 || k.id == 808;
        if (pointing) EXPECT_EQ(picture->pixels[static_cast<std::size_t>(k.hotY) * 32 + k.hotX], 1) << k.id;
        EXPECT_NE(ui::Screen().LoadCursor(true, k.id), ui::kNoCursor) << k.id;
    }
    // The pictures differ from one another.
    for (const Case& a : cases)
        for (const Case& b : cases)
            if (a.id < b.id)
                EXPECT_NE(ui::LoadCursorPicture(a.id)->pixels, ui::LoadCursorPicture(b.id)->pixels);
    // No picture for ids the view never chooses.
    EXPECT_FALSE(ui::LoadCursorPicture(803));
    EXPECT_FALSE(ui::LoadCursorPicture(0));
}

TEST_F(ViewGestures, DroppedFilesOpenAsOnePasteStep) {
    ComPtr<CVeranthCtrl> c = Embed({{u"VIEWONLY", u"false"}});
    WritePageFile("garbage.mol", "\x01\x02 not a structure \xff");
    ui::DataObject files;
    files.SetFiles({kData + "/host/ethanol.mol", folder_ + "/missing.mol", folder_ + "/garbage.mol",
                    kData + "/host/cco_title.mol"});
    const ui::WindowHandle w = ViewOf(*c).GetWindow();
    ASSERT_TRUE(ui::DropOnWindow(w, {200, 150}, files));
    PartModel& model = *c->GetModel();
    // Ethanol's 9 atoms and those of the second molfile.
    EXPECT_GT(model.GetAtoms().size(), 9u + 3u);
    EXPECT_EQ(model.GetUndoSystem().GetUndoName(), "Paste structure");
    EXPECT_EQ(model.GetUndoSystem().GetUndoCount(), 1u) << "the whole drop undoes in one step";
    const std::size_t atoms = model.GetAtoms().size();

    // Nothing readable: refused, nothing added.
    ui::DataObject bad;
    bad.SetFiles({folder_ + "/garbage.mol"});
    EXPECT_FALSE(ui::DropOnWindow(w, {200, 150}, bad));
    EXPECT_EQ(model.GetAtoms().size(), atoms);
    // A file larger than any structure file is refused unread (a sparse file of just over 1 GiB).
    const std::string huge = folder_ + "/huge.mol";
    std::ofstream(huge).put('x');
    std::filesystem::resize_file(huge, kMaxDroppedFileBytes + 1);
    std::string bytes;
    EXPECT_FALSE(ReadDroppedFile(huge, bytes));
    EXPECT_TRUE(bytes.empty());
    std::filesystem::remove(huge);
    // A view-only control takes no drop.
    ComPtr<CVeranthCtrl> viewOnly = Embed({{u"SRC", u"caffeine.tbl"}});
    EXPECT_FALSE(ui::DropOnWindow(ViewOf(*viewOnly).GetWindow(), {100, 100}, files));
    EXPECT_EQ(viewOnly->GetModel()->GetAtoms().size(), 24u);
}

TEST_F(ViewGestures, TheModelDraggedToAnotherViewLandsThereAndNotOnItsOwn) {
    ComPtr<CVeranthCtrl> a = Embed({{u"SRC", u"caffeine.tbl"}}, true, {0, 0, 300, 300});
    ComPtr<CVeranthCtrl> b = Embed({{u"VIEWONLY", u"false"}}, true, {320, 0, 620, 300});
    PartModelView& from = ViewOf(*a);
    PartModelView& to = ViewOf(*b);
    from.OnCommand(32517); // the move tool drags the model out
    Point p;
    ASSERT_NE(PickableAtom(from, p), nullptr);
    const ui::WindowHandle w = from.GetWindow();
    ui::ScriptDrag({{w, {p.x + 10, p.y}, true},
                    {to.GetWindow(), {150, 150}, true},
                    {to.GetWindow(), {150, 150}, false}});
    ui::SendMouse(w, ui::WM_LBUTTONDOWN, p.x, p.y);
    ui::SendMouse(w, ui::WM_MOUSEMOVE, p.x + 10, p.y);
    ui::SendMouse(w, ui::WM_LBUTTONUP, p.x + 10, p.y);
    ASSERT_NE(b->GetModel(), nullptr);
    EXPECT_EQ(b->GetModel()->GetAtoms().size(), a->GetModel()->GetAtoms().size()) << "the whole model";
    EXPECT_EQ(b->GetModel()->GetUndoSystem().GetUndoName(), "Paste structure");

    // Out and back over its own view: cancelled, nothing added anywhere; released before leaving the view:
    // no drag at all.
    const std::size_t atoms = a->GetModel()->GetAtoms().size(), landed = b->GetModel()->GetAtoms().size();
    ui::ScriptDrag(
        {{to.GetWindow(), {10, 10}, true}, {w, {p.x + 20, p.y}, true}, {to.GetWindow(), {150, 150}, false}});
    EXPECT_FALSE(from.DragModelOut());
    ui::ScriptDrag({{w, {p.x + 20, p.y}, false}});
    EXPECT_FALSE(from.DragModelOut());
    EXPECT_EQ(a->GetModel()->GetAtoms().size(), atoms);
    EXPECT_EQ(b->GetModel()->GetAtoms().size(), landed);
    // Without a scripted path a drag ends at once without a drop.
    EXPECT_FALSE(from.DragModelOut());
}

// What a drag out of the view offers is the model as an exchange document, copy only; without a scripted path
// the drag is the desktop's when one is installed, and its effect is the drag's answer.
TEST_F(ViewGestures, TheDragOffersTheModelAsAnExchangeDocumentToTheDesktopsDrag) {
    ComPtr<CVeranthCtrl> a = Embed({{u"SRC", u"caffeine.tbl"}});
    PartModelView& from = ViewOf(*a);
    static int runs;
    static std::uint32_t answer;
    static ui::WindowHandle started;
    runs = 0;
    ui::SetSystemDragRunner([](const ui::DataSource&, std::uint32_t, ui::WindowHandle start) {
        ++runs;
        started = start;
        return answer;
    });
    answer = ui::kDropEffectCopy;
    EXPECT_TRUE(from.DragModelOut());
    answer = ui::kDropEffectNone;
    EXPECT_FALSE(from.DragModelOut()) << "dropped nowhere";
    ui::SetSystemDragRunner(nullptr);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(started, from.GetWindow());
    const ui::DragRecord& drag = ui::LastDrag();
    EXPECT_EQ(drag.allowedEffects, ui::kDropEffectCopy);
    EXPECT_TRUE(drag.files.empty());
    ASSERT_EQ(drag.data.size(), 1u);
    ASSERT_EQ(drag.data.begin()->first, GetPlexaneClipboardFormat());
    // The document offered is the whole model: dropped on an empty view it gives the same structure.
    ui::DataObject offered;
    offered.SetData(GetPlexaneClipboardFormat(), drag.data.begin()->second);
    ComPtr<CVeranthCtrl> b = Embed({{u"VIEWONLY", u"false"}});
    ASSERT_TRUE(ui::DropOnWindow(ViewOf(*b).GetWindow(), {100, 100}, offered));
    EXPECT_EQ(b->GetModel()->GetAtoms().size(), a->GetModel()->GetAtoms().size());
    EXPECT_EQ(b->GetModel()->GetBonds().size(), a->GetModel()->GetBonds().size());
}

TEST_F(ViewGestures, TheFooterAndThePrintOptions) {
    std::tm t{};
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 17, t.tm_hour = 9, t.tm_min = 30, t.tm_sec = 5,
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    const std::uint64_t units = (static_cast<std::uint64_t>(seconds) * 10000000ULL) + 116444736000000000ULL;
    EXPECT_EQ(FooterText("caffeine", units), "caffeine 2026-12-17 09:30:05");

    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    PartModel& model = *c->GetModel();
    model.GetDisplaySettings().backgroundShape = 0;
    // The bottom-left corner of the page inside the margins gets ink only with the footer.
    auto inkBottomLeft = [&](bool footer) {
        model.GetDisplaySettings().includeFooter = footer ? 1 : 0;
        const int W = 800, H = 600;
        MemoryImage page{W, H, std::vector<std::uint32_t>(std::size_t{W} * H, 0xFFFFFFFFu)};
        EXPECT_EQ(c->SetPrintTarget(&page, {0, 0, W, H}, 300), S_OK);
        Call(*c, u"SetControlParameter",
             {MakeTextVariant(u"_PluginParameter"), MakeTextVariant(u"PRINT=1"), MakeIntVariant(0)});
        EXPECT_EQ(c->SetPrintTarget(nullptr, {}), S_OK);
        int ink = 0;
        for (int y = H - 30 - 60; y < H - 30; ++y)
            for (int x = 40; x < 240; ++x)
                ink += (page.pixels[std::size_t(y) * W + x] & 0xFFFFFF) != 0xFFFFFF;
        return ink;
    };
    EXPECT_EQ(inkBottomLeft(false), 0);
    EXPECT_GT(inkBottomLeft(true), 20) << "the model's name, date and time";

    // The dialog's hooks: a scale with 2 decimals, a non-positive or unreadable one refused as full page.
    PrintOptionsDialog dialog;
    GetPrintOptions().printScale = 1.5;
    InitPrintOptions(dialog, model);
    EXPECT_FALSE(dialog.fullPage);
    EXPECT_EQ(dialog.scaleText, "1.50");
    EXPECT_TRUE(dialog.includeFooter);
    dialog.scaleText = "-2";
    dialog.includeFooter = false;
    EXPECT_FALSE(ApplyPrintOptions(dialog, model));
    EXPECT_EQ(GetPrintOptions().printScale, 0);
    EXPECT_EQ(model.GetDisplaySettings().includeFooter, 0);
    dialog.scaleText = "0.75";
    EXPECT_TRUE(ApplyPrintOptions(dialog, model));
    EXPECT_DOUBLE_EQ(GetPrintOptions().printScale, 0.75);
    dialog.fullPage = true;
    EXPECT_TRUE(ApplyPrintOptions(dialog, model));
    EXPECT_EQ(GetPrintOptions().printScale, 0);
    GetPrintOptions() = PrintOptions();
}

// The print options dialog: its items start from the options and come back into them on OK; the scale's
// radio buttons follow the field; Print... from the view's menu shows it, and a scale of no pixels is
// refused with alert 328 and full page stored.
TEST_F(ViewGestures, ThePrintOptionsDialogMapsItsItemsToTheOptions) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    PartModel& model = *c->GetModel();
    for (int id : {21002, 21003, 21004, 328})
        EXPECT_NE(compat::res::FindDialog(id), nullptr) << id;
    auto dialogOf = [] {
        ui::Dialog dialog(kPrintOptionsTemplate, ui::kNoWindow);
        dialog.controls = ui::TemplateControls(*compat::res::FindDialog(kPrintOptionsTemplate));
        return dialog;
    };
    auto checked = [](ui::Dialog& d, int id) { return d.FindControl(id)->checked; };

    GetPrintOptions() = PrintOptions{2.5, false};
    GetPreferenceSettings()->highResolutionPrint = true;
    model.GetDisplaySettings().includeFooter = 1;
    {
        ui::Dialog dialog = dialogOf();
        PrintOptionsDialogProc proc(model);
        proc.OnInit(dialog);
        EXPECT_EQ(dialog.FindControl(7)->text, u"2.50");
        EXPECT_FALSE(checked(dialog, 5));
        EXPECT_TRUE(checked(dialog, 6));
        EXPECT_TRUE(checked(dialog, 8));
        EXPECT_TRUE(checked(dialog, 10));
        EXPECT_FALSE(checked(dialog, 11));
        // Full page, then typing a scale switches back to it; the user clears the footer and high resolution
        // and ticks the white background.
        proc.OnCommand(dialog, 5);
        EXPECT_TRUE(checked(dialog, 5));
        EXPECT_FALSE(checked(dialog, 6));
        dialog.FindControl(7)->text = u"0.5";
        proc.OnCommand(dialog, 7);
        EXPECT_FALSE(checked(dialog, 5));
        EXPECT_TRUE(checked(dialog, 6));
        dialog.FindControl(8)->checked = false;
        dialog.FindControl(10)->checked = false;
        dialog.FindControl(11)->checked = true;
        proc.OnCommand(dialog, ui::IDOK);
        EXPECT_EQ(dialog.EndCode(), 1);
        EXPECT_FALSE(proc.values.fullPage);
        EXPECT_EQ(proc.values.scaleText, "0.5");
        EXPECT_FALSE(proc.values.includeFooter);
        EXPECT_FALSE(proc.values.highResolution);
        EXPECT_TRUE(proc.values.whiteBackground);
        ui::Dialog cancelled = dialogOf();
        PrintOptionsDialogProc other(model);
        other.OnInit(cancelled);
        other.OnCommand(cancelled, ui::IDCANCEL);
        EXPECT_EQ(cancelled.EndCode(), 2);
    }

    // Print... through the view: OK keeps the options; Cancel changes nothing.
    PartModelView& view = ViewOf(*c);
    auto& shown = ui::Headless().dialogs;
    const std::size_t before = shown.size();
    ui::Headless().answers.push_back({ui::IDCANCEL});
    view.OnCommand(57607);
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().templateId, kPrintOptionsTemplate);
    EXPECT_DOUBLE_EQ(GetPrintOptions().printScale, 2.5);
    EXPECT_EQ(model.GetDisplaySettings().includeFooter, 1);
    ui::Headless().answers.push_back({ui::IDOK});
    view.OnCommand(57607);
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_DOUBLE_EQ(GetPrintOptions().printScale, 2.5) << "the scale it showed";
    EXPECT_FALSE(GetPrintOptions().whiteBackground);

    // A scale of 0 typed in: refused with the alert, full page stored.
    GetPrintOptions().printScale = 0.0001; // shown as "0.00", which reads as no pixels at all
    ui::Headless().answers.push_back({ui::IDOK});
    ui::Headless().answers.push_back({ui::IDOK});
    view.OnCommand(57607);
    ASSERT_EQ(shown.size(), before + 4);
    EXPECT_EQ(shown[before + 2].templateId, kPrintOptionsTemplate);
    EXPECT_EQ(shown[before + 3].templateId, kPrintScaleAlert);
    EXPECT_NE(shown[before + 3].icon, 0) << "the caution icon";
    EXPECT_EQ(GetPrintOptions().printScale, 0);
    GetPrintOptions() = PrintOptions();
}

} // namespace
