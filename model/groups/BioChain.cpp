/*
 * Keeps a chain's residues in an owning vector and links each one to its neighbours as it is
 * appended.
 */
#include "model/groups/BioChain.h"

BioChain::~BioChain() = default;

BioUnit* BioChain::GetResidue(std::int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_residues[static_cast<std::size_t>(index)].get();
}

void BioChain::AddResidue(std::unique_ptr<BioUnit> unit) {
    if (!unit) return;
    if (BioUnit* last = GetLast()) {
        unit->previous = last;
        // These raw links survive growth of the vector, which moves the owning pointers and not
        // the units.
        last->next = unit.get();
    }
    m_residues.push_back(std::move(unit));
}

bool BioChain::IsNucleicAcid() const {
    const BioUnit* first = GetFirst();
    return first && first->IsNucleotide();
}
