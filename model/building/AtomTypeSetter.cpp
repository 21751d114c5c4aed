/*
 * Picks force-field types for atoms by matching them against the records of the building atom-type
 * table. For one atom the path runs from MakeTypingInfo through CollectMatchingTypes, which lists
 * the fitting types, and RefineCandidates, which drops those without a bound-to partner, to
 * ChooseBestType, which ranks the rest and shortens the list. ChooseTypeForAtom, NeedsRetyping and
 * TypeAtomFromCandidates string these steps together. Symbol lookups read a process-wide index
 * that they do not build themselves, so EnsureTypeIndex or Prepare has to succeed first.
 */
#include "model/building/AtomTypeSetter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"
#include "platform/IndexedStrings.h"

namespace {

// Shared by the setters of the process. The reference count tells how many hold it, but reaching
// zero does not free the entries, so the next setter can reuse them.
AtomTypeIndex gIndex;

// A null type and a limit of zero or less both give 0, which the callers read as "no ring limit".
int MaxRingOf(const AtomTypeEntry* type) {
    return type && type->MaxRing > 0 ? type->MaxRing : 0;
}

// A negative count is taken as 0. Unlike MaxRingOf, the type must not be null here.
int MultipleBondsOf(const AtomTypeEntry* type) {
    return std::max(0, type->GetNumMultipleBonds());
}

int CompareSymbols(const std::string& a, const std::string& b) {
    return CompareText(a.size(), b.size(), a.data(), b.data());
}

} // namespace

AtomTypeIndex& GetAtomTypeIndex() {
    return gIndex;
}

// This also zeroes the reference count while living setters may still have their flag set. The
// test for a positive count in the destructor keeps it from dropping below zero afterwards.
void ResetAtomTypeIndex() {
    gIndex = AtomTypeIndex();
}

ErrCode MakeNoAtomTypeError(const Atom* atom, std::int32_t count) {
    std::string text = "There are no atom types defined for " + atom->GetSymbol();
    if (count == 1)
        text += " with one or more ligands.";
    else if (count > 1)
        text += " with at least " + std::to_string(count) + " ligands.";
    return SetErrorText(ErrCustomMessage(), text);
}

ErrCode MakeNoAtomTypeErrorPlain(const Atom* atom) {
    return MakeNoAtomTypeError(atom, 0);
}

AtomTypeSetter::AtomTypeSetter(ConnectionTable& model) : m_model(model) {}

AtomTypeSetter::~AtomTypeSetter() {
    if (m_holdsIndexReference && gIndex.refCount > 0) --gIndex.refCount;
}

ErrCode AtomTypeSetter::EnsureTypeIndex() {
    // Taking the reference only once keeps the count balanced with the destructor. It also means
    // that a setter does not test the index for staleness again after its first success.
    if (m_holdsIndexReference) return 0;
    if (!gBuildingAtomTypeTable)
        return SetErrorText(ErrCustomMessage(), "The building atom-type table is not loaded.");
    try {
        // Loading can throw; the exception is turned into the custom error text so that callers
        // deal with error codes alone.
        gBuildingAtomTypeTable->EnsureLoaded();
    } catch (const std::exception& failure) {
        return SetErrorText(ErrCustomMessage(), failure.what());
    }
    // The table's address and row count catch a different or resized table. The look at the first
    // entry catches rows that were replaced at the same address with an equal count, where the
    // stored pointers would no longer belong to the table.
    const bool stale = gIndex.sourceTable != gBuildingAtomTypeTable ||
                       gIndex.sourceRows != gBuildingAtomTypeTable->GetEntries().size() ||
                       (!gIndex.entries.empty() && gIndex.entries.front().type != nullptr &&
                        !gBuildingAtomTypeTable->HoldsEntry(gIndex.entries.front().type));
    if (!gIndex.builtFromDefaultTable || stale) {
        gIndex.entries.clear();
        for (const AtomTypeEntry* type : gBuildingAtomTypeTable->GetEntries())
            gIndex.entries.push_back({type, type->Symbol});
        // Sorted by symbol, then by name; the stable sort keeps table order for equal pairs. The
        // order matters beyond lookup, because it decides in which sequence ChooseBestType meets
        // types that rank equally.
        std::stable_sort(gIndex.entries.begin(), gIndex.entries.end(),
                         [](const AtomTypeIndexEntry& a, const AtomTypeIndexEntry& b) {
                             const int bySymbol = CompareSymbols(a.symbol, b.symbol);
                             if (bySymbol != 0) return bySymbol < 0;
                             return CompareSymbols(a.type->Name, b.type->Name) < 0;
                         });
        gIndex.builtFromDefaultTable = 1;
        gIndex.sourceTable = gBuildingAtomTypeTable;
        gIndex.sourceRows = gBuildingAtomTypeTable->GetEntries().size();
    }
    // Counted only after the index is ready, so a failed call leaves the setter without a
    // reference and a later call tries again.
    ++gIndex.refCount;
    m_holdsIndexReference = 1;
    return 0;
}

