/*
 * Answers whether atoms belong together, by comparing the substructure each atom holds and,
 * failing that, the one held by its source atom. Two families of queries share the same templates:
 * one treats only the released marker as no substructure and dereferences its atoms unchecked,
 * while the other also rules out null substructures and returns false for null atoms. A further
 * query looks in the connection table for a marked atom bonded to two given ones. Nothing here
 * changes an atom or the model.
 */
#include "model/building/LabelBuildingHelpers.h"

#include <cstdint>

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ISubstructure.h"

namespace {

// What counts as "no substructure": only the released marker for the model's tests, null as well for the
// label builders.
struct ReleasedOnly {
    static bool IsNone(const ISubstructure* s) { return IsReleasedSubstructure(s); }
};
struct NullOrReleased {
    static bool IsNone(const ISubstructure* s) { return !IsSubstructureReference(s); }
};

// Only the first atom's substructure is tested against the policy, which is enough because
// equality then carries the result to the second. Under ReleasedOnly two null substructures
// therefore count as the same; under NullOrReleased they do not.
template <class None> bool Same(const Atom* atom, const Atom* other) {
    const ISubstructure* s = atom->GetSubstructure();
    return !None::IsNone(s) && s == other->GetSubstructure();
}

template <class None> bool InSameUnit(const Atom* a, const Atom* b) {
    const Atom* pa = a->sourceAtom;
    const Atom* pb = b->sourceAtom;
    // With no substructure of its own, a can match only through its source atom, which is tried
    // against b first and then against b's source.
    if (None::IsNone(a->GetSubstructure())) {
        if (!pa) return false;
        if (Same<None>(pa, b)) return true;
        return pb && Same<None>(pa, pb);
    }
    if (None::IsNone(b->GetSubstructure())) {
        if (!pb) return false;
        if (Same<None>(a, pb)) return true;
        return pa && Same<None>(pa, pb);
    }
    if (a->GetSubstructure() == b->GetSubstructure()) return true;
    // Both atoms hold different substructures here. If a has a source atom, that source stands in
    // for a in the remaining comparisons; a's own substructure is compared with b's source only
    // when a has none.
    if (pa) {
        if (Same<None>(pa, b)) return true;
        return pb && Same<None>(pa, pb);
    }
    return pb && Same<None>(a, pb);
}

// Whether every given atom lies in the atom's own substructure or else in its source atom's.
template <class None, class... Others> bool AllInSubstructureOf(const Atom* atom, const Others*... others) {
    const ISubstructure* own = atom->GetSubstructure();
    // One substructure must hold all the others: if one atom fits only the own substructure and
    // another only the source's, both passes fail.
    if (!None::IsNone(own) && (IsInSubstructure(others, own) && ...)) return true;
    if (!atom->sourceAtom) return false;
    const ISubstructure* source = atom->sourceAtom->GetSubstructure();
    return !None::IsNone(source) && (IsInSubstructure(others, source) && ...);
}

} // namespace

ISubstructure* NoSubstructure() {
    // The all-ones address is a marker and not an object, so it must be recognised by comparison
    // and never dereferenced.
    return reinterpret_cast<ISubstructure*>(UINTPTR_MAX);
}

bool IsReleasedSubstructure(const ISubstructure* s) {
    return reinterpret_cast<std::uintptr_t>(s) == UINTPTR_MAX;
}

bool HaveSameSubstructure(const Atom* atom, const Atom* other) {
    return Same<ReleasedOnly>(atom, other);
}

bool AreInSameSubstructure(const Atom* a, const Atom* b) {
    return InSameUnit<ReleasedOnly>(a, b);
}

bool IsInSubstructure(const Atom* atom, const ISubstructure* substructure) {
    if (atom->GetSubstructure() == substructure) return true;
    return atom->sourceAtom && atom->sourceAtom->GetSubstructure() == substructure;
}

bool AreThreeInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third) {
    return AllInSubstructureOf<ReleasedOnly>(atom, second, third);
}

bool AreFourInSubstructureOf(const Atom* atom, const Atom* second, const Atom* third, const Atom* fourth) {
    return AllInSubstructureOf<ReleasedOnly>(atom, second, third, fourth);
}

bool HaveSameSourceAtom(const Atom* atom, const Atom* other) {
    // An atom without a source is its own root, so an atom matches both its source and others
    // sharing that source. Only one step is followed, not a chain.
    const Atom* rootA = atom->sourceAtom ? atom->sourceAtom : atom;
    const Atom* rootB = other->sourceAtom ? other->sourceAtom : other;
    return rootA == rootB;
}

bool IsJoinedThroughBuiltAtom(const ConnectionTable& model, std::int16_t first, std::int16_t second) {
    const std::int32_t count = model.GetNumAtoms();
    // Indices outside 0 to count - 1 give false, so a negative index can be passed for a missing
    // atom.
    if (first < 0 || second < 0 || first >= count || second >= count) return false;
    const Atom* a = model.GetAtom(first);
    const Atom* b = model.GetAtom(second);
    for (int i = 0; i < a->GetNumBonds(); ++i) {
        const Atom* neighbour = a->GetNeighbour(i);
        // The atom between the two must carry a nonzero buildingMark; a path through unmarked
        // atoms does not count.
        if (neighbour && neighbour->buildingMark != 0 && FindBondBetween(neighbour, b)) return true;
    }
    return false;
}

bool HasLabelLink(const Atom* atom) {
    return atom && IsSubstructureReference(atom->GetSubstructure());
}

bool SameLabelUnit(const Atom* a, const Atom* b) {
    // The null checks must come first, since the shared template reads both atoms at once.
    return a && b && InSameUnit<NullOrReleased>(a, b);
}

bool SameOrigin(const Atom* a, const Atom* b) {
    return a && b && HaveSameSourceAtom(a, b);
}

bool SubstructureContains(const Atom* x, const Atom* a, const Atom* b) {
    return x && a && b && AllInSubstructureOf<NullOrReleased>(x, a, b);
}

bool SubstructureContains(const Atom* x, const Atom* a, const Atom* b, const Atom* c) {
    return x && a && b && c && AllInSubstructureOf<NullOrReleased>(x, a, b, c);
}
