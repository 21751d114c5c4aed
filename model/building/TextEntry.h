// The entry points that turn typed text into model edits: a label built at an insertion point inside the
// "Add atoms" command, and the selected atoms replaced by a text (an element, an atom type, a charge, a
// serial number or a label), with the marked-atom edits behind them. Every command is one undo step.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class ICompound;
class ModelDisplayProperties;
class ViewableModel;
struct AtomTypeEntry;
struct ModelDisplaySettings;

// One undo step around a building edit (nested commands fold into the outer one): it also records the order
// of the atom and bond lists at both ends, so that undo and redo give the lists back in the order they had.
class BuildCommand {
public:
    BuildCommand(ViewableModel& model, const char* name);
    ~BuildCommand();
    BuildCommand(const BuildCommand&) = delete;
    BuildCommand& operator=(const BuildCommand&) = delete;

private:
    ViewableModel& model_;
    std::size_t start_ = 0;
};

// White space (the C library's test, bytes taken as unsigned) removed from the start or the end.
void TrimLeadingSpace(std::string& text);
void TrimTrailingSpace(std::string& text);
// One optional leading "-" followed only by decimal digits (a lone "-" passes); false for an empty text.
bool IsIntegerText(std::string_view text);

// The marked-atom edits; each checks the edit permission (atoms, one selected) first.
ErrCode SetElementOfMarked(ViewableModel& model, const std::string& symbol);
ErrCode SetAtomTypeOfMarked(ViewableModel& model, const AtomTypeEntry* type);
// The charge goes into the partial charge; the explicit formal charge is cleared.
ErrCode SetChargeOfMarked(ViewableModel& model, double charge);
// The selected atoms take the numbers from `first` on in selection order; unselected atoms holding one of
// them move to the next free numbers after the range.
ErrCode RenumberMarked(ViewableModel& model, std::int32_t first);
ErrCode AddAtomOfElementAt(ViewableModel& model, const std::string& symbol, const Point3D& point);
// An atom of the building type at the point, its open valences filled as the options ask.
ErrCode AddAtomOfTypeAt(ViewableModel& model, const AtomTypeEntry* type, const Point3D& point);

// The label in place of the selected atoms (the label-entry precondition first).
ErrCode ApplyLabelText(ViewableModel& model, std::string_view text);
// The label at the point inside one "Add atoms" command; the selection is cleared first.
ErrCode AddAtomsCommand(ViewableModel& model, std::string_view text, const Point3D& point);
// A text typed at a point: an element changes the selected atoms; without a selection an element or atom
// type adds one atom at the point and anything else is built as a label there.
ErrCode BuildLabelAt(ViewableModel& model, std::string_view text, const Point3D& point);
// BuildLabelAt with the edit permission checked first and the model refreshed after.
ErrCode BuildLabelAtInsertionPoint(ViewableModel& model, std::string_view text, const Point3D& point);
// The selected atoms replaced by a text; messages for an empty text and serial numbers outside 1 to
// 1,000,000.
ErrCode ReplaceSelectionWithText(ViewableModel& model, std::string_view text);
ErrCode ReplaceSelectionCommand(ViewableModel& model, std::string_view text);

// A stored compound (pasted or dropped) into the model: with every atom selected (or none there) it takes
// the whole model's place and brings its view and display records; otherwise it replaces the selected atoms,
// bonded to their neighbours. An empty model takes `settings` and `display` first when they are given.
ErrCode InsertCompound(ViewableModel& model, const ICompound& source, const ModelDisplaySettings* settings,
                       const ModelDisplayProperties* display);
