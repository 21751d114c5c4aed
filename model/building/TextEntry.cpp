/*
 * Turns typed text into edits of the molecular model, at a point or in place of the marked atoms.
 * The text is tried as an element symbol, then as an atom type name; the replacement path goes on
 * to a charge and a serial number, and what is left is built as a label. Element and charge edits
 * share one rebuild routine. A BuildCommand opens an undo step in its constructor and closes it in
 * its destructor, so an early error return also ends the step. The entry routines sync the
 * selection marks before the edits that read them.
 */
#include "model/building/TextEntry.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "model/building/AtomTypeSetter.h"
#include "model/building/BuildingOperations.h"
#include "model/building/CalcSortBuilder.h"
#include "model/building/CommandPreconditions.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/records/Compound.h"
#include "model/undo/ActionMeta.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"

namespace {

// Inclusive upper limit for the first number of a renumbering; both RenumberMarked and the parsing
// of typed numbers test against it.
constexpr std::int32_t kMaxSerialNumber = 1000000;

// Prefers the string resource with this id and falls back to the built-in English text; either way
// the error carries the custom message code.
ErrCode TextError(std::uint16_t id, const char* fallback) {
    if (auto text = compat::res::LoadString(id))
        return SetErrorText(kErrCodeCustomMessage, compat::text::ToUtf8(*text));
    return SetErrorText(kErrCodeCustomMessage, fallback);
}

// Returns a copy in the order of the model's atom list, not the order of picking. Because it is a
// copy, callers can change the model while they walk it, but must fetch it again once atoms may
// have been removed.
std::vector<Atom*> SelectedAtoms(ViewableModel& model) {
    std::vector<Atom*> atoms;
    for (Atom* atom : model.GetAtoms())
        if (model.IsAtomSelected(atom, true)) atoms.push_back(atom);
    return atoms;
}

// The order of the model's atom and bond lists. Adding and removing objects, and taking them back, changes
// the order of the lists (a removed atom's place is filled by the last one, a returning one goes to the
// end); recorded at both ends of a command, it gives undo and redo the lists in the order they had.
class UndoListOrder : public ActionMeta3D {
public:
    // Copies both lists as they stand at construction, so the moment this object is created
    // decides which order it brings back.
    explicit UndoListOrder(ViewableModel& model)
        : model_(model), atoms_(model.GetAtoms()), bonds_(model.GetBonds()) {}
    std::unique_ptr<ActionMeta> Execute() override {
        // The inverse must be taken before the restore: it records the present order, which is the
        // one a later redo has to return to.
        auto inverse = CreateInverse();
        model_.RestoreListOrder(atoms_, bonds_);
        model_.ClearAtomOrder();
        return inverse;
    }
    std::unique_ptr<ActionMeta> CreateInverse() override { return std::make_unique<UndoListOrder>(model_); }

private:
    ViewableModel& model_;
    std::vector<Atom*> atoms_;
    std::vector<Bond*> bonds_;
};

const CqvTblElement::Record* ElementOf(const std::string& text) {
    if (!gElementTable) return nullptr;
    // A symbol that is not found gives null, which callers read as "not an element" and go on to
    // the next meaning of the text.
    return LookupOrReport([&] { return gElementTable->FindBySymbol(text); },
                          static_cast<const CqvTblElement::Record*>(nullptr));
}

const AtomTypeEntry* AtomTypeOf(const std::string& text) {
    if (!gBuildingAtomTypeTable) return nullptr;
    return LookupOrReport([&] { return gBuildingAtomTypeTable->FindByName(text); },
                          static_cast<const AtomTypeEntry*>(nullptr));
}

// The model forgets its output order and its pending atoms.
void ForgetBuildOrder(ViewableModel& model) {
    model.ClearAtomOrder();
    model.m_derivedAtoms.clear();
}

ErrCode MarkedEditAllowed(ViewableModel& model) {
    return model.CheckCommand(precondition::kMarkedEdit);
}

// Retypes the changed atoms when the building options ask for it.
ErrCode Retype(ViewableModel& model, const std::vector<Atom*>& atoms) {
    if (!model.GetBuildingOptions().autoCleanup || atoms.empty()) return 0;
    // Starts one past the last index, so the minimum ends at the lowest changed atom: for indices
    // 7, 4 and 9 the typing starts from 4.
    std::int32_t first = model.GetNumAtoms();
    for (const Atom* atom : atoms)
        first = std::min(first, atom->GetIndex());
    return model.TypeAtomsFrom(first);
}

// The marked atoms' edit with the rebuild around it: with automatic rectification their rectification atoms
// and lone pairs go first; after the edit they are typed again by the rules (automatic type clean-up), the
// types around them are rectified, and their open valences are filled again.
ErrCode RebuildMarked(ViewableModel& model, const std::function<void(Atom*)>& edit) {
    // Held as a copy, so every stage of the rebuild follows the same options.
    const BuildingOptions options = model.GetBuildingOptions();
    std::vector<Atom*> marked = SelectedAtoms(model);
    if (options.autoRectify) {
        // Starts at the atom count. If the removals do not lower it, the comparison below fails
        // and no sort is run.
        std::int32_t lowest = model.GetNumAtoms();
        for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
            Atom* atom = *it;
            if (!atom->IsRealAtom()) continue;
            model.WillModifyAtom(atom);
            model.RemoveRectifiers(atom, lowest);
            model.RemoveLonePairs(atom, lowest);
        }
        // Read again because the removals may have taken marked atoms with them, which would leave
        // stale pointers in the first list.
        marked = SelectedAtoms(model);
        if (lowest < model.GetNumAtoms())
            if (SortAtomsForZMatrixFrom(model, lowest, 1)) return 1;
    } else {
        // Without automatic rectification nothing is removed; instead the flag is cleared on the
        // neighbours reached over real bonds.
        for (Atom* atom : marked)
            for (int i = 0; i < atom->GetNumBonds(); ++i)
                if (atom->GetBond(i)->IsRealBond()) atom->GetNeighbour(i)->rectificationFlag = 0;
    }
    for (Atom* atom : marked) {
        // The model is told before the atom changes, here and in the other edits, so the call must
        // stay ahead of the first setter.
        model.WillModifyAtom(atom);
        edit(atom);
    }
    if (options.autoCleanup) {
        // The old types are dropped before the rules run, so the edited atoms do not keep a type
        // that belonged to their former element or charge.
        for (auto it = marked.rbegin(); it != marked.rend(); ++it)
            (*it)->SetAtomType(nullptr);
        AtomTypeSetter setter(model);
        if (ErrCode err = setter.Prepare(false)) return err;
        // Work mark 0 singles out the selected atoms and 1 the rest before the rules run. This
        // reads selectedMark, so the marks must be in step with the selection by now.
        for (Atom* atom : model.GetAtoms())
            atom->workMark = atom->selectedMark ? 0 : 1;
        if (ErrCode err = setter.TypeAtomsByRules()) return err;
        for (Atom* atom : marked)
            ApplyAtomTypeProperties(*atom);
        // The dirty flag is raised right before the update so that the flags are worked out anew
        // for the new types.
        model.m_rectificationDirty = true;
        model.UpdateRectificationFlags();
        model.SyncSelectionMarks(true);
        std::uint8_t changed = 0;
        if (ErrCode err =
                setter.RectifyAtomTypes(3, true, options.autoApplyStandards != 0, true, false, changed))
            return err;
        model.m_perceptionNeeded = true;
        if (ErrCode err = model.PerceiveModel()) return err;
    }
    model.SyncSelectionMarks(true);
    InternalCoordinateBuilder filler(model);
    // An error here or above returns with the edit already made; nothing is rolled back, and the
    // caller's BuildCommand still closes the undo step around it.
    if (ErrCode err = filler.FillAllOpenValences(false)) return err;
    model.FinishStructureEdit(true);
    return 0;
}

} // namespace