ErrCode AtomTypeSetter::Prepare(bool applyCharges) {
    if (const ErrCode err = EnsureTypeIndex()) return err;
    // The counts are a snapshot: a bond whose kind changes later shows up in them only after the
    // next Prepare.
    m_multipleBondCounts.clear();
    for (const Atom* atom : m_model.GetAtoms()) {
        std::int32_t count = 0;
        for (int i = 0; i < atom->GetNumBonds(); ++i)
            if (atom->GetBond(i)->IsMultipleBond()) ++count;
        m_multipleBondCounts.emplace(atom, count);
    }
    // MatchesAtom rejects a type whose charge differs from the atom's by more than 0.001, so an
    // atom with another charge would fail even against its own type. Copying the type's charge
    // first avoids that.
    if (applyCharges) {
        for (Atom* atom : m_model.GetAtoms())
            if (atom->GetAtomType()) atom->SetPartialCharge(atom->GetAtomType()->Charge);
    }
    return 0;
}

// Atoms without a cached count, such as those added after Prepare, are counted from their bonds on
// the spot.
std::int32_t AtomTypeSetter::GetMultipleBondCount(const Atom* atom) const {
    auto it = m_multipleBondCounts.find(atom);
    if (it != m_multipleBondCounts.end()) return it->second;
    std::int32_t count = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i)
        if (atom->GetBond(i)->IsMultipleBond()) ++count;
    return count;
}

AtomTypingInfo AtomTypeSetter::MakeTypingInfo(const Atom* atom) const {
    AtomTypingInfo info;
    info.piWeight = static_cast<std::int16_t>(atom->CountBondMultiplicity(false));
    std::vector<const Atom*> neighbours;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        const Atom* other = bond->GetOtherAtom(atom);
        if (bond->IsRealBond() && other && other != atom) neighbours.push_back(other);
    }
    // Two neighbours that are bonded to each other close a ring of three with the atom: for
    // neighbours A and B, a real bond A-B is enough. The outer condition ends the search after the
    // first hit.
    for (std::size_t i = 0; i < neighbours.size() && !info.inThreeRing; ++i)
        for (std::size_t k = i + 1; k < neighbours.size(); ++k)
            if (const Bond* bond = FindBondBetween(neighbours[i], neighbours[k]);
                bond && bond->IsRealBond()) {
                info.inThreeRing = 1;
                break;
            }
    return info;
}

