// The model view's context menu (the per-object menu over an object, the view's own menu elsewhere), the
// states its items show, the cursor the pointer takes over the view, and the double-click's selection of a
// group.
#include <initializer_list>

#include "compat/text/Text.h"
#include "compat/ui/DataClipboard.h"
#include "compat/ui/Display.h"
#include "compat/ui/Input.h"
#include "compat/ui/Toolkit.h"
#include "compat/ui/Windows.h"
#include "control/docview/ControlDocument.h"
#include "control/ui/FullScreen.h"
#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"
#include "control/view/OrbitalMenu.h"
#include "control/view/PartModelView.h"
#include "control/view/TextBuildingBox.h"
#include "control/view/ViewClipboard.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"

namespace ui = compat::ui;
using compat::gdi::Point;

namespace {

// Makes a plain command entry. The text is taken by value and moved in, so a literal and the
// string returned by SurfaceCommandText both serve. An entry made here has an empty item list,
// which is what lets the recursive helpers below descend into it harmlessly.
ui::MenuItem Item(int id, std::u16string text) {
    return {ui::MenuKind::Normal, id, std::move(text), {}, {}};
}
// A separator carries id 0. ReplaceCommand and RemoveCommands leave only popups out of their id
// match, so passing 0 to either would hit separators.
ui::MenuItem Separator() {
    return {ui::MenuKind::Separator, 0, u"", {}, {}};
}
// A popup also has id 0, because it is no command of its own. The items are copied out of the
// initializer list into the vector, so a nested menu is copied once for each level around it.
ui::MenuItem Popup(const char16_t* text, std::initializer_list<ui::MenuItem> items) {
    return {ui::MenuKind::Popup, 0, text, {}, std::vector<ui::MenuItem>(items)};
}

// Builds the popup with one item for each id from 33615 to 33637, lettered by its offset from the
// first id: 33615 is A, 33620 is F and 33637 is W. The group sizes add up to 23, the number of ids
// in that range, so changing one means changing the range with it.
ui::MenuItem BackgroundEffects() {
    ui::MenuItem menu = Popup(u"Background Effects", {});
    // Shapes 33615 to 33637 in groups of 1, 4, 4, 4, 4, 4 and 2.
    int id = 33615;
    for (int group : {1, 4, 4, 4, 4, 4, 2}) {
        // The id still has its starting value only before the first group, so a separator goes
        // between groups and none stands at the top: A, then B to E, then F to I, and so on to V
        // and W.
        if (id != 33615) menu.items.push_back(Separator());
        for (int k = 0; k < group; ++k, ++id) {
            const std::u16string text =
                u"Effect " + std::u16string(1, static_cast<char16_t>(u'A' + (id - 33615)));
            menu.items.push_back({ui::MenuKind::Normal, id, text, {}, {}});
        }
    }
    return menu;
}

// The context menu's place of the orbital menu.
constexpr int kOrbitalMenuPlaceholder = 34070;

// Replaces the item `id` of the menu tree by `replacement`; false when there is none.
bool ReplaceCommand(ui::MenuItem& menu, int id, const ui::MenuItem& replacement) {
    // Searches depth first and stops at the first match. The entry is overwritten in place, so the
    // replacement keeps its position among its neighbours, and it may itself be a popup. Returning
    // at once also means the replacement is not searched.
    for (ui::MenuItem& item : menu.items) {
        if (item.kind != ui::MenuKind::Popup && item.id == id) {
            item = replacement;
            return true;
        }
        if (ReplaceCommand(item, id, replacement)) return true;
    }
    return false;
}

// Unlike ReplaceCommand, this goes through the whole tree and drops each matching entry at any
// depth. Popups are not matched by id, only emptied of matching items, and the separators around a
// dropped item stay.
void RemoveCommands(ui::MenuItem& menu, std::initializer_list<int> ids) {
    for (auto it = menu.items.begin(); it != menu.items.end();) {
        bool drop = false;
        for (int id : ids)
            drop = drop || (it->kind != ui::MenuKind::Popup && it->id == id);
        if (drop) {
            // erase returns the entry after the dropped one, so the loop continues without
            // advancing. Incrementing here as well would skip that neighbour.
            it = menu.items.erase(it);
            continue;
        }
        RemoveCommands(*it, ids);
        ++it;
    }
}

} // namespace

