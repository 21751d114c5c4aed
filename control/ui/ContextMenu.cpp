/*
 * Builds and runs the popup that edits the display properties of the selected objects. Show
 * collects the selection with Begin, sums it up, lets Build make the items and note which are
 * checked, and then runs the popup. While it is open, OnUpdateCommand reports item states and
 * OnCommand turns a chosen id into a setter call. Most setters go through Change, which records
 * undo for the records it edits and redraws the view. The object list and the id sets are shared
 * by all these steps and hold only until End, which OnCommand calls after a finished command and
 * Show calls once the popup has closed.
 */
#include "control/ui/ContextMenu.h"

#include <cmath>

#include "compat/ui/Toolkit.h"
#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"
#include "model/containers/ModelView.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/ModelSelectionState.h"
#include "model/undo/UndoModifyObject.h"

using namespace contextcmd;
using compat::ui::MenuItem;
using compat::ui::MenuKind;

namespace {

bool IsBond(const ModelObject* object) {
    return dynamic_cast<const Bond*>(object) != nullptr;
}

std::u16string U(const std::string& text) {
    return std::u16string(text.begin(), text.end()); // the captions are ASCII
}

// The item carries no check mark itself; OnUpdateCommand supplies that from checkedIds_ when the
// popup asks.
MenuItem Item(std::uint32_t id, const std::string& text, bool checkable = true) {
    MenuItem item;
    item.kind = checkable ? MenuKind::Check : MenuKind::Normal;
    item.id = static_cast<int>(id);
    item.text = U(text);
    return item;
}

// A submenu gets no id of its own, and CollectMenuIds looks through it to its items.
MenuItem Submenu(const std::string& text, std::vector<MenuItem> items) {
    MenuItem item;
    item.kind = MenuKind::Popup;
    item.text = U(text);
    item.items = std::move(items);
    return item;
}

MenuItem Separator() {
    MenuItem item;
    item.kind = MenuKind::Separator;
    return item;
}

// The undo step's name, shared by Change and ResetChildrenToDefault.
const char* const kChangeName = "Change Object Display Properties";

} // namespace

// --- the summary ---------------------------------------------------------------------------------------

void SelectionSummary::Analyze(PartModel*, const std::vector<ModelObject*>& objects, std::string& kindWord) {
    *this = SelectionSummary{};
    objectCount = static_cast<std::int32_t>(objects.size());
    for (ModelObject* object : objects) {
        // An object counts for the first kind that matches, so the order of these tests decides.
        if (AsAtom(object))
            hasAtoms = true;
        else if (IsBond(object))
            hasBonds = true;
        else if (AsFragment(object))
            hasFragments = true;
        else if (AsGroup(object))
            hasGroups = true;
        // One changed object is enough for the menu to offer "Reset to Default".
        if (!object->GetDisplayPropertiesConst().IsDefault()) hasNonDefaultDisplay = true;
    }
    hasAtomsOrBonds = hasAtoms || hasBonds;
    hasGroupsOrFragments = hasGroups || hasFragments;
    // A single group already counts as plural, because its labels can cover many objects.
    plural = hasGroups || objectCount > 1;
    // Adds the flags as 0 or 1: two atoms give 1 and the word "Atom", an atom and a bond give 2
    // and "Object". A selection of none of the four kinds gives 0 and also "Object".
    const int kinds = hasAtoms + hasBonds + hasFragments + hasGroups;
    if (kinds != 1)
        kindWord = "Object";
    else if (hasAtoms)
        kindWord = "Atom";
    else if (hasBonds)
        kindWord = "Bond";
    else if (hasFragments)
        kindWord = "Fragment";
    else
        kindWord = "Group";
}

// --- the context ---------------------------------------------------------------------------------------

bool ContextMenuImpl::Begin(compat::ui::WindowHandle owner, PartModel* model) {
    owner_ = owner;
    model_ = model;
    // Emptied before the test, so a failed Begin leaves no objects of an earlier menu behind.
    objects_.clear();
    if (owner == compat::ui::kNoWindow || !model) return false;
    model->GetSelectionState().CollectSelected(objects_, nullptr, false);
    return !objects_.empty();
}

