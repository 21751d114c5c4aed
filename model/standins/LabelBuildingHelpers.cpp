/*
 * Compares atoms by their substructure links, falling back on the links of their source atoms, and
 * tests for a connection through a marked neighbour. The pointer value for "none" must be kept
 * apart from null, which compares like any other link. The last method runs label expansion in two
 * stages, preparation and then the expansion itself.
 */
#include "model/standins/LabelBuildingHelpers.h"

#include <cstdint>
#include <vector>

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ISubstructure.h"
#include "model/standins/ModelBuildingServices.h"

namespace {

bool IsNone(const ISubstructure* s) { return reinterpret_cast<std::uintptr_t>(s) == UINTPTR_MAX; }

}  // namespace

ISubstructure* NoSubstructure() { return reinterpret_cast<ISubstructure*>(UINTPTR_MAX); }

bool HaveSameSubstructure(const Atom* atom, const Atom* other) {
    const ISubstructure* s = atom->GetSubstructure();
    // Testing one side is enough: once this link is not "none", equality rules it out for the
    // other as well.
    return !IsNone(s) && s == other->GetSubstructure();
}

bool AreInSameSubstructure(const Atom* a, const Atom* b) {
    const Atom* pa = a->sourceAtom;
    const Atom* pb = b->sourceAtom;
    // An atom without its own link can match only through its source atom, so lacking that too it
    // answers false.
    if (IsNone(a->GetSubstructure())) {
        if (!pa) return false;
        if (HaveSameSubstructure(pa, b)) return true;
        return pb && HaveSameSubstructure(pa, pb);
    }
    if (IsNone(b->GetSubstructure())) {
        if (!pb) return false;
        if (HaveSameSubstructure(a, pb)) return true;
        return pa && HaveSameSubstructure(pa, pb);
    }
    // Neither link is "none" at this point, so plain equality is enough; two null links match
    // here.
    if (a->GetSubstructure() == b->GetSubstructure()) return true;
    if (pa) {
        if (HaveSameSubstructure(pa, b)) return true;
        return pb && HaveSameSubstructure(pa, pb);
    }
    return pb && HaveSameSubstructure(a, pb);
}

bool IsInSubstructure(const Atom* atom, const ISubstructure* substructure) {
    // Has no guard against "none": passing that value would match atoms that have no substructure,
    // so callers must rule it out first, as AllInSubstructureOf does.
    if (atom->GetSubstructure() == substructure) return true;
    return atom->sourceAtom && atom->sourceAtom->GetSubstructure() == substructure;
}

namespace {

// Whether every given atom lies in the atom's own substructure or else in its source atom's.
template <class... Others>
bool AllInSubstructureOf(const Atom* atom, const Others*... others) {
    const ISubstructure* own = atom->GetSubstructure();
    // All the others must fit the same candidate. If one lies only in the atom's own substructure
    // and another only in the source atom's, both attempts fail.
    if (!IsNone(own) && (IsInSubstructure(others, own) && ...)) return true;
    if (!atom->sourceAtom) return false;
    const ISubstructure* source = atom->sourceAtom->GetSubstructure();
    return !IsNone(source) && (IsInSubstructure(others, source) && ...);
}

}  // namespace

bool AreThreeInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third) {
    return AllInSubstructureOf(atom, second, third);
}

bool AreFourInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third, const Atom* fourth) {
    return AllInSubstructureOf(atom, second, third, fourth);
}

bool HaveSameSourceAtom(const Atom* atom, const Atom* other) {
    // Goes up one step only; an atom without a source is its own root, so a copy matches both its
    // source and its sibling copies.
    const Atom* rootA = atom->sourceAtom ? atom->sourceAtom : atom;
    const Atom* rootB = other->sourceAtom ? other->sourceAtom : other;
    return rootA == rootB;
}

bool IsJoinedThroughBuiltAtom(const ConnectionTable& model, std::int16_t first, std::int16_t second) {
    const std::int32_t count = model.GetNumAtoms();
    // Must come before the atoms are fetched, since negative or too large indexes have no atom.
    if (first < 0 || second < 0 || first >= count || second >= count) return false;
    const Atom* a = model.GetAtom(first);
    const Atom* b = model.GetAtom(second);
    for (int i = 0; i < a->GetNumBonds(); ++i) {
        const Atom* neighbour = a->GetNeighbour(i);
        // The path has to be first, marked neighbour, second; a direct bond between the two does
        // not count by itself.
        if (neighbour && neighbour->buildingMark != 0 && FindBondBetween(neighbour, b)) return true;
    }
    return false;
}

void* ConnectionTable::RunLabelExpansion(Compound& compound, std::int32_t extra) {
    ModelBuildingServices& services = GetModelBuildingServices();
    services.ClearLabelReplacementList();
    std::vector<std::int32_t> replacedAtoms;
    std::vector<std::int32_t> attachments;
    // A non-null result ends the run and goes back to the caller unchanged; only null lets the two
    // lists go on to ExpandLabels.
    if (void* result = services.PrepareLabelExpansion(*this, replacedAtoms, attachments,
                                                      GetBuildingOptions().autoRectify != 0)) {
        return result;
    }
    return ExpandLabels(compound, replacedAtoms, attachments, false, false, extra);
}
