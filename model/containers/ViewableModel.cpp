/*
 * Adds selection, visibility, undo recording and display upkeep to the molecular model of
 * SimpleModel, and hands drawing work to a view when one is attached. Edits pass through overrides
 * that drop or mark stale what the change outdates, record an undo action while a command is being
 * recorded, and call the base class. The selection is a set of objects with separate atom and bond
 * counts and a short list of picked atoms, and these have to be kept in step. Colour and surface
 * work is often only flagged during an edit; RefreshAfterChange and Redraw carry it out later.
 * Groups belong to the hierarchy, whose root also holds the model's own display record.
 */
#include "model/containers/ViewableModel.h"

#include <algorithm>
#include <functional>
#include <string>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "model/containers/ModelView.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/VrtPort.h"
#include "model/geometry/HBondManager.h"
#include "model/groups/BuildParentHelper.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/undo/UndoAddRemoveObject.h"
#include "model/undo/UndoChangeAtomPos.h"
#include "model/undo/UndoModifyObject.h"
#include "platform/Alerts.h"
#include "platform/ErrorCodes.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/PreferenceSettings.h"

namespace {

constexpr int kCommandMessageList = 514;
constexpr std::uint16_t kModelNameString = 7455;
constexpr int kBondTypeMismatchWarning = 7500;
constexpr int kTooManyBondsWarning = 7507;

// Text of an indexed string, or the built-in text when the resources lack it.
std::u16string ListTextOr(int listId, int item, std::u16string_view fallback) {
    std::u16string text;
    // An entry that loads without error but is blank also gives the fallback, so a message built
    // from it still has text.
    if (TryLoadIndexedString(text, listId, item) == 0 && !text.empty()) return text;
    return std::u16string(fallback);
}

ErrCode CommandError(ErrCode code, int item, std::u16string_view fallback) {
    return SetErrorTextW(code, ListTextOr(kCommandMessageList, item, fallback));
}

void ShowWarning(std::u16string_view text) {
    ShowMessageBox(compat::ui::kNoWindow, text, u"%APP% Warning",
                   compat::ui::MB_OK | compat::ui::MB_ICONEXCLAMATION, 0);
}

bool IsGroup(const ModelObject* object) {
    return dynamic_cast<const ModelGroup*>(object) != nullptr;
}

// The list is the group's own, handed out by reference. The selection walks below copy it before
// they act on the members, so their loops do not depend on the group's list staying unchanged.
const ModelGroup::ChildList& MembersOf(ModelGroup* group) {
    return group->GetChildren();
}

// Where CheckConsistancy reports.
std::function<void(std::string_view)>& DebugSink() {
    // One sink is shared by all models and is created on first use. It starts out empty, and
    // CheckConsistancy tests for that before it writes.
    static std::function<void(std::string_view)> sink;
    return sink;
}

} // namespace

// Passing an empty function turns the reports off again.
void SetModelDebugOutput(std::function<void(std::string_view)> sink) {
    DebugSink() = std::move(sink);
}

// --- construction ---

ViewableModel::ViewableModel() : m_surfaces(MakeModelSurfaceSet(*this)) {
    m_calcResults.SetModel(this);
    const PreferenceSettings* prefs = GetPreferenceSettings();
    m_labelFont[0] = IsFontAvailable(prefs->popupFontName);
    m_labelFont[1] = static_cast<std::int16_t>(prefs->popupFontSize);
    ClearSelectionOrder();
    m_undo.SetLimit(kUndoLimit);
    m_undo.SetModel(this);
    m_hierarchy = std::make_unique<ModelGroupHierarchy>(this);
    // The pointer is already stored when Initialize runs, so a call back into this model from
    // there finds m_hierarchy set.
    m_hierarchy->Initialize();
    // This has to follow the hierarchy's set-up: the record is reached through the root group, and
    // without a root the call does nothing.
    InitRootDisplayProperties();
    m_hbonds = std::make_unique<HBondManager>(this);
}

// The order of the steps matters here, as several parts hold plain pointers into others. Once this
// body is done the base destructors run, and virtual calls made from them no longer reach the
// overrides of this class.
ViewableModel::~ViewableModel() {
    // The base clears the calculation results once this part is gone: the list must not record undo
    // actions through it.
    m_calcResults.SetModel(nullptr);
    // Stored undo actions point into the groups and own removed atoms and bonds: they go before the
    // hierarchy they refer to.
    m_undo.DiscardHistory();
    m_undo.Clear();
    // The selection holds plain pointers to groups as well as to atoms and bonds, so it is emptied
    // while the hierarchy still exists.
    m_selection = ModelSelectionState();
    m_hierarchy.reset();
    ClearAtomOrder();
    m_viewData.reset();
    m_auxiliary.reset();
    m_atomProperties.Clear();
    m_observers.clear();
    m_attachment.reset();
    m_hbonds.reset();
}

// --- selection ---

void ViewableModel::SelectAtom(Atom* atom, bool on) {
    // Asking for the state the atom already has ends here, which keeps the count equal to the
    // number of atoms in the set. The picking order is not touched by this method: callers that
    // rely on it follow up with UpdateSelectionOrder or RemoveFromSelectionOrder.
    if (!atom || m_selection.Contains(atom) == on) return;
    if (on) {
        m_selection.objects.insert(atom);
        ++m_selection.atomsSelected;
    } else {
        m_selection.objects.erase(atom);
        --m_selection.atomsSelected;
    }
    OnSelectionChanged(atom, on);
}

// The two modes answer different questions. The kept count covers atoms that are in the set
// themselves, while a recount also takes atoms selected through a group. With one group of five
// atoms selected and nothing else, the kept count is 0 and the recount is 5.
std::int32_t ViewableModel::GetNumAtomsSelected(bool recount) const {
    if (!recount) return m_selection.atomsSelected;
    std::int32_t n = 0;
    for (const Atom* atom : m_atoms)
        if (IsAtomSelected(atom, true)) ++n;
    return n;
}

void ViewableModel::SelectBond(Bond* bond, bool on) {
    if (!bond || m_selection.Contains(bond) == on) return;
    if (on) {
        m_selection.objects.insert(bond);
        ++m_selection.bondsSelected;
    } else {
        m_selection.objects.erase(bond);
        --m_selection.bondsSelected;
    }
    OnSelectionChanged(bond, on);
}

// As for atoms, but a recount also takes a bond whose two ends are both selected. Two bonded atoms
// in the set without their bond give a kept count of 0 and a recount of 1.
std::int32_t ViewableModel::GetNumBondsSelected(bool recount) const {
    if (!recount) return m_selection.bondsSelected;
    std::int32_t n = 0;
    for (const Bond* bond : m_bonds)
        if (IsBondSelected(bond, true)) ++n;
    return n;
}