// Harmless to repeat: after a chosen command it runs once from OnCommand and again from Show.
// Clearing menuIds_ makes later command ids of this menu unknown.
void ContextMenuImpl::End() {
    owner_ = compat::ui::kNoWindow;
    model_ = nullptr;
    objects_.clear();
    menuIds_.clear();
    checkedIds_.clear();
    grayedIds_.clear();
}

// Decides the check marks: an item is checked only when every selected object agrees, so a mixed
// selection leaves its whole submenu unchecked. An empty list would pass every test.
bool ContextMenuImpl::AllHold(const std::function<bool(const ModelDisplayProperties&)>& test) const {
    for (ModelObject* object : objects_)
        if (!test(object->GetDisplayPropertiesConst())) return false;
    return true;
}

void ContextMenuImpl::Build(const SelectionSummary& s) {
    using R = const ModelDisplayProperties&;
    const std::string& kind = kindWord_;
    // Goes by the number of objects, unlike the plural flag: one selected group reads "Show Group"
    // here but "Group Labels" below.
    const std::string kindShown = kind + (s.objectCount > 1 ? "s" : "");
    const std::string plural = s.plural ? "s" : "";
    // Makes an item and notes its id in checkedIds_ when its test holds, so the sets must be
    // cleared before Build and not after it.
    auto state = [this](std::uint32_t id, const std::string& text, bool checked) {
        MenuItem item = Item(id, text);
        if (checked) checkedIds_.insert(id);
        return item;
    };
    menu_ = MenuItem{};
    menu_.kind = MenuKind::Popup;
    std::vector<MenuItem>& items = menu_.items;

    // The codes compared here, 2 inherit, 1 show and 0 hide, are the ones OnCommand passes to the
    // setters; both places must change together.
    items.push_back(Submenu(
        "Visibility",
        {state(kInheritVisibility, "Inherit Settings", AllHold([](R r) { return r.visibility == 2; })),
         state(kShow, "Show " + kindShown, AllHold([](R r) { return r.visibility == 1; })),
         state(kHide, "Hide " + kindShown, AllHold([](R r) { return r.visibility == 0; }))}));

    // The colour and whether it is applied are separate fields, so these two items switch a stored
    // colour off and on without choosing it again.
    const std::string applyColor = "Apply " + kind + " Color";
    items.push_back(Submenu(
        "Color", {Item(kSelectColor, "Select Color...", false),
                  Submenu(applyColor,
                          {state(kInheritColor, "Inherit " + kind + " Color",
                                 AllHold([](R r) { return !r.colorApplied; })),
                           state(kApplyColor, applyColor, AllHold([](R r) { return r.colorApplied; }))})}));

    struct Mode {
        std::uint32_t id;
        const char* text;
        int code;
    };
    // The order is the menu's; the codes are what OnCommand hands to SetDisplayMode, and -2 stands
    // for taking the mode from above.
    std::vector<Mode> modes = {{kInheritMode, "Inherit Display Mode", -2},
                               {kWireFrame, "Wire Frame", 0},
                               {kSticks, "Sticks", 4},
                               {kBallAndStick, "Ball & Stick", 1},
                               {kCylindrical, "Cylindrical Bonds", 2},
                               {kSpaceFilling, "Space Filling", 3}};
    // Ribbons and cartoons are offered only when no atom or bond is selected and the model is not
    // a small molecule.
    if (!s.hasAtomsOrBonds && !model_->IsSmallMolecule()) {
        modes.push_back({kRibbons, "Ribbons", 5});
        modes.push_back({kCartoons, "Cartoons", 6});
    }
    std::vector<MenuItem> modeItems;
    for (const Mode& m : modes)
        modeItems.push_back(
            state(m.id, m.text, AllHold([code = m.code](R r) { return r.displayMode == code; })));
    items.push_back(Submenu("Display Mode", std::move(modeItems)));
    items.push_back(Separator());

    // Tells whether anything followed the separator just added, so the reset items get a second
    // separator only when there is something to divide.
    bool sized = false;
    // The captions are members and would otherwise keep the text of the previous menu.
    atomSliderCaption_.clear();
    bondSliderCaption_.clear();
    if (s.hasAtoms || s.hasGroupsOrFragments) {
        if (s.hasAtoms) {
            // One submenu for any three-way field; the member pointer selects which field of the
            // record the three tests read.
            auto tri = [&](const char* caption, const std::string& what, std::uint32_t inherit,
                           std::uint32_t show, std::uint32_t hide,
                           std::uint8_t ModelDisplayProperties::*field, const std::string& suffix) {
                return Submenu(
                    caption + suffix,
                    {state(inherit, "Inherit Settings", AllHold([field](R r) { return r.*field == 2; })),
                     state(show, "Show " + what + suffix, AllHold([field](R r) { return r.*field == 1; })),
                     state(hide, "Hide " + what + suffix, AllHold([field](R r) { return r.*field == 0; }))});
            };
            items.push_back(tri("Atom Serial Number", "Atom Serial Number", kInheritSerial, kShowSerial,
                                kHideSerial, &ModelDisplayProperties::serialLabel, plural));
            items.push_back(tri("Atom Symbol", "Atom Symbol", kInheritSymbol, kShowSymbol, kHideSymbol,
                                &ModelDisplayProperties::symbolLabel, plural));
            items.push_back(tri("Atom Dots", "Atom Dots", kInheritDots, kShowDots, kHideDots,
                                &ModelDisplayProperties::atomDots, ""));
        }
        // Avoids doubling the word: atoms alone give "Select Atom Size", groups give "Select Group
        // Atom Size".
        const std::string of = kind == "Atom" ? "" : kind + " ";
        const std::string caption = "Select " + of + "Atom Size";
        atomSliderCaption_ = U(caption);
        items.push_back(Item(kAtomSizeSlider, caption, false));
        const std::string apply = "Apply " + of + "Atom Size";
        items.push_back(
            Submenu(apply, {state(kInheritAtomSize, "Inherit " + of + "Atom Size",
                                  AllHold([](R r) { return !r.atomSizeApplied; })),
                            state(kApplyAtomSize, apply, AllHold([](R r) { return r.atomSizeApplied; }))}));
        sized = true;
    }
    // Not an alternative to the block above: groups, fragments, or atoms together with bonds get
    // both size sliders.
    if (s.hasGroupsOrFragments || s.hasBonds) {
        const std::string of = kind == "Bond" ? "" : kind + " ";
        const std::string caption = "Select " + of + "Bond Size";
        bondSliderCaption_ = U(caption);
        items.push_back(Item(kBondSizeSlider, caption, false));
        const std::string apply = "Apply " + of + "Bond Size";
        items.push_back(
            Submenu(apply, {state(kInheritBondSize, "Inherit " + of + "Bond Size",
                                  AllHold([](R r) { return !r.bondSizeApplied; })),
                            state(kApplyBondSize, apply, AllHold([](R r) { return r.bondSizeApplied; }))}));
        sized = true;
    }
    // A single selected atom or bond removes the group label submenu, even when groups are
    // selected with it.
    if (!s.hasAtomsOrBonds) {
        items.push_back(Submenu(
            "Group Label" + plural,
            {state(kInheritGroupLabels, "Inherit Settings", AllHold([](R r) { return r.groupLabels == 2; })),
             state(kShowGroupLabels, "Show Group Labels for This Group and Its Sub-groups",
                   AllHold([](R r) { return r.groupLabels == 1; })),
             state(kShowGroupLabelOnly, "Show Group Labels for This Group Only",
                   AllHold([](R r) { return r.groupLabels == 3; })),
             state(kHideGroupLabels, "Hide Group Labels for This Group and Its Sub-groups",
                   AllHold([](R r) { return r.groupLabels == 0; }))}));
        sized = true;
    }
    const bool resetChildren = childrenResetSwitch != 0 && s.hasGroupsOrFragments;
    // The reset for children does not depend on the selected objects' own state, since only their
    // children may differ from the default.
    if (s.hasNonDefaultDisplay || resetChildren) {
        if (sized) items.push_back(Separator());
        if (s.hasNonDefaultDisplay) items.push_back(Item(kResetToDefault, "Reset to Default", false));
        if (resetChildren) items.push_back(Item(kResetChildrenToDefault, "Reset Children to Default", false));
    }
}