// Builds the whole tree anew on each call, because the surface captions and the view-only removals
// depend on the current state. It sets neither enabled nor checked states: those come from
// UpdateCommandState, by id, when the menu is shown. A new item therefore needs its id handled
// there or in one of the methods it asks.
ui::MenuItem PartModelView::BuildViewMenu() const {
    ui::MenuItem menu = Popup(
        u"View",
        {
            Popup(u"&File", {Item(57601, u"&Open..."), Separator(), Item(57604, u"Save &As..."),
                             Item(33031, u"&Revert to Saved"), Separator(), Item(57606, u"Print Set&up..."),
                             Item(57607, u"&Print..."), Separator(), Item(33035, u"&Model Settings...")}),
            Popup(u"&Edit",
                  {Item(57635, u"Cu&t\tCtrl+X"), Item(57634, u"&Copy\tCtrl+C"),
                   Popup(u"Copy &As", {Item(33285, u"Plexane Structure"), Item(33294, u"Embedded Object"),
                                       Item(33286, u"SMILES"), Item(33288, u"InChI"), Item(33287, u"Bitmap"),
                                       Item(33293, u"Enhanced Metafile")}),
                   Item(57637, u"&Paste\tCtrl+V"),
                   Popup(u"Paste &Special", {Item(33292, u"Preserve Coordinates")}), Separator(),
                   Item(57632, u"C&lear\tDel"), Item(33290, u"Select &All\tCtrl+A"),
                   Item(33291, u"Select &Fragment"), Item(33295, u"&Invert Selection")}),
            Popup(u"&View",
                  {Popup(u"Model &Display",
                         {Popup(u"Display Mode",
                                {Item(33551, u"Wire Frame"), Item(33552, u"Sticks"),
                                 Item(33553, u"Ball & Stick"), Item(33554, u"Cylindrical Bonds"),
                                 Item(33555, u"Space Filling"), Separator(), Item(33556, u"Ribbons"),
                                 Item(33557, u"Cartoons")}),
                          Separator(),
                          Popup(u"Show Hydrogen Atoms", {Item(33584, u"Hide All"), Item(33585, u"Polar Only"),
                                                         Item(33586, u"Show All")}),
                          Popup(u"Show Hydrogen Bonds",
                                {Item(33587, u"Hide All"), Item(33588, u"Intermolecular Only"),
                                 Item(33589, u"Show All")}),
                          Popup(u"Show Lone Pairs", {Item(33590, u"Hide"), Item(33591, u"Show")}),
                          Popup(u"Delocalized Bonds",
                                {Item(33638, u"Alternating"), Item(33639, u"Dashed Lines")}),
                          Separator(),
                          Item(33559, u"Atom Symbols"),
                          Item(33560, u"Serial Numbers"),
                          Item(33592, u"Residue Labels"),
                          Item(33561, u"VDW Dots"),
                          Separator(),
                          Item(33564, u"Red/Blue Stereo"),
                          Item(33566, u"Stereo Pair"),
                          Separator(),
                          Item(33567, u"Perspective"),
                          Item(33568, u"Depth Fading"),
                          Separator(),
                          Item(33569, u"Model Axes"),
                          Item(33570, u"View Axes"),
                          Separator(),
                          Item(33571, u"Background Color..."),
                          BackgroundEffects(),
                          Popup(u"Color By",
                                {Item(33572, u"Monochrome"), Item(33573, u"Element"), Item(33575, u"Group"),
                                 Item(33576, u"Chain"), Item(33577, u"Depth")})}),
                   Popup(u"View &Position",
                         {Item(33832, u"Center View on Focus"), Item(33833, u"Center View on Selection"),
                          Separator(), Item(33799, u"Fit to Window\tCtrl+W"),
                          Item(33800, u"Fit Selection to Window"), Item(33801, u"Fit All Frames to Window"),
                          Separator(), Item(33802, u"Align View X Axis with Selection"),
                          Item(33803, u"Align View Y Axis with Selection"),
                          Item(33804, u"Align View Z Axis with Selection"),
                          Item(33805, u"Align View X-Y Plane with Selection"),
                          Item(33806, u"Align View X-Z Plane with Selection"),
                          Item(33807, u"Align View Y-Z Plane with Selection"), Separator(),
                          Item(33837, u"Reset View\tCtrl+Shift+R")}),
                   Popup(u"View &Focus", {Item(33830, u"Set Focus to Selection\tCtrl+T"),
                                          Item(33831, u"Reset Focus\tCtrl+R")}),
                   Separator(),
                   Popup(u"&Demo", {Item(33593, u"Spin"), Item(33594, u"Rock"), Separator(),
                                    Popup(u"Axis", {Item(33596, u"X"), Item(33597, u"Y"), Item(33598, u"Z"),
                                                    Item(33599, u"Selected Atoms")}),
                                    Item(33600, u"Speed"), Item(33601, u"Amplitude"), Separator(),
                                    Item(33602, u"Stop")}),
                   Item(33580, u"F&ull Screen")}),
            Popup(u"&Surfaces",
                  {Popup(u"Choose Surface",
                         {Item(34049, u"Solvent Accessible"), Separator(), Item(34067, u"Hide All Surfaces"),
                          Item(34079, u"Remove All Surfaces")}),
                   Item(34055, u"Solvent Radius"), Item(34068, u"Resolution"),
                   // The contour and the two colours are named after the current surface.
                   Item(34071, SurfaceCommandText(34071)), Item(34072, SurfaceCommandText(34072)),
                   Item(34073, SurfaceCommandText(34073)),
                   Popup(u"Display Mode", {Item(34056, u"Solid"), Item(34057, u"Wire Mesh"),
                                           Item(34058, u"Dots"), Item(34059, u"Translucent")}),
                   Popup(u"Color Mapping", {Item(34077, u"Monochrome"), Item(34065, u"Atom Property ..."),
                                            Item(34061, u"Atom Color"), Item(34062, u"Element Color"),
                                            Item(34063, u"Group Color"), Item(34064, u"Group Hydrophobicity"),
                                            Item(34066, u"Potential"), Item(34074, u"Spin Density"),
                                            Item(34076, u"Mol. Orbital")}),
                   Item(kOrbitalMenuPlaceholder, u"Select Molecular Orbital")}),
        });
    // A view-only document offers nothing that changes the model.
    if (const ControlDocument* document = GetControlDocument(); document && document->IsViewOnly())
        RemoveCommands(menu, {57635, 57637, 33292, 57632});
    // Without a document the menu stays complete. For a view-only one the cut, paste,
    // coordinate-preserving paste and clear items are gone, while copying remains since it leaves
    // the model alone.
    return menu;
}

