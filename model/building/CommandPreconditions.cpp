/*
 * Checks the conditions a command names as flag bits before it runs and turns the first unmet one
 * into an error. CheckCommand counts the selection through the helpers, tests the flags in a fixed
 * order and hands a failure to Failed, which sets the error text and returns its code. Zero means
 * that no condition tested here failed.
 */
#include "model/building/CommandPreconditions.h"

#include <string>

#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "platform/ErrorCodes.h"
#include "platform/IndexedStrings.h"

namespace {

constexpr int kCommandMessageList = 514;

ErrCode Failed(int item, std::u16string_view fallback) {
    std::u16string text;
    // The built-in English text stands in both when loading fails and when the loaded string is
    // empty.
    if (TryLoadIndexedString(text, kCommandMessageList, item) != 0 || text.empty()) text = fallback;
    return SetErrorTextW(kErrCodeNotFound, text);
}

// The selection lives in the viewable model (counted afresh); a bare connection table has the counts it
// keeps.
std::int32_t SelectedAtoms(const ConnectionTable& model) {
    if (auto* viewable = dynamic_cast<const ViewableModel*>(&model))
        return viewable->GetNumAtomsSelected(true);
    return model.m_numAtomsSelected;
}

std::int32_t SelectedBonds(const ConnectionTable& model) {
    if (auto* viewable = dynamic_cast<const ViewableModel*>(&model))
        return viewable->GetNumBondsSelected(true);
    return model.m_numBondsSelected;
}

} // namespace

// The first condition of the flags that fails gives the error; nothing is changed.
ErrCode ConnectionTable::CheckCommand(std::uint32_t flags) {
    using namespace precondition;
    // 0x1E000 is the union of the four selection flags, 0x2000 to 0x10000, so other commands skip
    // the recount.
    const std::int32_t atomsSelected = flags & 0x1E000 ? SelectedAtoms(*this) : 0;
    if ((flags & kHasAtoms) && GetNumAtoms() == 0) return Failed(30, u"there are no atoms in this model");
    if ((flags & kAtomSelected) && atomsSelected <= 0)
        return Failed(12, u"there are no atoms selected in this model");
    // An empty model fails here too, since 0 >= 0; kHasAtoms is tested earlier and gives the
    // plainer message when both are asked for.
    if ((flags & kNotAllSelected) && atomsSelected >= GetNumAtoms())
        return Failed(34, u"all of the atoms in this model are selected");
    if ((flags & kBondSelected) && SelectedBonds(*this) <= 0)
        return Failed(13, u"there are no bonds selected in this model");
    if ((flags & kTwoToFourSelected) && (atomsSelected < 2 || atomsSelected > 4))
        return Failed(19, u"fewer than two atoms or more than four atoms are selected");
    // One visible atom is enough; with no atoms at all the search finds none and this fails.
    if (flags & kAtomVisible) {
        bool anyVisible = false;
        for (const Atom* atom : GetAtoms())
            if (IsAtomVisible(atom)) {
                anyVisible = true;
                break;
            }
        if (!anyVisible) return Failed(32, u"all of the atoms in this model are hidden");
    }
    return 0;
}