// Gathers the ids of the leaves at every depth. OnUpdateCommand and OnCommand refuse ids outside
// this set, and separators, with id 0, stay out of it.
void ContextMenuImpl::CollectMenuIds(const MenuItem& menu) {
    for (const MenuItem& item : menu.items) {
        if (item.kind == MenuKind::Popup) {
            CollectMenuIds(item);
            continue;
        }
        if (item.id != 0) menuIds_.insert(static_cast<std::uint32_t>(item.id));
    }
}

void ContextMenuImpl::Show(compat::ui::WindowHandle owner, PartModel* model, compat::ui::Point screen,
                           const CommandRoute& route) {
    if (!Begin(owner, model)) {
        End();
        return;
    }
    SelectionSummary summary;
    summary.Analyze(model, objects_, kindWord_);
    // These sets must be empty before Build adds the checked ids, and CollectMenuIds needs the
    // finished menu.
    menuIds_.clear();
    checkedIds_.clear();
    grayedIds_.clear();
    Build(summary);
    CollectMenuIds(menu_);
    // The two size items are slider buttons: choosing one drops its slider down, and letting go of the
    // thumb runs the item's command with the value.
    ContextPopupSliders sliders;
    // A slider is set up only when Build made its item, with the caption the item shows.
    if (menuIds_.count(kAtomSizeSlider))
        sliders.firstId = kAtomSizeSlider, sliders.firstCaption = atomSliderCaption_;
    if (menuIds_.count(kBondSizeSlider))
        sliders.secondId = kBondSizeSlider, sliders.secondCaption = bondSliderCaption_;
    // A given route receives the chosen id in place of a direct OnCommand call. The last callback
    // passes the slider button along, so that OnUpdateCommand can set it to the current size.
    ShowPopupWithControls(
        menu_, screen, [this](int id) { return OnUpdateCommand(static_cast<std::uint32_t>(id)); },
        [&](std::uint32_t id) { return route ? route(id) : OnCommand(id, model_); }, sliders,
        [this](CguiSliderButton& slider) { OnUpdateCommand(slider.GetCommandId(), &slider); });
    // The popup has closed: whatever was or was not chosen, the context ends with it.
    End();
}