void ViewableModel::SelectWithMembers(ModelObject* object, bool on,
                                      const FilterTemplate<ModelObject>* predicate) {
    if (!object) return;
    // The predicate decides only whether this object changes state. The walk goes on into the
    // members of a group that fails it, so a filter for atoms still reaches the atoms inside
    // unselected groups.
    if (!predicate || predicate->Test(object)) SelectObject(object, on);
    if (auto* group = dynamic_cast<ModelGroup*>(object)) {
        const ModelGroup::ChildList members = MembersOf(group);
        for (ModelObject* member : members)
            SelectWithMembers(member, on, predicate);
    }
}

// Works from the innermost groups upwards and replaces a fully selected set of members by their
// group. With three atoms that are all in the set, the atoms leave it, the group enters it and the
// atom count falls by three. An empty group keeps its state, and with collapse off only the
// subgroups are normalized.
void ViewableModel::NormalizeGroupSelection(ModelGroup* group, bool collapse) {
    if (!group) return;
    const ModelGroup::ChildList members = MembersOf(group);
    if (members.empty()) return;
    bool all = true;
    for (ModelObject* member : members) {
        // The subgroup is settled before it is tested, because its own entry in the set then
        // stands for all of its members.
        if (auto* sub = dynamic_cast<ModelGroup*>(member)) NormalizeGroupSelection(sub, true);
        // The test ignores parents: a member counts only when it is in the set itself, not when it
        // is covered by a selected group further up.
        if (!IsObjectSelected(member, false)) all = false;
    }
    if (!collapse) return;
    if (all) {
        for (ModelObject* member : members)
            SelectObject(member, false);
        SelectObject(group, true);
    } else {
        SelectObject(group, false);
    }
}

// Inverts the members, subgroups first, and then decides whether the group can stand for them. For
// a group selected as a whole, each atom reads as selected through it, so the atoms stay out of
// the set and the group's own entry is removed at the end. That entry must survive until the loop
// is over, since the deep tests read it.
void ViewableModel::InvertGroupSelection(ModelGroup* group, bool collapse) {
    if (!group) return;
    const ModelGroup::ChildList members = MembersOf(group);
    if (members.empty()) {
        // With no members to derive a state from, the group itself is flipped.
        if (collapse) SelectObject(group, !IsObjectSelected(group, true));
        return;
    }
    bool all = true;
    std::vector<Bond*> bonds;
    for (ModelObject* member : members) {
        if (auto* bond = dynamic_cast<Bond*>(member)) {
            // Bonds wait until the atoms and subgroups have their new state, because a bond's
            // result is derived from its ends and the member list may name the bond first.
            bonds.push_back(bond);
            continue;
        }
        if (auto* sub = dynamic_cast<ModelGroup*>(member))
            InvertGroupSelection(sub, true);
        else
            SelectObject(member, !IsObjectSelected(member, true));
        if (!IsObjectSelected(member, false)) all = false;
    }
    // A bond follows its atoms: selected when something on the way up from each atom (below the group) is.
    auto walkSelected = [&](const ModelObject* start) {
        // An atom whose subgroup was just collapsed is no longer in the set, but the subgroup is,
        // so the walk has to look at the parents too. It stops below the group being inverted,
        // whose entry still shows the old state. A missing atom gives false, which leaves its bond
        // unselected.
        for (const ModelObject* o = start; o && o != group; o = o->GetParent())
            if (IsObjectSelected(o, false)) return true;
        return false;
    };
    for (Bond* bond : bonds) {
        if (walkSelected(bond->GetAtom1()) && walkSelected(bond->GetAtom2())) {
            SelectObject(bond, true);
        } else {
            SelectObject(bond, false);
            // One unselected bond is enough to keep the group from standing for its members.
            all = false;
        }
    }
    if (!collapse) return;
    if (all) {
        for (ModelObject* member : members)
            SelectObject(member, false);
        SelectObject(group, true);
    } else if (IsObjectSelected(group, false)) {
        SelectObject(group, false);
    }
}

// Atoms and bonds are sent to their own methods because those keep the counts. Other objects, such
// as groups, have no count and change only the set.
void ViewableModel::SelectObject(ModelObject* object, bool on) {
    if (!object) return;
    if (auto* atom = dynamic_cast<Atom*>(object)) return SelectAtom(atom, on);
    if (auto* bond = dynamic_cast<Bond*>(object)) return SelectBond(bond, on);
    if (m_selection.Contains(object) == on) return;
    if (on)
        m_selection.objects.insert(object);
    else
        m_selection.objects.erase(object);
    OnSelectionChanged(object, on);
}

bool ViewableModel::IsAtomSelected(const Atom* atom, bool deep) const {
    return IsObjectSelected(atom, deep);
}

bool ViewableModel::IsBondSelected(const Bond* bond, bool deep) const {
    return IsObjectSelected(bond, deep);
}

// Without deep, only the object's own entry in the set matters. With deep, a selected parent at
// any level is enough, and a bond is also selected when both of its ends are. For example, a bond
// outside the set between an atom in the set and one in a selected group reads as selected.
bool ViewableModel::IsObjectSelected(const ModelObject* object, bool deep) const {
    if (!object) return false;
    if (!deep) return m_selection.Contains(object);
    for (const ModelObject* o = object; o; o = o->GetParent())
        if (m_selection.Contains(o)) return true;
    if (auto* bond = dynamic_cast<const Bond*>(object))
        return bond->GetAtom1() && bond->GetAtom2() && IsObjectSelected(bond->GetAtom1(), true) &&
               IsObjectSelected(bond->GetAtom2(), true);
    return false;
}

std::int32_t ViewableModel::GetNumObjectsSelected() const {
    return static_cast<std::int32_t>(m_selection.objects.size());
}

void ViewableModel::ClearSelection() {
    if (m_selection.objects.empty()) return;
    const std::set<ModelObject*> was = std::move(m_selection.objects);
    // A moved-from set has no promised contents, so it is cleared explicitly.
    m_selection.objects.clear();
    ClearSelectionOrder();
    m_selection.atomsSelected = 0;
    m_selection.bondsSelected = 0;
    // The hook runs after the set, the order and the counts are all reset, so code called from it
    // sees an empty selection. The loop goes over the moved-out copy for that reason.
    for (ModelObject* object : was)
        OnSelectionChanged(object, false);
}

// Takes out the set entry alone. The counts, the picking order and the hook are left to the
// caller, which matters when the object is an atom or a bond.
void ViewableModel::RemoveFromSelectionSet(ModelObject* object) {
    m_selection.objects.erase(object);
}