// The action count is taken before the list order is recorded, so start_ marks where this
// command's own actions begin, even when it is nested in an outer command with earlier actions.
BuildCommand::BuildCommand(ViewableModel& model, const char* name) : model_(model) {
    model_.GetUndoSystem().BeginCommand(name);
    start_ = model_.GetUndoSystem().GetOpenActionCount();
    model_.RecordUndo(std::make_unique<UndoListOrder>(model_));
}

// The constructor's own record accounts for one action. With start_ at 5, a count of 6 means no
// edit was recorded and the step is cut back to 5; a count of 7 or more means there was one, and
// the closing list order is added. Outer actions below start_ are untouched.
BuildCommand::~BuildCommand() {
    UndoRedoSys3D& undo = model_.GetUndoSystem();
    // A command that changed nothing leaves nothing to undo.
    if (undo.GetOpenActionCount() <= start_ + 1)
        undo.TruncateOpenCommand(start_);
    else
        model_.RecordUndo(std::make_unique<UndoListOrder>(model_));
    undo.EndCommand(false);
}

void TrimLeadingSpace(std::string& text) {
    std::size_t k = 0;
    // The cast matters: std::isspace is undefined for negative values, which bytes above 0x7F give
    // where char is signed.
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k])))
        ++k;
    text.erase(0, k);
}

