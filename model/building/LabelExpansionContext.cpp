#include "model/building/LabelExpansionContext.h"

#include <algorithm>

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/LabelBuildingHelpers.h"

std::uint32_t LabelOrderKey(std::int32_t index) {
    const std::int32_t held = std::clamp<std::int32_t>(index, 0, 65535);
    return static_cast<std::uint32_t>(65535 - held) * 8192u;
}

void LabelExpansionContext::MarkReplacedAtoms(std::vector<std::int32_t>& replaced,
                                              std::vector<std::int32_t>& attachTo) {
    const std::int32_t count = m_model.GetNumAtoms();
    auto atomAt = [&](std::int32_t index) {
        return index >= 0 && index < count ? m_model.GetAtom(index) : nullptr;
    };
    std::vector<std::int32_t> kept;
    std::size_t position = 0;
    for (; position < attachTo.size(); ++position) {
        const Atom* atom = atomAt(attachTo[position]);
        if (!atom) continue;
        if (atom->GetNumBonds() == 0) break;
        kept.push_back(attachTo[position]);
    }
    for (; position < attachTo.size(); ++position) {
        Atom* atom = atomAt(attachTo[position]);
        if (!atom) continue;
        atom->buildingMark = 1;
        replaced.push_back(attachTo[position]);
    }
    attachTo.swap(kept);
}

namespace {

// A placed neighbour of the proposing atom that belongs to the candidate's label unit but does not stand
// for the same atom.
bool IsUnitPartner(const Atom* neighbour, const Atom* atom) {
    return CalcSortBuilder::IsPlaced(neighbour) && AreInSameSubstructure(neighbour, atom) &&
           !HaveSameSourceAtom(neighbour, atom);
}

int CountUnitPartners(const Atom* of, const Atom* atom, const Atom** first) {
    int count = 0;
    for (int i = 0; i < of->GetNumBonds(); ++i) {
        const Atom* neighbour = of->GetNeighbour(i);
        if (!neighbour || neighbour == of || !IsUnitPartner(neighbour, atom)) continue;
        if (count++ == 0 && first) *first = neighbour;
    }
    return count;
}

} // namespace

std::uint32_t CalcSortExpandLabelBuilder::GetPriority(Atom* atom, Atom* from) {
    std::uint32_t priority = atom->buildingMark ? 0u : 0x80000000u;
    if (labelOrder)
        priority += LabelOrderKey(atom->GetIndex());
    else if (atom->sourceAtom)
        priority += LabelOrderKey(atom->sourceAtom->GetIndex());
    if (from && AreInSameSubstructure(atom, from)) {
        priority += 4096;
        const Atom* first = nullptr;
        const int partners = CountUnitPartners(from, atom, &first);
        priority += 1024u * static_cast<std::uint32_t>(std::min(partners, 2));
        if (partners == 1 && CountUnitPartners(first, atom, nullptr) >= 3) priority += 512;
    }
    return priority + CalcSortBuilder::GetPriority(atom, from);
}