// Asks the surface, base class and view position handlers in that order, and the first one with an
// answer wins. A case added to the switch below has no effect for an id that one of them already
// answers. Past those three, every path returns a state, so an unknown id also gets one.
std::optional<ui::CommandState> PartModelView::UpdateCommandState(std::uint32_t id) {
    if (std::optional<ui::CommandState> surface = SurfaceCommandState(id)) return surface;
    if (std::optional<ui::CommandState> object = HVWView::OnUpdateCommand(id)) return object;
    if (std::optional<ui::CommandState> position = ViewPositionCommandState(id)) return position;
    ui::CommandState state;
    // The call is made for state.enabled, which is handed to it; the text it returns is not needed
    // here. The first argument tells the two commands apart: true for 57644, false for 57643.
    if (id == 57643 || id == 57644) {
        UndoItemText(id == 57644, state.enabled);
        return state;
    }
    PartModel* model = GetModel();
    // False without a model too, so the cases that use it need no null test of their own.
    const bool hasAtoms = model && !model->GetAtoms().empty();
    switch (id) {
    case 57632:
        // Clearing counts selected atoms, while cut and copy below count selected objects, so the
        // two conditions can differ for the same selection.
        state.enabled = model && model->GetNumAtomsSelected(true) > 0;
        return state;
    case 57637:
    case 33292: {
        // With the focus elsewhere the paste goes to that window; the view pastes when its document may
        // change and the clipboard offers something it reads.
        const ControlDocument* document = GetControlDocument();
        // The tests run from left to right, so the clipboard is examined only when the view has
        // the focus and its document may change. With the focus in the view and no document,
        // pasting is disabled.
        state.enabled = ui::Windows().Focus() != GetWindow() ||
                        (document && !document->IsViewOnly() && HasPasteData(ui::SystemDataClipboard()));
        return state;
    }
    case 57635:
    case 57634:
        state.enabled = model && model->GetNumObjectsSelected() > 0;
        return state;
    case 57607:
    case 57608:
    case 33290:
    case 33295:
    case 33287:
    case 33293:
        state.enabled = hasAtoms;
        return state;
    case 33291:
        state.enabled = model && model->GetNumObjectsSelected() > 0;
        return state;
    // This id is asked about only while the placeholder is still in the menu. Once OnContextMenu
    // has orbitals to list, a popup has taken its place.
    case kOrbitalMenuPlaceholder:
        state.enabled = false;
        return state; // no orbitals to list
    case 33601:
        // Disabled only while a spin is running. During a rock, or with the demo stopped, the
        // amplitude can be set.
        state.enabled = !(IsDemoRunning() && demo.spin);
        return state; // a spin has no amplitude
    case 33593:
    case 33594:
        // The comparison binds before the &&, so one expression serves both items. While rocking,
        // demo.spin is false: for 33593 it is compared with true and gives no check, for 33594
        // with false and gives the check. With the demo stopped neither is checked.
        state.checked = IsDemoRunning() && demo.spin == (id == 33593);
        return state;
    case 33595:
        state.enabled = !IsDemoRunning();
        return state;
    case 32526:
        state.enabled = false; // no desktop program to launch
        return state;
    // Asking for a state can change the demo here. The fallback has to run for all four ids and
    // before the check is worked out: X and Y are listed ahead of the selected-atoms item, so if
    // only 33599 reset the axis, Y could already have been shown unchecked.
    case 33596:
    case 33597:
    case 33598:
    case 33599: {
        // The pair of selected atoms gone, the axis falls back to Y.
        if (demo.axisCommand == 33599 && !ProjectSelectedAtomPair(nullptr, nullptr)) demo.axisCommand = 33597;
        state.enabled = !IsDemoRunning();
        state.checked = demo.axisCommand == static_cast<std::int32_t>(id);
        return state;
    }
    case 33602:
        state.enabled = IsDemoRunning();
        return state;
    default:
        break;
    }
    // Commands without a case get only their check mark here; enabled keeps the default of
    // CommandState.
    state.checked = IsCommandChecked(id);
    return state;
}