void TrimTrailingSpace(std::string& text) {
    std::size_t n = text.size();
    // Testing n > 0 first keeps text[n - 1] in range; a text of white space alone ends up empty.
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1])))
        --n;
    text.resize(n);
}

bool IsIntegerText(std::string_view text) {
    if (text.empty()) return false;
    const std::size_t start = text[0] == '-' ? 1 : 0;
    // An empty range satisfies all_of, which is why a lone "-" passes. "12" and "-5" pass too,
    // while "+5" and "1.5" fail. Callers that convert the text must deal with the sign themselves.
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

ErrCode SetElementOfMarked(ViewableModel& model, const std::string& symbol) {
    // The permission check comes before the command opens, so a refused edit never starts an undo
    // step; the other marked-atom edits keep the same order.
    if (ErrCode err = MarkedEditAllowed(model)) return err;
    BuildCommand command(model, "Set element");
    return RebuildMarked(model, [&symbol](Atom* atom) {
        // Must be read before the symbol is set, since afterwards the atom no longer tells what it
        // was.
        const bool wasLonePair = atom->IsLonePair();
        atom->SetAtomType(nullptr);
        atom->SetSymbol(symbol);
        // A lone pair that became an atom gets real bonds.
        if (wasLonePair && !atom->IsLonePair())
            for (int i = 0; i < atom->GetNumBonds(); ++i)
                atom->GetBond(i)->SetOrderAndType(1, false, false);
    });
}

// Unlike the element and charge edits this bypasses RebuildMarked: the type given by the user is
// applied directly and is not replaced by the typing rules.
ErrCode SetAtomTypeOfMarked(ViewableModel& model, const AtomTypeEntry* type) {
    if (ErrCode err = MarkedEditAllowed(model)) return err;
    BuildCommand command(model, "Set atom type");
    const std::vector<Atom*> atoms = SelectedAtoms(model);
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
        model.WillModifyAtom(*it);
        (*it)->ClearFormalCharge();
        model.SetAtomTypeAndApply(*it, type);
    }
    return 0;
}

ErrCode SetChargeOfMarked(ViewableModel& model, double charge) {
    if (ErrCode err = MarkedEditAllowed(model)) return err;
    BuildCommand command(model, "Set charge");
    // The edit only stores the charge. RebuildMarked runs the typing and valence filling
    // afterwards, so these work with the new value.
    return RebuildMarked(model, [charge](Atom* atom) {
        atom->SetPartialCharge(charge);
        atom->ClearFormalCharge();
    });
}

ErrCode RenumberMarked(ViewableModel& model, std::int32_t first) {
    if (ErrCode err = MarkedEditAllowed(model)) return err;
    if (first < 1 || first > kMaxSerialNumber)
        return SetErrorText(kErrCodeCustomMessage, "serial number out of range");
    BuildCommand command(model, "Renumber atoms");
    const std::vector<Atom*> marked = SelectedAtoms(model);
    // Last number of the new range, inclusive, computed in 64 bits so the sum cannot overflow.
    // First 5 with three marked atoms gives 7.
    const std::int64_t last = static_cast<std::int64_t>(first) + static_cast<std::int64_t>(marked.size()) - 1;
    const std::set<const Atom*> markedSet(marked.begin(), marked.end());
    // Numbers held by unmarked atoms, including those about to move. Marked atoms are left out
    // because their old numbers become free.
    std::set<std::int32_t> taken;
    for (const Atom* atom : model.GetAtoms())
        if (!markedSet.count(atom)) taken.insert(atom->GetSerialNumber());
    // Unmarked atoms inside the new range give their numbers up for the next free ones after it.
    std::int64_t next = last + 1;
    // With the range 5 to 7, an unmarked atom numbered 6 moves to 8, or to 9 if another unmarked
    // atom holds 8. Since next is advanced after each use, two displaced atoms cannot get the same
    // number.
    for (Atom* atom : model.GetAtoms()) {
        const std::int32_t s = atom->GetSerialNumber();
        if (markedSet.count(atom) || s < first || s > last) continue;
        while (taken.count(static_cast<std::int32_t>(next)))
            ++next;
        model.WillModifyAtom(atom);
        atom->SetSerialNumber(static_cast<std::int32_t>(next++));
    }
    std::int32_t number = first;
    for (Atom* atom : marked) {
        model.WillModifyAtom(atom);
        atom->SetSerialNumber(number++);
    }
    // Serial numbers were set directly on the atoms, so the model's record of free numbers has to
    // be built again before new atoms draw on it.
    model.RebuildFreeSerialNumbers();
    return 0;
}