// Flips the atom's own state and, with propagate, brings its bonds along: a newly selected atom
// picks up bonds to neighbours in the set, and a deselected one drops its selected bonds. The
// picking order is updated last because UpdateSelectionOrder reads the new state from the set.
void ViewableModel::ToggleAtomSelection(Atom* atom, bool propagate) {
    if (!atom) return;
    const bool now = !IsAtomSelected(atom, false);
    SelectAtom(atom, now);
    if (propagate) {
        const std::vector<Bond*> bonds(atom->GetBondList().begin(), atom->GetBondList().end());
        for (Bond* bond : bonds) {
            if (!bond) continue;
            Atom* other = bond->GetOtherAtom(atom);
            if (now) {
                // Both ends are selected at this point, so ToggleBondSelection adds just the bond
                // and does not toggle either atom back.
                if (!IsBondSelected(bond, false) && IsAtomSelected(other, false)) ToggleBondSelection(bond);
            } else if (IsBondSelected(bond, false)) {
                // The atom's rectification atoms and lone pairs leave the selection with it.
                SelectBond(bond, false);
                if (m_buildingOptions.autoRectify && other->IsRectifierOrLonePair() &&
                    IsAtomSelected(other, false))
                    ToggleAtomSelection(other, true);
            }
        }
    }
    UpdateSelectionOrder(atom);
}

// Flips the bond and adjusts its ends to suit. Atoms are toggled without propagation, which keeps
// this method and ToggleAtomSelection from calling each other without end.
void ViewableModel::ToggleBondSelection(Bond* bond) {
    if (!bond) return;
    const bool now = !IsBondSelected(bond, false);
    SelectBond(bond, now);
    Atom* ends[2] = {bond->GetAtom1(), bond->GetAtom2()};
    // The end that comes first in the output order is handled first, so when both ends are newly
    // selected they enter the picking order in that sequence.
    if (CompareAtomsForOutput(ends[1], ends[0]) < 0) std::swap(ends[0], ends[1]);
    for (Atom* atom : ends) {
        const bool selected = IsAtomSelected(atom, false);
        if (selected == now) continue;
        bool anySelectedBond = false;
        for (const Bond* other : atom->GetBondList())
            anySelectedBond = anySelectedBond || IsBondSelected(other, false);
        // When selecting, an unselected end is always added. When deselecting, an end stays while
        // another of its bonds is selected: in a chain A-B-C with both bonds selected, switching
        // off A-B removes A but keeps B, which still has B-C.
        if (!selected || !anySelectedBond) ToggleAtomSelection(atom, false);
    }
}

void ViewableModel::MarkSelectedAtoms() {
    if (m_selection.atomsSelected < 1) return;
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it)
        (*it)->workMark = IsAtomSelected(*it, false) ? 1 : 0;
    ApplySelectionMarks();
    Redraw(false, false, false);
}

// An attached view takes over the whole operation and supplies the result; otherwise the marks are
// written directly from the set.
std::int32_t ViewableModel::SyncSelectionMarks(bool deep) {
    if (m_view) return m_view->SyncSelectionMarks(*this, deep);
    return WriteSelectionMarks(deep);
}

// Copies the selection into the marks on the atoms and bonds and returns how many were marked.
// With deep on, atoms and bonds selected through a group are marked as well. The marks have to be
// cleared first, since the loops only ever set them.
std::int32_t ViewableModel::WriteSelectionMarks(bool deep) {
    // The object set's mark counters and first marked atoms follow the marks.
    ClearSelectionMarks();
    for (Atom* atom : m_atoms) {
        if (!IsAtomSelected(atom, deep)) continue;
        atom->selectedMark = 1;
        ++m_numAtomsSelected;
    }
    for (Bond* bond : m_bonds) {
        if (!IsBondSelected(bond, deep)) continue;
        bond->selectedMark = 1;
        ++m_numBondsSelected;
    }
    // Slots beyond the end of the order are set to null, so no atom from an earlier selection
    // lingers. With two picked atoms, slots 0 and 1 are filled and the others are emptied.
    for (std::size_t i = 0; i < ModelSelectionState::kMaxOrder; ++i)
        m_firstSelectedAtoms[i] = i < m_selection.order.size() ? m_selection.order[i] : nullptr;
    return m_numAtomsSelected + m_numBondsSelected;
}

// The reverse of WriteSelectionMarks: without a view, the set is rebuilt from the marks on atoms
// and bonds. Groups carry over only as their marked members, so a selected group that was written
// with deep on comes back as single atoms and bonds.
void ViewableModel::ApplySelectionMarks() {
    if (m_view) return m_view->ApplySelectionMarks(*this);
    ClearSelection();
    for (Atom* atom : m_atoms)
        if (atom->selectedMark) SelectAtom(atom, true);
    for (Bond* bond : m_bonds)
        if (bond->selectedMark) SelectBond(bond, true);
    // The rebuilt set has no record of the sequence of picking, so the order is filled afresh from
    // the output order.
    UpdateSelectionOrder(nullptr);
}

std::int32_t ViewableModel::GetSelectionOrderCount() const {
    return static_cast<std::int32_t>(m_selection.order.size());
}

Atom* ViewableModel::GetSelectedAtom(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= m_selection.order.size()) return nullptr;
    return m_selection.order[static_cast<std::size_t>(i)];
}

// Must be called after the set has changed, as it reads the atom's new state. Null rebuilds the
// order from the output order; a selected atom is appended if it is not listed and there is room;
// a deselected one is taken out. The order holds at most kMaxOrder atoms, so it can be shorter
// than the selection.
void ViewableModel::UpdateSelectionOrder(Atom* atom) {
    auto& order = m_selection.order;
    auto inOrder = [&](const Atom* a) { return std::find(order.begin(), order.end(), a) != order.end(); };
    if (!atom) {
        order.clear();
        // The output order can have been cleared by an edit, so it is brought up to date before
        // positions are looked up in it.
        EnsureAtomOrder();
        for (std::int32_t pos = 0; pos < GetNumAtoms() && order.size() < ModelSelectionState::kMaxOrder;
             ++pos) {
            Atom* a = GetAtom(GetOrderedAtomIndex(pos));
            if (IsAtomSelected(a, false)) order.push_back(a);
        }
    } else if (IsAtomSelected(atom, false)) {
        if (order.size() < ModelSelectionState::kMaxOrder && !inOrder(atom)) order.push_back(atom);
    } else {
        auto it = std::find(order.begin(), order.end(), atom);
        if (it != order.end()) {
            order.erase(it);
            // Taking an atom out of a full order frees a place, and a selected atom that did not
            // fit before can move up. If the limit is N and N+1 atoms were selected, N are still
            // selected now but only N-1 are listed, so at least one candidate exists.
            if (m_selection.atomsSelected >= static_cast<std::int32_t>(ModelSelectionState::kMaxOrder)) {
                for (Atom* a : m_atoms) {
                    if (IsAtomSelected(a, false) && !inOrder(a)) {
                        order.push_back(a);
                        break;
                    }
                }
            }
        }
    }
}