// Returns false, showing nothing, when the menu is switched off, the view is full screen or there
// is no model. Otherwise it shows one of the two menus and returns true. The hit test needs client
// coordinates, while both menus are placed by the screen point.
bool PartModelView::OnContextMenu(ui::Point screen) {
    if (!contextMenuEnabled || IsFullScreen() || !GetModel()) return false;
    Point client{screen.x, screen.y};
    // A remembered right press is already in client coordinates and is used as it stands.
    // Otherwise the window's corner is subtracted: a screen point of 500, 300 over a window at
    // 420, 250 becomes 80, 50.
    if (rightPress_)
        client = *rightPress_;
    else if (const std::optional<ui::Rect> r = ui::Windows().ScreenRect(GetWindow()))
        client = {screen.x - r->left, screen.y - r->top};
    // The press counts for one menu only. Kept, it would decide the hit test of a later menu
    // opened at another place.
    rightPress_.reset();
    if (HitTest(client, false)) {
        ShowObjectContextMenu(screen);
        return true;
    }
    ui::MenuItem menu = BuildViewMenu();
    // The orbitals of the current surface, listed in place of their placeholder, the shown one checked.
    if (const std::vector<OrbitalMenuEntry> orbitals = BuildOrbitalMenu(); !orbitals.empty()) {
        // Each entry keeps its own id, so a chosen orbital arrives at OnCommand like any other
        // item and its state is asked for in the same way. The entry texts are UTF-8 and the menu
        // wants UTF-16, hence the conversion.
        ui::MenuItem list = Popup(u"Select Molecular Orbital", {});
        for (const OrbitalMenuEntry& entry : orbitals)
            list.items.push_back({ui::MenuKind::Normal,
                                  static_cast<int>(entry.id),
                                  compat::text::FromUtf8(entry.text),
                                  {},
                                  {}});
        // The result can be ignored, because BuildViewMenu puts the placeholder in and its
        // view-only removals do not include that id. With no orbitals this step is skipped and the
        // placeholder stays as a disabled item.
        ReplaceCommand(menu, kOrbitalMenuPlaceholder, list);
    }
    // The radius, resolution, contour, demo sliders and the colour items drop their own control down.
    ShowPopupWithControls(
        menu, screen, [this](int id) { return UpdateCommandState(static_cast<std::uint32_t>(id)); },
        [this](std::uint32_t id) { return OnCommand(id); }, {},
        [this](CguiSliderButton& slider) {
            // The demo sliders show the demo's speed and amplitude, the others the current surface's.
            if (slider.GetCommandId() == 33600)
                SetSliderButtonState(&slider, demo.speed, 1, 0, -1);
            else if (slider.GetCommandId() == 33601)
                SetSliderButtonState(&slider, demo.amplitude, 1, 0, -1);
            else
                UpdateSurfaceSlider(slider);
        },
        [this](CguiColorPopupBtn& button) {
            // The background colour's chooser opens at the colour the background has.
            if (button.GetCommandId() == 33571 && GetModel())
                SetColorButtonFromUpdate(&button, GetModel()->GetDisplaySettings().backgroundColor);
            else
                UpdateSurfaceColour(button);
        });
    return true;
}