// Rejects on the first failed test. The strict form also demands a fitting pi weight and enough
// multiple bonds; callers fall back to the loose form when no type passes the strict one.
bool AtomTypeSetter::MatchesAtom(const Atom* atom, const AtomTypingInfo& info, const AtomTypeEntry* type,
                                 bool strict) {
    if (!type || atom->GetSymbol() != type->Symbol) return false;
    // Types with geometry 0 skip the ligand limit. Neighbours that carry the rectifying mark are
    // not counted, since they may still be retyped or removed: four real neighbours with one
    // marked count as three and fit a type with three ligands.
    if (type->Geometry != 0) {
        int neighbours = atom->CountRealNeighbours();
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            const Bond* bond = atom->GetBond(i);
            const Atom* other = bond->GetOtherAtom(atom);
            if (bond->IsRealBond() && other && other->rectifyingMark) --neighbours;
        }
        if (neighbours > type->GetNumLigands()) return false;
    }
    // With a limit of 5, ring sizes up to 5 pass, while 6 and an atom outside rings (size 0) fail.
    if (MaxRingOf(type) != 0 && (atom->GetRingSize() == 0 || atom->GetRingSize() > MaxRingOf(type)))
        return false;
    // Only the partner's element is tested here; its exact type and the bond order follow in
    // RefineCandidates. A partner that is also the rectification type is left out, because it may
    // still have to be added.
    if (type->BoundToType && type->BoundToType != type->RectificationType) {
        bool found = false;
        for (int i = 0; i < atom->GetNumBonds() && !found; ++i) {
            const Atom* other = atom->GetBond(i)->GetOtherAtom(atom);
            found = other && other->GetSymbol() == type->BoundToType->Symbol;
        }
        if (!found) return false;
    }
    if (std::fabs(atom->GetPartialCharge() - type->Charge) > 0.001) return false;
    const std::int32_t multiple = GetMultipleBondCount(atom);
    // Holds in the loose form too: a type without multiple bonds does not take an atom that has
    // one.
    if (MultipleBondsOf(type) == 0 && multiple > 0) return false;
    if (strict) {
        const int typeWeight = type->GetPiBondWeight();
        // The exception goes one way: an atom of weight 3 passes for a type of weight 2, but
        // weight 2 does not pass for a type of weight 3.
        if (info.piWeight != typeWeight && !(info.piWeight == 3 && typeWeight == 2)) return false;
        if (multiple < MultipleBondsOf(type)) return false;
    }
    return true;
}

// The criteria run in order of priority and the first one that differs decides, so moving one
// changes which types get chosen. `tie` is set only when none of them separates the two types.
bool AtomTypeSetter::IsBetterType(const Atom* atom, const AtomTypeEntry* current,
                                  const AtomTypeEntry* candidate, const AtomTypeEntry* best,
                                  const AtomTypeEntry* bestBoundTo, const AtomTypeEntry* bestRectification,
                                  std::int16_t bestMaxRing, std::int16_t piWeight, std::uint8_t& tie) {
    tie = 0;
    if (!best) return true;
    // The smaller distance to the atom's pi weight wins: for weight 2, a candidate of weight 2
    // (distance 0) beats a best type of weight 0 (distance 2).
    const int candidatePi = std::abs(static_cast<std::int16_t>(candidate->GetPiBondWeight() - piWeight));
    const int bestPi = std::abs(static_cast<std::int16_t>(best->GetPiBondWeight() - piWeight));
    if (candidatePi != bestPi) return candidatePi < bestPi;
    if (std::fabs(candidate->Charge) != std::fabs(best->Charge))
        return std::fabs(candidate->Charge) < std::fabs(best->Charge);
    const int candidateRing = MaxRingOf(candidate);
    const int bestRing = bestMaxRing > 0 ? bestMaxRing : 0;
    // A type with a ring limit beats one without, and of two limits the tighter wins, so 3 beats
    // 5. MatchesAtom has already made sure that the atom lies in such a ring.
    if ((candidateRing != 0) != (bestRing != 0)) return candidateRing != 0;
    if (candidateRing != bestRing) return candidateRing < bestRing;
    if (MultipleBondsOf(candidate) != MultipleBondsOf(best))
        return MultipleBondsOf(candidate) > MultipleBondsOf(best);
    if ((candidate->BoundToType != nullptr) != (bestBoundTo != nullptr))
        return candidate->BoundToType != nullptr;
    // An atom with a single neighbour follows the rectification type named by its first typed
    // heavy neighbour, provided that this neighbour's work mark is set. If neither type is the
    // named one, the later criteria decide.
    if (!candidate->BoundToType && !bestBoundTo && atom->CountRealNeighbours() == 1) {
        const Atom* typed = nullptr;
        for (int i = 0; i < atom->GetNumBonds() && !typed; ++i) {
            const Atom* other = atom->GetBond(i)->GetOtherAtom(atom);
            if (other && other != atom && other->IsHeavyAtom() && other->GetAtomType()) typed = other;
        }
        if (typed && typed->workMark != 0) {
            const AtomTypeEntry* wanted = typed->GetAtomType()->RectificationType;
            if (candidate == wanted) return true;
            if (best == wanted) return false;
        }
    }
    if (atom->HasFreeValenceFor(candidate) && atom->HasFreeValenceFor(best) &&
        (candidate->RectificationType != nullptr) != (bestRectification != nullptr))
        return candidate->RectificationType != nullptr;
    // When both have a rectification type, the one whose rectification type differs from its
    // bound-to type is preferred.
    if (candidate->RectificationType && bestRectification) {
        const bool candidateApart = candidate->RectificationType != candidate->BoundToType;
        const bool bestApart = bestRectification != bestBoundTo;
        if (candidateApart != bestApart) return candidateApart;
    }
    // The type the atom already has wins here over one that is equal so far, which keeps repeated
    // runs from swapping types back and forth.
    if (best == current) return false;
    if (candidate == current) return true;
    if (candidate->GetNumLigands() != best->GetNumLigands())
        return candidate->GetNumLigands() < best->GetNumLigands();
    // A full tie still answers true; the caller has to look at `tie` to tell it from a real win.
    tie = 1;
    return true;
}