// Rearranges the picked atoms along the selected bonds between them; a bond that exists but is not
// in the set does not link two atoms. The sorting is done on a copy, and the write-back never
// changes the length of the order.
void ViewableModel::OrderSelectedAtomsAsChain() {
    std::vector<Atom*> atoms = m_selection.order;
    OrderAtomsAsChain(atoms, [this](Atom* a, Atom* b) {
        const Bond* bond = FindBondBetween(a, b);
        return bond && IsBondSelected(bond, false);
    });
    for (std::size_t i = 0; i < atoms.size() && i < m_selection.order.size(); ++i)
        m_selection.order[i] = atoms[i];
}

void ViewableModel::ClearSelectionOrder() {
    m_selection.order.clear();
}

void ViewableModel::RemoveFromSelectionOrder(Atom* atom) {
    auto& order = m_selection.order;
    auto it = std::find(order.begin(), order.end(), atom);
    if (it == order.end()) return;
    order.erase(it);
}

// This is the live state, not a copy. Code that writes through the reference must keep the counts
// in step with the set itself, because nothing recomputes them.
ModelSelectionState& ViewableModel::GetSelectionState() {
    return m_selection;
}

// Calls the hook only for objects whose state differs, and does so before the new state is stored,
// so during these calls the model still shows the old selection. The counts are copied and not
// recomputed, so they must already match the set that is passed in.
void ViewableModel::SetSelectionState(const ModelSelectionState& state) {
    const ModelSelectionState snapshot = state; // the state may be this model's own
    for (ModelObject* object : snapshot.objects)
        if (!m_selection.Contains(object)) OnSelectionChanged(object, true);
    for (ModelObject* object : m_selection.objects)
        if (!snapshot.Contains(object)) OnSelectionChanged(object, false);
    m_selection.objects = snapshot.objects;
    m_selection.order = snapshot.order;
    m_selection.atomsSelected = snapshot.atomsSelected;
    m_selection.bondsSelected = snapshot.bondsSelected;
}

void ViewableModel::SetReadingFlag(bool reading) {
    m_reading = reading;
}

void ViewableModel::OnSelectionChanged(ModelObject*, bool) {}

void ViewableModel::CheckConsistancy(std::string_view context) {
    // The kept counts cover the atoms and bonds that are themselves in the set.
    std::int32_t atoms = 0, bonds = 0;
    for (const Atom* atom : m_atoms)
        if (IsAtomSelected(atom, false)) ++atoms;
    for (const Bond* bond : m_bonds)
        if (IsBondSelected(bond, false)) ++bonds;
    const std::string prefix = "ViewableModel::CheckConsistancy (" + std::string(context) + ") Error: n=";
    // Without a sink a mismatch is not reported, but the base class check below still runs.
    if (DebugSink()) {
        if (atoms != m_selection.atomsSelected)
            DebugSink()(prefix + std::to_string(atoms) +
                        " != GetNumAtomsSelected()=" + std::to_string(m_selection.atomsSelected) + "\n");
        if (bonds != m_selection.bondsSelected)
            DebugSink()(prefix + std::to_string(bonds) +
                        " != GetNumBondsSelected() =" + std::to_string(m_selection.bondsSelected) + "\n");
    }
    SimpleModel::CheckConsistancy(context);
}

// --- visibility ---

bool ViewableModel::IsObjectVisible(const ModelObject* object) const {
    if (!object) return false;
    // The nearest explicit setting wins, starting with the object itself. An atom set to shown
    // inside a hidden group is therefore visible. The rules further down apply only when the
    // object and all its parents defer upwards.
    for (const ModelObject* o = object; o; o = o->GetParent()) {
        const std::uint8_t code = o->GetDisplayPropertiesConst().visibility;
        if (code != ModelDisplayProperties::kAsParent) return code == ModelDisplayProperties::kShown;
    }
    // A bond without a setting of its own follows its ends, so hiding one atom also hides the
    // bonds to it.
    if (auto* bond = dynamic_cast<const Bond*>(object))
        return bond->GetAtom1() && bond->GetAtom2() && IsObjectVisible(bond->GetAtom1()) &&
               IsObjectVisible(bond->GetAtom2());
    if (auto* atom = dynamic_cast<const Atom*>(object)) {
        const ModelDisplaySettings& s = GetDisplaySettings();
        if (atom->IsHydrogen()) {
            if (s.hydrogenAtomDisplay == 0) return false;
            // In this mode a hydrogen shows only when its first neighbour is oxygen or nitrogen,
            // or when it has no bonds at all. In methanol the hydrogen on the oxygen is shown and
            // the three on the carbon are not.
            if (s.hydrogenAtomDisplay == 1) {
                if (atom->GetNumBonds() == 0) return true;
                const Atom* first = atom->GetNeighbour(0);
                if (!first || !(first->IsOxygen() || first->IsNitrogen())) return false;
            }
        }
        if (s.lonePairDisplay == 0 && atom->IsLonePair()) return false;
    }
    return true;
}

bool ViewableModel::IsAtomVisible(const Atom* atom) const {
    return IsObjectVisible(atom);
}

bool ViewableModel::IsBondVisible(const Bond* bond) const {
    return IsObjectVisible(bond);
}

// --- notifications and view hooks ---

void ViewableModel::NotifyDataChanged() {
    if (m_view) m_view->NotifyDataChanged();
}

// The model must have been created with new, and the caller may not touch it after this call.
void ViewableModel::DeleteSelf() {
    delete this;
}

// Observers are not owned and not checked for duplicates. One that is added twice is told twice,
// and RemoveObserver takes out one entry per call.
void ViewableModel::AddObserver(ModelObjectCallback* observer) {
    m_observers.push_back(observer);
}

void ViewableModel::RemoveObserver(ModelObjectCallback* observer) {
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end()) m_observers.erase(it);
}

void ViewableModel::InvalidateGeometryResultsNow() {
    InvalidateGeometryResults();
}

void ViewableModel::RefreshViewModel() {
    if (m_view) m_view->RefreshViewModel(*this);
}

// Runs ahead of structural edits and does nothing without a view. The first call leaves neither
// the property colouring nor any results behind, so deleting a hundred atoms in a row shows each
// warning once at most.
void ViewableModel::DiscardDerivedResults() {
    if (!m_view) return;
    ModelDisplaySettings& s = GetDisplaySettings();
    if (s.colorByType == 6) {
        s.colorByType = 1;
        if (!m_warningsSuppressed)
            ShowWarning(
                u"Since the model has been changed, partial charges have been removed.\n"
                u"Charges must be re-calculated in order to display \"Color by Atom Property\" mode.");
    }
    if (!m_calcResults.Empty()) {
        // Results are removed from the end, so the index is always that of an existing entry. The
        // loop ends only because each removal shortens the list.
        while (!m_calcResults.Empty())
            RemoveCalculationResult(static_cast<std::int32_t>(m_calcResults.Count()) - 1);
        if (!m_warningsSuppressed)
            ShowWarning(
                u"Since the model has been changed, any calculation results or surfaces will be removed.");
    }
}