// ---- cursors ----

std::int32_t PartModelView::CursorForPoint(Point point) {
    // This local hides the member of the same name, so within this method demo is a plain flag and
    // not the demo's settings.
    const bool demo = IsDemoRunning();
    // A visible text box overrides the tool. The result is either the system arrow or one of the
    // control's own cursor numbers, and SetCursorForPoint tells the two apart by comparing with
    // kCursorArrow.
    if (GetTextBox().IsVisible()) return demo ? ui::kCursorArrow : 806;
    switch (GetTool()) {
    case 3:
        // With this tool the cursor depends on where the pointer is. Mode 0, which
        // SetCursorForPoint takes as being in no rotation zone, falls to the default along with
        // any mode above 5.
        switch (GetRotationMode(point)) {
        case 1:
            return 809;
        case 2:
            return 900;
        case 3:
            return 805;
        case 4:
            return 903;
        case 5:
            return 902;
        default:
            return 901;
        }
    case 4:
        return 904;
    case 6:
    case 7:
    case 8:
    case 9:
        return 807;
    case 10:
        return demo ? ui::kCursorArrow : 806;
    case 11:
        return 801;
    case 1:
    case 5:
        // Shift is read at the moment of the call, so pressing or releasing it shows only when the
        // cursor is next worked out.
        return ui::IsKeyDown(ui::VK_SHIFT) ? 808 : ui::kCursorArrow;
    case 2:
        return 802;
    default:
        return ui::kCursorArrow;
    }
}

// Chooses the cursor, remembers it in cursorId_ and sets it, then brings the rotation zone and the
// hover up to date for the same point. For example, 806 is passed on with kModuleCursorBit added,
// while the arrow goes without it.
void PartModelView::SetCursorForPoint(int x, int y) {
    cursorId_ = CursorForPoint({x, y});
    // The control's own cursors are named by their resource numbers; the system's arrow by its own.
    ui::Screen().SetCursor(cursorId_ == ui::kCursorArrow
                               ? static_cast<ui::CursorHandle>(ui::kCursorArrow)
                               : ui::kModuleCursorBit | static_cast<ui::CursorHandle>(cursorId_));
    // hoverShown_ is read before UpdateHoverAtPoint runs, so this test sees the hover as it stood
    // before this move.
    if (GetTool() == 3 && !hoverShown_) ShowRotationZone(GetRotationMode({x, y}) != 0);
    UpdateHoverAtPoint(x, y);
}