std::optional<compat::ui::CommandState> ContextMenuImpl::OnUpdateCommand(std::uint32_t id,
                                                                         CguiSliderButton* slider) {
    // No state for an id this menu does not contain, which lets the caller tell "not mine" from
    // "unchecked".
    if (!IsActive() || !menuIds_.count(id)) return std::nullopt;
    compat::ui::CommandState state;
    state.enabled = !grayedIds_.count(id);
    state.checked = checkedIds_.count(id) != 0;
    // Starts the slider at the size in effect now, the same value the slider setters later compare
    // with to detect a change.
    if (state.enabled && slider && (id == kAtomSizeSlider || id == kBondSizeSlider))
        SetSliderButtonState(slider, id == kAtomSizeSlider ? GetCurrentAtomSize() : GetCurrentBondSize(), 1,
                             0, -1);
    return state;
}

bool ContextMenuImpl::OnCommand(std::uint32_t id, PartModel*) {
    // False means the id was not handled, so another handler may take it.
    if (!IsActive() || !menuIds_.count(id)) return false;
    switch (id) {
    case kInheritVisibility:
        SetVisibility(2);
        break;
    case kShow:
        SetVisibility(1);
        break;
    case kHide:
        SetVisibility(0);
        break;
    case kSelectColor:
        // Cancelling the colour dialog still ends the context, unlike a slider that changes
        // nothing.
        ChooseColor();
        break;
    case kInheritColor:
        InheritColor();
        break;
    case kApplyColor:
        ApplyColor();
        break;
    case kAtomSizeSlider:
        // False comes back when there is no slider value or the size is unchanged; the return
        // skips End and so keeps the objects and ids.
        if (!SetAtomSizeFromSlider()) return true; // the popup stays usable
        break;
    case kInheritAtomSize:
        InheritAtomSize();
        break;
    case kApplyAtomSize:
        ApplyAtomSize();
        break;
    case kBondSizeSlider:
        if (!SetBondSizeFromSlider()) return true;
        break;
    case kInheritBondSize:
        InheritBondSize();
        break;
    case kApplyBondSize:
        ApplyBondSize();
        break;
    case kInheritSerial:
        SetSerialNumberMode(2);
        break;
    case kShowSerial:
        SetSerialNumberMode(1);
        break;
    case kHideSerial:
        SetSerialNumberMode(0);
        break;
    case kInheritSymbol:
        SetSymbolMode(2);
        break;
    case kShowSymbol:
        SetSymbolMode(1);
        break;
    case kHideSymbol:
        SetSymbolMode(0);
        break;
    case kInheritDots:
        SetAtomDotsMode(2);
        break;
    case kShowDots:
        SetAtomDotsMode(1);
        break;
    case kHideDots:
        SetAtomDotsMode(0);
        break;
    case kInheritGroupLabels:
        SetGroupLabelMode(2);
        break;
    case kShowGroupLabels:
        SetGroupLabelMode(1);
        break;
    case kShowGroupLabelOnly:
        SetGroupLabelMode(3);
        break;
    case kHideGroupLabels:
        SetGroupLabelMode(0);
        break;
    case kInheritMode:
        // The display mode codes follow the record's field, not the order of the menu.
        SetDisplayMode(-2);
        break;
    case kWireFrame:
        SetDisplayMode(0);
        break;
    case kBallAndStick:
        SetDisplayMode(1);
        break;
    case kCylindrical:
        SetDisplayMode(2);
        break;
    case kSpaceFilling:
        SetDisplayMode(3);
        break;
    case kSticks:
        SetDisplayMode(4);
        break;
    case kRibbons:
        SetDisplayMode(5);
        break;
    case kCartoons:
        SetDisplayMode(6);
        break;
    case kResetToDefault:
        ResetToDefault();
        break;
    case kResetChildrenToDefault:
        ResetChildrenToDefault();
        break;
    default:
        return false;
    }
    // The setter has finished with objects_ by now, so the list can be dropped.
    End();
    return true;
}