// Keeps the index order. An index that was not built gives an empty list, which looks the same as
// an element without types.
std::vector<const AtomTypeEntry*> AtomTypeSetter::FindTypesForSymbol(const std::string& symbol) const {
    std::vector<const AtomTypeEntry*> out;
    for (const AtomTypeIndexEntry& entry : gIndex.entries)
        if (entry.symbol == symbol) out.push_back(entry.type);
    return out;
}

void AtomTypeSetter::CollectMatchingTypes(const Atom* atom, AtomTypingInfo& info, bool strict) {
    const std::vector<const AtomTypeEntry*> types = FindTypesForSymbol(atom->GetSymbol());
    // The reversed walk cancels out with ChooseBestType, which reads the list from its end and so
    // meets the types in index order again. New entries are appended, so callers repeat the call
    // only while the list is empty.
    for (auto it = types.rbegin(); it != types.rend(); ++it) {
        if (!MatchesAtom(atom, info, *it, strict)) continue;
        info.candidates.push_back({*it, 0, static_cast<std::uint8_t>(IsBoundToSatisfied(atom, *it) ? 1 : 0)});
    }
}

// No partner has to be searched for when the type names none, or when the partner is its
// rectification type and a free valence leaves room for it.
bool AtomTypeSetter::IsBoundToSatisfied(const Atom* atom, const AtomTypeEntry* type) const {
    if (!type->BoundToType) return true;
    return type->BoundToType == type->RectificationType && atom->HasFreeValenceFor(type);
}

// Looks only at direct neighbours as they are typed now. A neighbour with the rectifying mark
// stands for a wanted rectification type, and with `symbolFlag` the right element is enough.
bool AtomTypeSetter::HasBoundToPartner(const Atom* atom, const AtomTypeEntry* type, bool orderFlag,
                                       bool symbolFlag, std::uint8_t& confirmed) const {
    confirmed = 1;
    const AtomTypeEntry* wanted = type->BoundToType;
    if (!wanted) return false;
    for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
        const Bond* bond = atom->GetBond(i);
        if (orderFlag && !bond->MatchesOrderKind(type->BoundToOrder)) continue;
        const Atom* other = bond->GetOtherAtom(atom);
        if (!other || other == atom) continue;
        if (other->GetAtomType() == wanted) return true;
        if (wanted == type->RectificationType && other->rectifyingMark) return true;
        if (symbolFlag && other->GetSymbol() == wanted->Symbol) return true;
    }
    return false;
}