// The result tells whether the clearing was carried out, not whether anything had been selected:
// it is true for an empty selection as well.
bool ViewableModel::ClearSelectionUnlessFlag(std::uint32_t flags) {
    if (flags & 0x200) return false;
    ClearSelection();
    return true;
}

ViewDataRecord* ViewableModel::GetViewDataRecord() {
    return m_viewData.get();
}

// Replaces the whole group tree, so whatever points into the old one has to let go of it first:
// the undo history, the selected groups and the chains.
void ViewableModel::ResetGroupHierarchy() {
    // Stored actions hold pointers into the old groups.
    m_undo.DiscardHistory();
    // Only groups leave the selection. Atoms and bonds outlive the tree and stay selected, which
    // is why the counts need no correction. Erasing returns the next position, so the iterator is
    // advanced only for objects that are kept.
    for (auto it = m_selection.objects.begin(); it != m_selection.objects.end();) {
        if (IsGroup(*it))
            it = m_selection.objects.erase(it);
        else
            ++it;
    }
    DropBiopolymerChains(); // the chains point into the old groups
    // The old tree is destroyed before the new one is built; a single assignment would keep both
    // alive during the construction.
    m_hierarchy.reset();
    m_hierarchy = std::make_unique<ModelGroupHierarchy>(this);
    m_hierarchy->Initialize();
    // Building the new tree inside an open command recorded its own steps; undoing them would break it.
    m_undo.DiscardHistory();
    // The new root comes with a new record, so the model-level display values have to be set
    // again.
    InitRootDisplayProperties();
}

void ViewableModel::InitRootDisplayProperties() {
    // The root group's record is the model's own display record: concrete values, nothing inherited.
    if (ModelDisplayProperties* props = GetDisplayProperties()) {
        props->SetDefaults(true);
        props->NotifyOwner();
    }
}

HBondManager* ViewableModel::GetHBondManager() {
    return m_hbonds.get();
}

ModelDisplayProperties* ViewableModel::GetDisplayProperties() {
    ModelGroup* root = m_hierarchy ? m_hierarchy->GetRoot() : nullptr;
    return root ? &root->GetDisplayProperties() : nullptr;
}

// With mark on, the edit is not finished here and the result is that of MarkSelectionBoundary.
// Otherwise FinishEdit runs without perception and its result is dropped in favour of 0.
std::int32_t ViewableModel::ResetAfterRead(bool mark, std::int32_t) {
    RequestRecolour();
    if (mark) return MarkSelectionBoundary();
    FinishEdit(false);
    return 0;
}

std::string ViewableModel::GetObjectLabelText(ModelObject* object, const ModelDisplayProperties& record) {
    if (!object) return {};
    std::string name;
    std::int32_t number = 0;
    if (auto* group = dynamic_cast<ModelGroup*>(object)) {
        name = group->GetName();
        number = group->GetNumber();
    } else if (auto* atom = dynamic_cast<Atom*>(object)) {
        name = atom->GetSymbol();
        number = atom->GetSerialNumber();
    } else if (auto* bond = dynamic_cast<Bond*>(object)) {
        number = bond->GetIndex();
    }
    // Only the value 1 switches a part on; a deferring value is not looked up in the parents here.
    // A group named ALA with number 12 gives "ALA(12)" with both parts on. A bond has no name, so
    // bond 5 gives "(5)" with both parts on and "5" with the number alone.
    if (record.symbolLabel == 1) {
        if (record.serialLabel == 1) name += "(" + std::to_string(number) + ")";
        return name;
    }
    if (record.serialLabel == 1) return std::to_string(number);
    return {};
}

std::string ViewableModel::GetAtomLabelText(const Atom* atom) {
    if (!atom) return {};
    const ModelDisplayProperties& own = atom->GetDisplayPropertiesConst();
    const ModelDisplayProperties* model = GetDisplayProperties();
    // An atom that defers takes its label mode straight from the model's record; the groups in
    // between are not asked. Without a root record the model mode counts as off.
    auto applies = [&](std::uint8_t mode, std::uint8_t modelMode) {
        return mode == 1 || (mode == ModelDisplayProperties::kAsParent && modelMode == 1);
    };
    const bool symbol = applies(own.symbolLabel, model ? model->symbolLabel : 0);
    const bool number = applies(own.serialLabel, model ? model->serialLabel : 0);
    const std::string serial = std::to_string(atom->GetSerialNumber());
    // A carbon with serial number 7 reads "C(7)" here, "C" with only the symbol on and "7" with
    // only the number on.
    if (symbol && number) return atom->GetSymbol() + "(" + serial + ")";
    if (symbol) return atom->GetSymbol();
    if (number) return serial;
    return {};
}

void ViewableModel::FinishStructureEdit(bool redraw) {
    if (redraw) Redraw(false, false, true);
    if (m_view) {
        const std::int32_t tool = m_view->GetTool();
        // Tools 1 to 5 and 10 stay active after the edit; with any other number, such as 7, the
        // view goes to tool 1.
        if (!(tool >= 1 && tool <= 5) && tool != 10) m_view->SetTool(1);
    }
    MarkDocumentModified();
}

bool ViewableModel::HasOwnTitle() {
    return false;
}

void ViewableModel::RestoreQualityDefault() {
    if (m_view) m_view->RestoreQualityDefault(*this);
}

// Only marks the two surfaces; the argument has no effect. RefreshAfterChange later asks each of
// them to recompute if it is shown.
void ViewableModel::InvalidateSurfaces2(std::int32_t) {
    m_surfaces->Solvent().MarkForRecompute(false);
    m_surfaces->Connolly().MarkForRecompute(false);
}

void ViewableModel::SelectBondOn(Bond* bond) {
    SelectBond(bond, true);
}

bool ViewableModel::HasActiveView() {
    return m_view && m_view->IsActive();
}

bool ViewableModel::HasActiveViewForward() {
    return HasActiveView();
}

void ViewableModel::UpdateRibbons() {
    if (m_view) m_view->UpdateRibbons(*this);
}

void ViewableModel::DrawCaption() {}

void ViewableModel::SetDisplayModeByCode(std::uint32_t code) {
    const std::int32_t mode = DisplayModeFromCode(code);
    ModelDisplayProperties* props = GetDisplayProperties();
    // A code with no matching mode, or a model without a root group, leaves the display as it was.
    if (mode < 0 || !props) return;
    props->displayMode = static_cast<std::int8_t>(mode);
    props->NotifyOwner();
}

// --- structure edits ---

void ViewableModel::RecordUndo(std::unique_ptr<ActionMeta> action) {
    // An action passed in while nothing is being recorded is destroyed on return. Callers test the
    // recording state themselves first so that they do not build actions for nothing.
    if (IsRecordingUndo()) m_undo.RecordAction(std::move(action));
}