ErrCode AddAtomOfElementAt(ViewableModel& model, const std::string& symbol, const Point3D& point) {
    BuildCommand command(model, "Add atoms");
    Atom* atom = nullptr;
    // Added with no parent atom and no type; the symbol set below gives it its element, and Retype
    // assigns a type only if automatic clean-up is on.
    if (std::int32_t err = model.AddBondedAtom(nullptr, nullptr, 0, false, 0, &atom, nullptr)) return err;
    if (!atom) return 1;
    atom->SetXYZ(point);
    atom->SetSymbol(symbol);
    model.SelectAtom(atom, true);
    return Retype(model, {atom});
}

ErrCode AddAtomOfTypeAt(ViewableModel& model, const AtomTypeEntry* type, const Point3D& point) {
    BuildCommand command(model, "Add atoms");
    Atom* atom = nullptr;
    if (std::int32_t err = model.AddBondedAtom(nullptr, type, 0, false,
                                               model.GetBuildingOptions().autoRectify, &atom, nullptr))
        return err;
    if (!atom) return 1;
    // Position and internal coordinates are set, and the atom is selected with its marks synced,
    // before the filler runs, because the filler builds on the new atom's place.
    atom->SetXYZ(point);
    atom->ComputeInternalCoordinates();
    model.SelectAtom(atom, true);
    model.SyncSelectionMarks(true);
    InternalCoordinateBuilder filler(model);
    return filler.FillAllOpenValences(false);
}

// An empty label counts as success and changes nothing. The missing insertion point passed on
// below is what makes the label replace the selected atoms instead of being placed at a point.
ErrCode ApplyLabelText(ViewableModel& model, std::string_view text) {
    if (text.empty()) return 0;
    ForgetBuildOrder(model);
    if (ErrCode err = model.CheckCommand(precondition::kMarkedEdit)) return err;
    model.SyncSelectionMarks(true);
    if (ErrCode err = model.ApplyAtomLabel(text, NoInsertionPoint())) return err;
    return model.RefreshAfterBuild();
}

ErrCode AddAtomsCommand(ViewableModel& model, std::string_view text, const Point3D& point) {
    model.ClearSelection();
    model.SyncSelectionMarks(true);
    BuildCommand command(model, "Add atoms");
    return model.ApplyAtomLabel(text, point);
}

ErrCode BuildLabelAt(ViewableModel& model, std::string_view typed, const Point3D& point) {
    const std::string text(typed);
    // Taken once, before any edit, since adding an atom selects it and would change the answer.
    const bool anySelected = !SelectedAtoms(model).empty();
    if (ElementOf(text))
        return anySelected ? SetElementOfMarked(model, text) : AddAtomOfElementAt(model, text, point);
    // With atoms selected, a text that is not an element does nothing here and still reports
    // success.
    if (anySelected) return 0;
    if (const AtomTypeEntry* type = AtomTypeOf(text)) return AddAtomOfTypeAt(model, type, point);
    return AddAtomsCommand(model, text, point);
}

// The build order is forgotten even if the check then refuses the command. Refresh, formal charges
// and redraw follow a successful build; an error skips the remaining steps.
ErrCode BuildLabelAtInsertionPoint(ViewableModel& model, std::string_view typed, const Point3D& point) {
    ForgetBuildOrder(model);
    if (ErrCode err = model.CheckCommand(precondition::kInsertionPoint)) return err;
    model.SyncSelectionMarks(false);
    if (ErrCode err = BuildLabelAt(model, typed, point)) return err;
    if (ErrCode err = model.RefreshAfterBuild()) return err;
    model.ApplyFormalCharges();
    model.Redraw(true, true, false);
    return 0;
}

