/*
 * Answers a table column's questions about the atoms of a model, checking each index against the
 * atom set before passing it on. It also gives the word column an element check backed by the
 * periodic table.
 */
#include "model/containers/ConnectionTableAtomLabels.h"

#include "hvutil/PeriodicTable.h"
#include "model/containers/ModelObjectSet.h"

namespace {

bool Inside(const ModelObjectSet& model, std::int32_t index) {
    return index >= 0 && index < model.GetNumAtoms();
}

bool NamesElement(std::string_view letters) {
    hv::hvPeriodicTable* table = hv::gPeriodicTable;
    // An empty word or an absent table answers false before the table is loaded.
    if (letters.empty() || !table) return false;
    table->EnsureLoaded();
    return table->FindElement(letters) != nullptr;
}

} // namespace

std::int32_t ConnectionTableAtomLabels::GetAtomCount() const {
    return m_model.GetNumAtoms();
}

std::string ConnectionTableAtomLabels::GetAtomLabel(std::int32_t index) const {
    return Inside(m_model, index) ? m_model.GetAtomLabel(index) : std::string();
}

bool ConnectionTableAtomLabels::AtomsShareBond(std::int32_t a, std::int32_t b) const {
    if (!Inside(m_model, a) || !Inside(m_model, b)) return false;
    return FindCommonBond(m_model.GetAtom(a), m_model.GetAtom(b)) != nullptr;
}

void RegisterModelColumnServices() {
    SetElementSymbolCheck(&NamesElement);
}