void ViewableModel::AddAtom(Atom* atom) {
    DiscardDerivedResults();
    m_stateFlags |= kSurfacesDirtyFlag;
    // The action is recorded before the base class adds the atom, so it precedes anything that the
    // base call records.
    if (IsRecordingUndo()) RecordUndo(std::make_unique<UndoAddRemoveAtom>(this, atom, true));
    SimpleModel::AddAtom(atom);
    // A copy, as an observer may leave the list while it is told; a short list is copied on the stack, since
    // this runs for every atom a reader adds.
    constexpr std::size_t kFew = 4;
    if (m_observers.size() <= kFew) {
        ModelObjectCallback* observers[kFew];
        const std::size_t count = m_observers.size();
        std::copy(m_observers.begin(), m_observers.end(), observers);
        // Going by the copy, an observer that is removed during this round is still called, so it
        // has to stay alive until the round is over.
        for (std::size_t i = 0; i < count; ++i)
            observers[i]->OnObjectAdded(atom);
        return;
    }
    const std::vector<ModelObjectCallback*> observers = m_observers;
    for (ModelObjectCallback* observer : observers)
        observer->OnObjectAdded(atom);
}

void ViewableModel::AddBond(Bond* bond) {
    DiscardDerivedResults();
    if (IsRecordingUndo()) RecordUndo(std::make_unique<UndoAddRemoveBond>(this, bond, true));
    SimpleModel::AddBond(bond);
}

// Takes the bond out of the model without recording anything; the undo action for the removal is
// made in DeleteBond. The bond is deselected first so that the set and its count do not keep a
// bond the model no longer has.
void ViewableModel::RemoveBond(Bond* bond) {
    DiscardDerivedResults();
    SelectBond(bond, false);
    ClearAtomOrder();
    SimpleModel::RemoveBond(bond);
    InvalidateDynViews();
    InvalidateDisplayLists();
}

void ViewableModel::RemoveAtom(Atom* atom) {
    DiscardDerivedResults();
    m_stateFlags |= kSurfacesDirtyFlag;
    SelectAtom(atom, false);
    // SelectAtom changes the set and the count but not the picking order, so without this line the
    // order would keep a pointer to the removed atom.
    RemoveFromSelectionOrder(atom);
    // While replaying, the atom keeps its bond list, so that a redo can bring it back with its bonds.
    std::vector<Bond*> savedBonds;
    if (IsReplayingUndo() && atom->GetNumBonds() > 0)
        savedBonds.assign(atom->GetBondList().begin(), atom->GetBondList().end());
    SimpleModel::RemoveAtom(atom);
    if (!savedBonds.empty()) {
        for (Bond* bond : savedBonds) {
            const auto& list = atom->GetBondList();
            // Only bonds that the base class took off the list are put back, so none is listed
            // twice.
            if (bond && std::find(list.begin(), list.end(), bond) == list.end()) atom->AddBondToList(bond);
        }
    }
    InvalidateDynViews();
    InvalidateDisplayLists();
}

// What happens to the atom depends on the undo state. During a replay the stored actions already
// own it and nothing more is done, while recording it is handed to a new action, and otherwise the
// base class deletes it.
void ViewableModel::DeleteAtom(Atom* atom) {
    if (!atom) return;
    // The atom leaves the model here (freed, or kept by the undo history): its property values go with it,
    // and so does its place outside the stored view's focus.
    m_atomProperties.RemoveAtomValues(atom);
    if (auto* stored = dynamic_cast<StoredView*>(m_viewData.get())) stored->outOfFocus.erase(atom);
    if (IsReplayingUndo()) return;
    if (IsRecordingUndo()) {
        // The recording path returns before the base class is reached, so the atom has to be taken
        // out of its group here; otherwise the group would go on listing an atom that has left the
        // model.
        if (ModelGroup* parent = atom->GetParent()) parent->RemoveChild(atom);
        m_undo.RecordAction(std::make_unique<UndoAddRemoveAtom>(this, atom, false));
        return;
    }
    SimpleModel::DeleteAtom(atom);
}

// Follows the same three paths as DeleteAtom: left alone during a replay, detached from its group
// and handed to an action while recording, deleted by the base class otherwise.
void ViewableModel::DeleteBond(Bond* bond) {
    if (!bond || IsReplayingUndo()) return;
    if (IsRecordingUndo()) {
        if (ModelGroup* parent = bond->GetParent()) parent->RemoveChild(bond);
        m_undo.RecordAction(std::make_unique<UndoAddRemoveBond>(this, bond, false));
        return;
    }
    SimpleModel::DeleteBond(bond);
}

void ViewableModel::ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom) {
    // The action is made while the bond still has its old end, as it has to be able to bring that
    // back.
    if (IsRecordingUndo()) RecordUndo(std::make_unique<UndoModifyBond>(this, bond));
    SimpleModel::ReplaceBondAtom(bond, oldAtom, newAtom);
}

// To be called before the atom moves, because the action is built from the atom as it stands at
// this moment. The same goes for the two methods below and their changes.
void ViewableModel::WillMoveAtom(Atom* atom) {
    if (atom && IsRecordingUndo()) RecordUndo(std::make_unique<UndoChangeAtomPos>(this, atom));
}

void ViewableModel::WillModifyAtom(Atom* atom) {
    if (atom && IsRecordingUndo()) RecordUndo(std::make_unique<UndoModifyAtom>(this, atom));
}

void ViewableModel::WillModifyBond(Bond* bond) {
    if (bond && IsRecordingUndo()) RecordUndo(std::make_unique<UndoModifyBond>(this, bond));
}

double ViewableModel::GetAtomRadius(const Atom* atom) const {
    return SimpleModel::GetAtomRadius(atom);
}

std::u16string ViewableModel::GetDisplayName() const {
    if (auto text = compat::res::LoadString(kModelNameString)) return *text;
    return u"Model";
}

// The selection checks of the viewable model come first, then the connection table's conditions.
ErrCode ViewableModel::CheckCommand(std::uint32_t flags) {
    // The count is taken afresh so that atoms selected through a group satisfy the condition too.
    // The conditions are tested one after another, and the first that fails decides the error.
    if ((flags & 0x2) && GetNumAtomsSelected(true) == 0)
        return CommandError(kErrCodeNothingSelected, 12, u"there are no atoms selected in this model");
    // With this flag an empty model is refused as well, since 0 selected is not less than 0 atoms.
    if ((flags & 0x4) && GetNumAtomsSelected(true) >= GetNumAtoms())
        return CommandError(kErrCodeNotFound, 34, u"all of the atoms in this model are selected");
    if ((flags & 0x8) && GetNumBondsSelected(true) == 0)
        return CommandError(kErrCodeNothingSelected, 13, u"there are no bonds selected in this model");
    if ((flags & 0x10) && !(GetNumAtomsSelected(true) > 1 && GetNumAtomsSelected(false) < 5))
        return CommandError(kErrCodeNotFound, 19,
                            u"fewer than two atoms or more than four atoms are selected");
    return SimpleModel::CheckCommand(flags);
}