void ContextMenuImpl::Refresh(bool render) {
    if (!model_) return;
    model_->InvalidateDynViews();
    // A model without a view still takes the change; there is just nothing to redraw.
    if (ModelView* view = model_->GetAttachedView()) {
        view->pendingRedraw = true;
        if (render) view->RenderFrame();
    }
}

// --- the display-property commands ---------------------------------------------------------------------

void ContextMenuImpl::Change(Accepts accepts, bool clearSelection,
                             const std::function<void(ModelDisplayProperties&)>& edit) {
    if (!model_) return;
    UndoRedoSys3D& undo = model_->GetUndoSystem();
    // Everything up to EndCommand forms one undo step, however many objects are edited.
    undo.BeginCommand(kChangeName);
    // Clearing the selection does not shorten the loop, which walks the list that Begin collected.
    if (clearSelection) model_->ClearSelection();
    for (ModelObject* object : objects_) {
        const bool group = AsGroup(object) != nullptr;
        // Groups pass both size filters, since a group carries atom and bond sizes for what it
        // contains. Other kinds are skipped without an undo record.
        if (accepts == Accepts::GroupsAndAtoms && !group && !AsAtom(object)) continue;
        if (accepts == Accepts::GroupsAndBonds && !group && !IsBond(object)) continue;
        ModelDisplayProperties& record = object->GetDisplayProperties();
        if (accepts == Accepts::NotDefault && record.IsDefault()) continue;
        // Recorded before the edit, while the record still holds its old values; the other way
        // round, undo would have nothing to return to.
        model_->RecordUndo(std::make_unique<UndoModifyDisplayProperties>(model_, &record));
        edit(record);
        record.NotifyOwner();
    }
    undo.EndCommand(false);
    Refresh(true);
}