// Depth-first search for a chain of bound-to partners, assigning types tentatively along the way.
// Types and work marks are back to their old values on return, whatever the answer.
bool AtomTypeSetter::CheckBoundToChain(Atom* atom, const TypeCandidate& candidate, TypingInfoMap& map,
                                       bool orderFlag, std::uint8_t& confirmed, std::size_t) {
    confirmed = 1;
    // A rectification atom may take only the type its real neighbours ask for: a marked neighbour
    // through its own type, an unmarked one through at least one of its candidates.
    if (atom->rectificationFlag) {
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            const Bond* bond = atom->GetBond(i);
            const Atom* other = bond->GetOtherAtom(atom);
            if (!bond->IsRealBond() || !other || other == atom) continue;
            if (other->workMark != 0) {
                if (!other->GetAtomType() || other->GetAtomType()->RectificationType != candidate.type)
                    return false;
            } else {
                auto it = map.find(other);
                const bool offered =
                    it != map.end() && std::any_of(it->second.candidates.begin(), it->second.candidates.end(),
                                                   [&](const TypeCandidate& c) {
                                                       return c.type->RectificationType == candidate.type;
                                                   });
                if (!offered) return false;
            }
        }
    }
    if (candidate.boundToSatisfied) return true;

    struct Frame {
        Atom* atom;
        const AtomTypeEntry* wanted;
        std::int32_t orderKind;
        int bond;
        const AtomTypeEntry* previousType;
        std::int32_t previousMark;
    };
    std::vector<Frame> stack;
    auto push = [&](Atom* x, const AtomTypeEntry* assigned) {
        // The old type and mark are read before they are overwritten. A mark that is already set
        // stays as it is; otherwise 1 keeps the search from entering the atom a second time.
        stack.push_back({x, assigned->BoundToType, assigned->BoundToOrder, x->GetNumBonds() - 1,
                         x->GetAtomType(), x->workMark});
        x->SetAtomType(assigned);
        if (x->workMark == 0) x->workMark = 1;
    };
    auto pop = [&]() {
        Frame& top = stack.back();
        top.atom->SetAtomType(top.previousType);
        top.atom->workMark = top.previousMark;
        stack.pop_back();
    };
    push(atom, candidate.type);
    bool success = false;
    while (!stack.empty() && !success) {
        Frame& frame = stack.back();
        // No bonds left means a dead end: the atom gets its old state back and the search resumes
        // at the next bond of the atom below it on the stack.
        if (frame.bond < 0 || !frame.wanted) {
            pop();
            continue;
        }
        const Bond* bond = frame.atom->GetBond(frame.bond--);
        if (orderFlag && !bond->MatchesOrderKind(frame.orderKind)) continue;
        Atom* other = bond->GetOtherAtom(frame.atom);
        if (!other || other == frame.atom) continue;
        // Copied because a push can move the stack's storage and leave `frame` dangling; nothing
        // may read `frame` after the push below.
        const AtomTypeEntry* wanted = frame.wanted;
        if (other->workMark != 0 && other->GetAtomType() == wanted) {
            success = true;
            break;
        }
        // An untyped neighbour of the element stands for the wanted type unless that type needs a partner of
        // its own (a beta carbon's alpha carbon needs the heteroatom): then it must be among the neighbour's
        // candidates, and its own partner is looked for in turn.
        const bool needsPartner = wanted->BoundToType && wanted->BoundToType != wanted->RectificationType;
        // A neighbour that is marked or has no record in the map cannot be searched further, so
        // its element is accepted even when the wanted type needs a partner.
        if ((!other->GetAtomType() || other->rectifyingMark) && other->GetSymbol() == wanted->Symbol &&
            !(needsPartner && other->workMark == 0 && map.count(other))) {
            success = true;
            break;
        }
        if (other->workMark != 0) continue;
        auto it = map.find(other);
        if (it == map.end()) continue;
        auto found = std::find_if(it->second.candidates.begin(), it->second.candidates.end(),
                                  [&](const TypeCandidate& c) { return c.type == wanted; });
        if (found == it->second.candidates.end()) continue;
        // From here on the answer rests on a type the neighbour might take, not on one it has.
        confirmed = 0;
        if (found->boundToSatisfied) {
            success = true;
            break;
        }
        push(other, wanted);
    }
    while (!stack.empty())
        pop();
    return success;
}