std::int32_t ViewableModel::AddBondedAtom(Atom* parent, const AtomTypeEntry* type, std::int32_t unused,
                                          bool place, std::int32_t mode, Atom** newAtom, ModelGroup** group) {
    const std::int32_t result = SimpleModel::AddBondedAtom(parent, type, unused, place, mode, newAtom, group);
    // The caller may pass no place for the new atom, so both the pointer and what it points to are
    // tested. The steps after this line run whether or not the atom could be added.
    if (result == 0 && m_view && newAtom && *newAtom) (*newAtom)->SetViewLink(m_view->GetDyn3DObjView());
    InvalidateDynViews();
    RequestRecolour();
    m_calcResults.ClearCurrent();
    return result;
}

ErrCode ViewableModel::ApplyAtomLabel(std::string_view label, const Point3D& point) {
    std::size_t noted = 0;
    const bool recording = IsRecordingUndo();
    if (recording) {
        // The number of actions already in the open command is noted so that a failure can be
        // rolled back to it. With 3 actions open and 20 atoms the positions bring it to 23, and a
        // failed label cuts it back to 3, along with whatever the base call recorded in between.
        noted = m_undo.GetOpenActionCount();
        for (Atom* a : m_atoms)
            RecordUndo(std::make_unique<UndoChangeAtomPos>(this, a));
    }
    // The parent builder files the atoms the label adds into the group of their neighbours. (The building
    // layer's automatic standard-geometry pre-check, which may ask for renumbering, is not part of the
    // model.)
    BuildParentHelper parents(this);
    const ErrCode err = SimpleModel::ApplyAtomLabel(label, point);
    if (err) {
        if (recording) m_undo.TruncateOpenCommand(noted);
        return err;
    }
    parents.AssignParents();
    if (!m_view) {
        SortAtomsInBuildOrder(m_buildingOptions.autoRectify);
    } else {
        m_view->InvalidateDynViews();
    }
    return 0;
}

ErrCode ViewableModel::RebuildAtomsFrom(Atom* atom, std::int32_t count) {
    return SimpleModel::RebuildAtomsFrom(atom, count);
}

ErrCode ViewableModel::RefreshAfterBuild() {
    if (m_buildingOptions.autoCenter && m_view) m_view->SetFocusRadius(-1.0);
    // Groups, perception and surfaces are brought up to date before the redraw, so the frame shows
    // the finished structure.
    RefreshAfterChange();
    Redraw(true, true, false);
    return 0;
}

ErrCode ViewableModel::TypeAtomsFrom(std::int32_t index) {
    const ErrCode err = SimpleModel::TypeAtomsFrom(index);
    if (!err) RequestRecolour();
    return err;
}

void ViewableModel::SetAtomTypeAndApply(Atom* atom, const AtomTypeEntry* type) {
    SimpleModel::SetAtomTypeAndApply(atom, type);
    RequestRecolour();
}

// Only sets a flag, so a long run of edits costs no colour work of its own. Redraw reads the flag
// before it renders a frame, which needs a view.
void ViewableModel::RequestRecolour() {
    m_stateFlags |= kRecolourFlag;
}

// --- finishing edits ---

void ViewableModel::InvalidateGeometryResults() {
    SimpleModel::InvalidateGeometryResults();
    // The snapshots must come before the surfaces are marked below, so that undo gets each one
    // back as it was. A surface without data has nothing worth keeping.
    if (IsRecordingUndo()) {
        for (ModelSurface* surface : {&m_surfaces->Solvent(), &m_surfaces->Connolly()})
            if (surface->HasData()) RecordUndo(surface->MakeUndoSnapshot());
    }
    m_surfaces->Solvent().MarkForRecompute(false);
    m_surfaces->Connolly().MarkForRecompute(false);
    if (!m_calcResults.Empty()) {
        RequestRecolour();
        InvalidateSurfaces2(0);
        UpdateAtomTypeColors(false);
        RestoreQualityDefault();
    }
    ModelDisplaySettings& s = GetDisplaySettings();
    // Counting down keeps the remaining indexes valid while columns are removed: with three
    // columns, taking out number 2 leaves 1 and 0 in place.
    for (int i = m_atomProperties.GetNumProperties(); i-- > 0;) {
        const IAtomProperty<Atom*>* column = m_atomProperties.GetPropertyAt(i);
        if (!column->modelDependent) continue;
        // The name is compared before the removal, as the column pointer is not to be used after
        // it.
        const bool colouring = column->name == s.atomPropertyRamp.propertyName;
        m_atomProperties.RemoveProperty(column);
        if (colouring) {
            s.atomPropertyRamp.propertyName.clear();
            // The colouring has lost the property it was based on, so it falls back to the same
            // setting that DiscardDerivedResults uses.
            if (s.colorByType == 6) s.colorByType = 1;
        }
    }
}

std::int32_t ViewableModel::FinishEdit(bool perceive) {
    if (m_buildingOptions.autoCenter && m_view && m_view->HasFocus()) {
        Point3D centre;
        CenterModel(centre, nullptr);
        m_view->CenterOnVisibleFocus();
    }
    // The base result is kept and handed back at the end; the invalidation that follows runs
    // whatever its value.
    const std::int32_t result = SimpleModel::FinishEdit(perceive);
    InvalidateGeometryResults();
    RequestRecolour();
    InvalidateSurfaces2(0);
    m_surfaces->Solvent().MarkForRecompute(false);
    MarkDocumentModified();
    return result;
}

std::int32_t ViewableModel::FinishReorder() {
    const std::int32_t result = SimpleModel::FinishReorder();
    InvalidateGeometryResults();
    // A failure in perception is reported here and does not change the return value, which stays
    // that of the base class.
    if (const ErrCode err = PerceiveModel()) ReportOperationError(0, err);
    if (m_buildingOptions.autoCleanup) CheckTypedAtomBonds();
    m_surfaces->Solvent().MarkForRecompute(false);
    return result;
}

std::int32_t ViewableModel::FinishViewEdit(bool recentre) {
    const std::int32_t result = SimpleModel::FinishViewEdit(recentre);
    InvalidateGeometryResults();
    m_surfaces->Solvent().MarkForRecompute(false);
    if (recentre && m_view) m_view->FitToWindow();
    return result;
}

void ViewableModel::RefreshRings(bool recentre) {
    SimpleModel::RefreshRings(recentre);
    if (m_view && recentre) {
        // The view learns the new extent first, since fitting the window depends on it.
        m_view->UpdateModelExtent(*this);
        m_view->FitToWindow();
    }
    UpdateMeasurements(false);
}

std::int32_t ViewableModel::OnDataChanged(bool) {
    NotifyDataChanged();
    return 0;
}