ErrCode ReplaceSelectionWithText(ViewableModel& model, std::string_view typed) {
    // New groups are numbered on from the smallest number of the selected groups.
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    std::int32_t smallest = INT32_MAX;
    for (ModelObject* object : model.GetSelectionState().GetObjectSet())
        if (const auto* group = dynamic_cast<const ModelGroup*>(object))
            smallest = std::min(smallest, group->GetNumber());
    // Scope guard that sets the group counter back to -1 on every way out, including the error
    // returns. It holds null when no group is selected, and then the counter is not touched.
    struct NumberingBase {
        ModelGroupHierarchy* hierarchy;
        ~NumberingBase() {
            if (hierarchy) hierarchy->SetGroupNumberCounter(-1);
        }
    } base{smallest != INT32_MAX ? hierarchy : nullptr};
    // One below the smallest, so that the next group takes that number: with groups 4 and 9
    // selected the counter is set to 3.
    if (base.hierarchy) base.hierarchy->SetGroupNumberCounter(smallest - 1);
    const std::string text(typed);
    if (text.empty())
        return TextError(7512, "you can't build a model if there is no text in the replacement text box");
    // The order of the tests decides ambiguous texts: an element symbol wins over an atom type of
    // the same name, and both win over the readings below.
    if (ElementOf(text)) return SetElementOfMarked(model, text);
    if (const AtomTypeEntry* type = AtomTypeOf(text)) return SetAtomTypeOfMarked(model, type);
    // Held unsigned because a signed char could never equal 0x96 or 0x97. Those two bytes are
    // accepted as a minus sign, like "-".
    const auto first = static_cast<unsigned char>(text[0]);
    if (first == '+' || first == '-' || first == 0x96 || first == 0x97) {
        const std::string rest = text.substr(1);
        double value = 1.0;
        if (!rest.empty()) {
            // "+" alone means 1 and "-3" means -3. A second sign, as in "+-2", a non-digit, or
            // more than six digits after the sign makes the text a label instead.
            if (!IsIntegerText(rest) || rest[0] == '-' || rest.size() > 6) return ApplyLabelText(model, text);
            value = std::stod(rest);
        }
        return SetChargeOfMarked(model, first == '+' ? value : -value);
    }
    if (IsIntegerText(text)) {
        // More than 7 digits is above the range whatever they say.
        const bool negative = text[0] == '-';
        const std::string digits = text.substr(negative ? 1 : 0);
        // For a text of zeros the search returns npos, and the minimum turns that into the length,
        // so nothing significant is left and the value is 0. "007" gives a lead of 2 and the value
        // 7.
        const std::size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
        const std::string significant = digits.substr(lead);
        // Long texts are not passed to std::stoll, which would throw on overflow; eight
        // significant digits simply become 1,000,001 and fail the upper limit.
        const std::int64_t n = significant.size() > 7 ? kMaxSerialNumber + 1LL
                                                      : (significant.empty() ? 0 : std::stoll(significant));
        if (negative || n < 1)
            return TextError(7513, "the serial number supplied is too small - the minimum is 1");
        if (n > kMaxSerialNumber)
            return TextError(7514,
                             "the serial number supplied is too large - the current maximum is 1,000,000");
        return RenumberMarked(model, static_cast<std::int32_t>(n));
    }
    BuildCommand command(model, "Add atoms");
    return ApplyLabelText(model, text);
}

// The marks are synced before the edit because the rebuild reads them; on an error the function
// returns without redrawing.
ErrCode ReplaceSelectionCommand(ViewableModel& model, std::string_view text) {
    ForgetBuildOrder(model);
    model.SyncSelectionMarks(true);
    if (ErrCode err = ReplaceSelectionWithText(model, text)) return err;
    model.Redraw(true, true, false);
    return 0;
}

ErrCode InsertCompound(ViewableModel& model, const ICompound& source, const ModelDisplaySettings* settings,
                       const ModelDisplayProperties* display) {
    model.SyncSelectionMarks(true);
    model.ClearAtomOrder();
    if (model.GetNumAtoms() == 0) {
        if (settings) model.GetDisplaySettings() = *settings;
        if (display && model.GetDisplayProperties()) {
            ModelDisplayProperties& own = *model.GetDisplayProperties();
            // Assigning the whole record can overwrite the owner link as well, so this model's
            // owner is saved first and put back afterwards.
            ModelObject* owner = own.GetOwner();
            own = *display;
            own.SetOwner(owner);
        }
    }
    // Also true for an empty model, where both counts are 0. Otherwise, with part of the atoms
    // selected, the model keeps its own view.
    if (model.GetNumAtomsSelected(true) == model.GetNumAtoms())
        if (ErrCode err = source.ReadViewSettings(model, false)) return err;
    return model.RunLabelExpansion(source, false);
}