// ---- the double click ----

void PartModelView::DoDoubleClick(ModelObject* hit, int x, int y, bool shift) {
    // The paths that select need a model, so the caller must have one. Tools 1 to 4 select a group
    // and finish; the others select the atom or bond itself and, unless they return early, go on
    // to the text box.
    PartModel* model = GetModel();
    const std::int32_t t = GetTool();
    // A null hit makes both casts null. Tools 1 to 4 then do nothing, and the other tools reach
    // the text box at the clicked point.
    auto* atom = dynamic_cast<Atom*>(hit);
    auto* bond = dynamic_cast<Bond*>(hit);
    if (t >= 1 && t <= 4) {
        // Past this test hit is not null, which the walk below relies on when it takes the parent.
        if (!atom && !bond) return;
        // Up the group tree from the object's parent: a selected solid ancestor hands the choice to its
        // parent (a second double click widens the selection); else the lowest solid ancestor.
        ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy();
        const ModelGroup* root = hierarchy ? hierarchy->GetRoot() : nullptr;
        ModelGroup* chosen = nullptr;
        ModelGroup* lowestSolid = nullptr;
        ModelGroup* last = nullptr;
        // Suppose an atom lies in solid group A, and A in group B. With neither selected, A is
        // remembered as the lowest solid group and chosen after the loop. With A selected, the
        // walk stops there and B is chosen, whether or not B is pass-through. The root ends the
        // walk, but it can still be chosen as the parent of a selected group just beneath it.
        for (ModelGroup* g = hit->GetParent(); g && g != root; g = g->GetParent()) {
            last = g;
            if (!g->GetPassThrough() && model->IsObjectSelected(g, false)) {
                chosen = g->GetParent();
                break;
            }
            if (!lowestSolid && !g->GetPassThrough()) lowestSolid = g;
        }
        // Also covers a selected group that has no parent to hand the choice to. If all the groups
        // passed were pass-through, the last one, nearest the root, is taken. An object with no
        // group below the root leaves nothing to choose, and the selection stays untouched.
        if (!chosen) chosen = lowestSolid ? lowestSolid : last;
        if (!chosen) return;
        // The clearing must come after the walk, which reads the old selection to decide how far
        // up to go. With Shift the group is added to what is already selected.
        if (!shift) model->ClearSelection();
        model->SelectWithMembers(chosen, true, nullptr);
        model->Redraw(true, false, false);
        return;
    }
    if (atom) {
        if (t == 11) return;
        if (t == 10) {
            // Without Shift the selection is emptied first, so the atom ends up as the only one
            // selected. With Shift the test keeps an atom that is already selected from being
            // toggled off. This tool opens no text box on an atom.
            if (!shift) model->ClearSelection();
            if (!model->IsAtomSelected(atom, true)) model->ToggleAtomSelection(atom, true);
            model->Redraw(true, false, false);
            return;
        }
        // An atom that is already selected leaves the whole selection as it is, so the text box
        // opens over the existing choice.
        if (!model->IsAtomSelected(atom, true)) {
            if (!shift) model->ClearSelection();
            model->ToggleAtomSelection(atom, true);
            model->Redraw(true, false, false);
        }
    } else if (bond) {
        // For tool 10 the bond is toggled even when it is already selected, so with Shift a second
        // double click takes it out again, unlike an atom. Other tools toggle only an unselected
        // bond, which can then only become selected.
        if (t == 10 || !model->IsBondSelected(bond, true)) {
            if (!shift) model->ClearSelection();
            model->ToggleBondSelection(bond);
            model->Redraw(true, false, false);
        }
        if (t == 10) return;
    }
    // Reached by tools outside 1 to 4 over an atom, a bond or empty space, except tool 11 on an
    // atom and tool 10 on an atom or bond, which have returned by now.
    ShowTextBoxAt(x, y);
}