void ViewableModel::ShowStatusText(std::u16string_view, Atom*, Atom*, Atom*, Atom*) {}

void ViewableModel::CheckTypedAtomBonds() {
    auto warn = [this](int entry, std::u16string_view fallback, Atom* atom) {
        std::u16string text = ListTextOr(entry, 0, fallback);
        text += u' ';
        text += compat::text::Widen(atom->GetSymbol());
        ShowStatusText(text, atom, nullptr, nullptr, nullptr);
    };
    // The walk goes from the last atom to the first and stops at an empty entry. Atoms that are
    // not real or have no type are skipped, and one atom can bring up both warnings.
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend() && *it; ++it) {
        Atom* atom = *it;
        if (!atom->IsRealAtom() || !atom->GetAtomType()) continue;
        const int m = atom->CountBondMultiplicity(false);
        const int w = atom->typePiWeight;
        // The multiplicity found on the bonds must equal the weight of the atom type, except that
        // 3 against 2 is accepted. So 2 against 1 warns, while 3 against 2 does not.
        if (m != w && !(m == 3 && w == 2))
            warn(kBondTypeMismatchWarning,
                 u"Warning: The types of the attached bonds do not match atom type definition of", atom);
        // Types with geometry 0 set no limit. For a type with four ligands, a fifth real bond
        // brings the warning.
        if (atom->GetTypeGeometry() != 0 && atom->CountRealBonds() > atom->GetTypeLigandCount())
            warn(kTooManyBondsWarning, u"Warning: Too many bonds are attached to", atom);
    }
}

// Brings derived data up to date in order of dependence: groups first, then perception, then the
// surfaces, and the view last, so that it reads the finished model.
void ViewableModel::RefreshAfterChange() {
    if (m_hierarchy && m_hierarchy->AreFragmentsDirty()) {
        m_hierarchy->UpdateFragments();
        m_hierarchy->UpdateBondParents();
    }
    if (m_perceptionNeeded)
        if (const ErrCode err = PerceiveModel()) ReportOperationError(0, err);
    // AddAtom and RemoveAtom only set this flag, so a batch of them leads to one marking of the
    // surfaces here. The flag is cleared afterwards so that the next refresh does not repeat it.
    if (m_stateFlags & kSurfacesDirtyFlag) {
        m_surfaces->Solvent().MarkForRecompute(false);
        m_surfaces->Connolly().MarkForRecompute(false);
        m_stateFlags &= static_cast<std::uint8_t>(~kSurfacesDirtyFlag);
    }
    // This is done even when the flag was not set, because other methods mark the surfaces
    // directly.
    m_surfaces->Solvent().RecomputeIfShown();
    m_surfaces->Connolly().RecomputeIfShown();
    if (m_view) {
        // The guard lives until the end of this block and so covers the whole refresh of the view.
        ViewWaitGuard wait(*m_view);
        m_view->RefreshModelState(*this);
    }
}

void ViewableModel::InvalidateSurfaces(bool force) {
    m_surfaces->Solvent().MarkForRecompute(force);
    m_surfaces->Connolly().MarkForRecompute(force);
    // Only the current result's surfaces are marked, not those of the other results. An entry in
    // its surface list may be empty.
    if (ESCalcResults* current = m_calcResults.GetCurrent())
        for (auto& surface : current->surfaces)
            if (surface) surface->MarkForRecompute(force);
}

std::int32_t ViewableModel::FinishGeometryEdit() {
    const std::int32_t result = SimpleModel::FinishGeometryEdit();
    ApplyFormalCharges();
    RefreshViewModel();
    return result;
}

std::int32_t ViewableModel::InvalidateSurfacesHook(std::int32_t) {
    InvalidateSurfaces2(0);
    return 0;
}

std::int32_t ViewableModel::ClearSelectionHook() {
    if (m_clearFlag) ClearSelection();
    return 0;
}

void ViewableModel::FitCalculationResult(ESCalcResults* result) {
    SimpleModel::FitCalculationResult(result);
    m_surfaces->Solvent().MarkForRecompute(false);
}

void ViewableModel::ShowAllAtoms() {
    SimpleModel::ShowAllAtoms();
    ClearSelection();
}

Atom* ViewableModel::ValidateAtomSymbols(void* records, std::int32_t ignored, std::int32_t firstIndex,
                                         std::int32_t ignored2) {
    Atom* reported = SimpleModel::ValidateAtomSymbols(records, ignored, firstIndex, ignored2);
    // A returned atom stands for a problem found in the records; only a check that reports none
    // asks for new colours.
    if (!reported) RequestRecolour();
    return reported;
}

// --- reading and writing ---

ErrCode ViewableModel::ReadModelData(Compound& compound, std::int32_t flags) {
    const std::size_t before = m_calcResults.Count();
    const ErrCode err = SimpleModel::ReadModelData(compound, flags);
    // The surfaces block has no stored form of its own until the surfaces subsystem supplies one.
    if (!err && m_calcResults.Count() > before) m_stateFlags |= kResultsReadFlag;
    return err;
}

ErrCode ViewableModel::WriteModelData(Compound& compound, std::int32_t flags) {
    return SimpleModel::WriteModelData(compound, flags);
}

ErrCode ViewableModel::WriteTables(Compound& compound) {
    return SimpleModel::WriteTables(compound);
}

// --- view ---

ViewableModel::AppendBatch::~AppendBatch() {
    // Batches can be nested, and only the end of the outermost one does the closing work. With two
    // open, the inner one lowers the count to 1 and returns, and the outer one reaches 0 and goes
    // on.
    if (--m_model.m_appendBatches > 0) return;
    m_model.m_batchSerialRun = -1;
    // Colours and the window fit are settled before the redraw, so the whole batch appears in one
    // finished frame.
    m_model.UpdateAtomTypeColors(true);
    if (m_model.m_view) m_model.m_view->FitToWindow();
    m_model.Redraw(true, false, true);
}

void ViewableModel::Redraw(bool invalidateDynViews, bool invalidateDisplayLists, bool refocus) {
    // Without a view the recolour flag stays set, so the colours are still brought up to date by
    // the first redraw that has one.
    if (!m_view) return;
    if (refocus) m_view->SetFocusRadius(-1.0);
    if (invalidateDynViews) m_view->InvalidateDynViews();
    if (invalidateDisplayLists) m_view->InvalidateDisplayLists();
    // This has to come before the frame is rendered, or the frame would show the old colours.
    if (m_stateFlags & kRecolourFlag) UpdateAtomTypeColors(false);
    m_view->RenderFrame();
}

VrtPort* ViewableModel::GetViewPort() {
    return m_view ? m_view->GetPort() : nullptr;
}

void ViewableModel::InvalidateDynViews() {
    if (m_view) m_view->InvalidateDynViews();
}

void ViewableModel::InvalidateDisplayLists() {
    if (m_view) m_view->InvalidateDisplayLists();
}