void AtomTypeSetter::RefineCandidates(Atom* atom, AtomTypingInfo& info, TypingInfoMap& map, bool orderFlag,
                                      bool searchFlag, bool symbolFlag) {
    // Together with the fallbacks below, this copy ensures that a non-empty list does not come out
    // empty: first with the caller's order flag, then with bond orders ignored, and at last the
    // unfiltered list.
    const std::vector<TypeCandidate> copy = info.candidates;
    auto walk = [&](bool order) {
        std::uint8_t confirmed = 1;
        // Walking backwards lets entries be erased without shifting those still to be visited.
        for (std::size_t i = info.candidates.size(); i-- > 0;) {
            TypeCandidate& c = info.candidates[i];
            bool stays;
            if (searchFlag)
                stays = CheckBoundToChain(atom, c, map, order, confirmed, i);
            else
                stays = c.boundToSatisfied || HasBoundToPartner(atom, c.type, order, symbolFlag, confirmed);
            if (stays)
                info.candidates[i].confirmed = confirmed;
            else
                info.candidates.erase(info.candidates.begin() + static_cast<std::ptrdiff_t>(i));
        }
    };
    walk(orderFlag);
    if (!info.candidates.empty()) return;
    info.candidates = copy;
    walk(false);
    if (info.candidates.empty()) info.candidates = copy;
}

// Besides returning the winner it erases beaten entries from the atom's list when the winner is
// confirmed. Callers use the remaining size, and those that only want a preview must save the list
// first.
const AtomTypeEntry* AtomTypeSetter::ChooseBestType(Atom* atom, TypingInfoMap& map, std::uint8_t& unique) {
    AtomTypingInfo& info = map[atom];
    std::vector<TypeCandidate>& list = info.candidates;
    unique = 1;
    std::ptrdiff_t best = -1;
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(list.size()) - 1; i >= 0; --i) {
        const TypeCandidate& c = list[static_cast<std::size_t>(i)];
        const AtomTypeEntry* bestType = best >= 0 ? list[static_cast<std::size_t>(best)].type : nullptr;
        std::uint8_t tie = 0;
        const bool wins = IsBetterType(
            atom, atom->GetAtomType(), c.type, bestType, bestType ? bestType->BoundToType : nullptr,
            bestType ? bestType->RectificationType : nullptr,
            static_cast<std::int16_t>(MaxRingOf(bestType) & 0xFF), info.piWeight, tie);
        if (wins && !tie) {
            // The old best lies above `i`, so erasing it leaves `i` valid.
            if (c.confirmed && best >= 0 && best != static_cast<std::ptrdiff_t>(list.size()) - 1)
                list.erase(list.begin() + best);
            unique = 1;
            best = i;
        } else if (wins) {
            // In a tie the earlier entry stays best unless only the new one is confirmed.
            unique = 0;
            if (c.confirmed && !list[static_cast<std::size_t>(best)].confirmed) best = i;
        } else if (best >= 0 && list[static_cast<std::size_t>(best)].confirmed) {
            // The erased entry lies below the best one, whose index therefore drops by one: with
            // best 3 and `i` 1, the best is at 2 afterwards.
            list.erase(list.begin() + i);
            --best;
        }
    }
    return best >= 0 ? list[static_cast<std::size_t>(best)].type : nullptr;
}