// Visibility, colour and size changes clear the selection; the label, dots, display mode and reset
// commands leave it in place.
void ContextMenuImpl::SetVisibility(std::uint8_t code) {
    Change(Accepts::All, true, [code](ModelDisplayProperties& r) { r.visibility = code; });
}
void ContextMenuImpl::SetSerialNumberMode(std::uint8_t code) {
    Change(Accepts::All, false, [code](ModelDisplayProperties& r) { r.serialLabel = code; });
}
void ContextMenuImpl::SetSymbolMode(std::uint8_t code) {
    Change(Accepts::All, false, [code](ModelDisplayProperties& r) { r.symbolLabel = code; });
}
void ContextMenuImpl::SetAtomDotsMode(std::uint8_t code) {
    Change(Accepts::All, false, [code](ModelDisplayProperties& r) { r.atomDots = code; });
}
void ContextMenuImpl::SetGroupLabelMode(std::uint8_t code) {
    Change(Accepts::All, false, [code](ModelDisplayProperties& r) { r.groupLabels = code; });
}
// The code is signed because inheriting is -2.
void ContextMenuImpl::SetDisplayMode(std::int8_t code) {
    Change(Accepts::All, false, [code](ModelDisplayProperties& r) { r.displayMode = code; });
}

void ContextMenuImpl::ChooseColor() {
    if (objects_.empty()) return;
    // The first object's stored colour opens the dialog, whether or not it is applied.
    const RGBBytes first = objects_.front()->GetDisplayPropertiesConst().color;
    std::uint32_t colour = MakeColorRef(first.red, first.green, first.blue);
    if (!compat::ui::Tk().ChooseColour(nullptr, colour)) return;
    // Red sits in the lowest byte: 0x0080FF gives red 255, green 128 and blue 0.
    const RGBBytes chosen{static_cast<std::uint8_t>(colour & 0xFF),
                          static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                          static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
    // Picking the colour the dialog opened with makes no undo step and leaves the other objects as
    // they are.
    if (chosen == first) return;
    Change(Accepts::All, true, [chosen](ModelDisplayProperties& r) {
        r.color = chosen;
        r.colorApplied = true;
    });
}
void ContextMenuImpl::InheritColor() {
    // Only the switch is cleared; the colour stays in the record, so ApplyColor can bring it back.
    Change(Accepts::All, true, [](ModelDisplayProperties& r) { r.colorApplied = false; });
}
void ContextMenuImpl::ApplyColor() {
    Change(Accepts::All, true, [](ModelDisplayProperties& r) { r.colorApplied = true; });
}

bool ContextMenuImpl::SetAtomSizeFromSlider() {
    const std::int32_t current = GetCurrentAtomSize();
    double value = 0;
    if (!TakeSliderValue(kAtomSizeSlider, value)) return false;
    // The fraction is cut off, so 37.9 becomes 37; if 37 is already the current size, nothing
    // changes and the popup stays open.
    const auto size = static_cast<std::int32_t>(std::trunc(value));
    if (size == current) return false;
    Change(Accepts::GroupsAndAtoms, true, [size](ModelDisplayProperties& r) {
        r.atomSize = size;
        r.atomSizeApplied = true;
    });
    return true;
}
void ContextMenuImpl::InheritAtomSize() {
    // atomSize keeps its value, ready for ApplyAtomSize to switch on again.
    Change(Accepts::GroupsAndAtoms, true, [](ModelDisplayProperties& r) { r.atomSizeApplied = false; });
}
void ContextMenuImpl::ApplyAtomSize() {
    Change(Accepts::GroupsAndAtoms, true, [](ModelDisplayProperties& r) { r.atomSizeApplied = true; });
}

bool ContextMenuImpl::SetBondSizeFromSlider() {
    const std::int32_t current = GetCurrentBondSize();
    double value = 0;
    if (!TakeSliderValue(kBondSizeSlider, value)) return false;
    const auto size = static_cast<std::int32_t>(std::trunc(value));
    if (size == current) return false;
    // Sets the size and its switch together, because a stored size counts only once it is applied.
    Change(Accepts::GroupsAndBonds, true, [size](ModelDisplayProperties& r) {
        r.bondSize = size;
        r.bondSizeApplied = true;
    });
    return true;
}
void ContextMenuImpl::InheritBondSize() {
    Change(Accepts::GroupsAndBonds, true, [](ModelDisplayProperties& r) { r.bondSizeApplied = false; });
}
void ContextMenuImpl::ApplyBondSize() {
    Change(Accepts::GroupsAndBonds, true, [](ModelDisplayProperties& r) { r.bondSizeApplied = true; });
}

void ContextMenuImpl::ResetToDefault() {
    // Touches the selected objects alone and passes over those already at their defaults, so they
    // add no undo records.
    Change(Accepts::NotDefault, false, [](ModelDisplayProperties& r) { r.SetDefaults(false); });
}

// Opens its own undo step instead of using Change, which does not go down into children. The
// selected objects are reset along with everything below them.
void ContextMenuImpl::ResetChildrenToDefault() {
    if (!model_) return;
    UndoRedoSys3D& undo = model_->GetUndoSystem();
    undo.BeginCommand(kChangeName);
    for (ModelObject* object : objects_)
        ResetTreeToDefault(object);
    undo.EndCommand(false);
    Refresh(true);
}

void ContextMenuImpl::ResetTreeToDefault(ModelObject* object) {
    if (!object || !model_) return;
    ModelDisplayProperties& record = object->GetDisplayProperties();
    // Only the record is skipped when it is already at its defaults; the children below are still
    // visited.
    if (!record.IsDefault()) {
        model_->RecordUndo(std::make_unique<UndoModifyDisplayProperties>(model_, &record));
        record.Reset();
    }
    if (ModelGroup* group = AsGroup(object)) {
        // Works from a local list of the children while the recursion changes their records.
        const ModelGroup::ChildList children = group->GetChildren();
        for (ModelObject* child : children)
            ResetTreeToDefault(child);
    }
}

// Looks in three places: the first selected group or atom with an applied size, then the parents
// of the first object from the nearest up, then the model's setting. An atom without a size next
// to one applied at 40 gives 40.
std::int32_t ContextMenuImpl::GetCurrentAtomSize() const {
    for (ModelObject* object : objects_)
        if ((AsGroup(object) || AsAtom(object)) && object->GetDisplayPropertiesConst().atomSizeApplied)
            return object->GetDisplayPropertiesConst().atomSize;
    // Only the first object's parents are searched, so with objects from several groups the first
    // one decides.
    if (!objects_.empty())
        for (ModelGroup* g = objects_.front()->GetParent(); g; g = g->GetParent())
            if (g->GetDisplayPropertiesConst().atomSizeApplied)
                return g->GetDisplayPropertiesConst().atomSize;
    // Reached when nothing on the way applies a size; without a model the answer is 0.
    return model_ ? model_->GetDisplaySettings().atomScale : 0;
}

// The same search for bonds: atoms are passed over even if they carry an applied bond size, and
// the last resort is the model's widthMultiple.
std::int32_t ContextMenuImpl::GetCurrentBondSize() const {
    for (ModelObject* object : objects_)
        if ((AsGroup(object) || IsBond(object)) && object->GetDisplayPropertiesConst().bondSizeApplied)
            return object->GetDisplayPropertiesConst().bondSize;
    if (!objects_.empty())
        for (ModelGroup* g = objects_.front()->GetParent(); g; g = g->GetParent())
            if (g->GetDisplayPropertiesConst().bondSizeApplied)
                return g->GetDisplayPropertiesConst().bondSize;
    return model_ ? model_->GetDisplaySettings().widthMultiple : 0;
}