// One type with enough ligands is enough. With five real bonds and types of at most four ligands,
// the error says "with at least 5 ligands".
ErrCode AtomTypeSetter::CheckTypesExistFor(const Atom* atom) const {
    const int bonds = atom->CountRealBonds();
    for (const AtomTypeEntry* type : FindTypesForSymbol(atom->GetSymbol()))
        if (type->GetNumLigands() >= bonds) return 0;
    return MakeNoAtomTypeError(atom, bonds);
}

namespace {

// When types with enough ligands exist but none of them fits otherwise, the plain message is used,
// so the result is an error either way.
ErrCode NoTypeError(const AtomTypeSetter& setter, const Atom* atom) {
    if (const ErrCode err = setter.CheckTypesExistFor(atom)) return err;
    return MakeNoAtomTypeErrorPlain(atom);
}

} // namespace

// The map holds this atom alone, so partners are judged by the current types of the neighbours and
// not by their candidates.
ErrCode AtomTypeSetter::ChooseTypeForAtom(Atom* atom) {
    TypingInfoMap map;
    AtomTypingInfo& info = map[atom] = MakeTypingInfo(atom);
    CollectMatchingTypes(atom, info, true);
    if (info.candidates.empty()) CollectMatchingTypes(atom, info, false);
    if (info.candidates.empty()) return NoTypeError(*this, atom);
    RefineCandidates(atom, info, map, true, false, false);
    if (info.candidates.empty()) return NoTypeError(*this, atom);
    std::uint8_t unique = 1;
    const AtomTypeEntry* best = ChooseBestType(atom, map, unique);
    if (info.candidates.size() == 1) {
        atom->SetAtomType(info.candidates.front().type);
        return 0;
    }
    atom->SetAtomType(best);
    // Reported only when the ranking ended in a tie.
    if (!unique && best)
        m_model.ShowStatusString("Guessing the  " + best->Name + "  as  " + atom->GetSymbol(), atom, nullptr,
                                 nullptr, nullptr);
    return 0;
}

// Answers 1 unless the ranking gives back the current type as the clear winner. The atom is not
// changed, and a neighbour of the right element already counts as a partner.
ErrCode AtomTypeSetter::NeedsRetyping(Atom* atom, std::uint8_t& result) {
    result = 1;
    if (!atom->GetAtomType()) return 0;
    TypingInfoMap map;
    AtomTypingInfo& info = map[atom] = MakeTypingInfo(atom);
    CollectMatchingTypes(atom, info, true);
    if (info.candidates.empty()) CollectMatchingTypes(atom, info, false);
    if (info.candidates.empty()) return 0;
    RefineCandidates(atom, info, map, true, false, true);
    if (info.candidates.empty()) return 0;
    std::uint8_t unique = 1;
    const AtomTypeEntry* best = ChooseBestType(atom, map, unique);
    if (best == atom->GetAtomType() && (info.candidates.size() == 1 || unique)) result = 0;
    return 0;
}

// Tests the current type alone, without comparing it to others, and wants a partner of the right
// type on a bond of the right order.
bool AtomTypeSetter::CurrentTypeStillFits(const Atom* atom) {
    const AtomTypeEntry* type = atom->GetAtomType();
    if (!type) return false;
    const AtomTypingInfo info = MakeTypingInfo(atom);
    if (!MatchesAtom(atom, info, type, true)) return false;
    std::uint8_t confirmed = 1;
    return IsBoundToSatisfied(atom, type) || HasBoundToPartner(atom, type, true, false, confirmed);
}

ErrCode AtomTypeSetter::TypeAtomFromCandidates(Atom* atom, TypingInfoMap& map, bool orderFlag) {
    AtomTypingInfo& info = map[atom];
    RefineCandidates(atom, info, map, orderFlag, true, false);
    if (info.candidates.empty()) return NoTypeError(*this, atom);
    std::uint8_t unique = 1;
    ChooseBestType(atom, map, unique);
    // Only a single remaining candidate settles the atom. Otherwise the shortened list stays in
    // the map, and the caller can see progress by its size.
    if (info.candidates.size() == 1) {
        atom->SetAtomType(info.candidates.front().type);
        atom->workMark = 1;
    }
    return 0;
}
