// The whole-model typing passes of AtomTypeSetter: rectification after an edit, typing by the table's
// rule typer, typing of a model read from a file, and typing of the atoms added from an index on.
#include <algorithm>
#include <deque>
#include <stdexcept>

#include "model/building/AtomTypeSetter.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelObject.h"
#include "model/standins/ModelPerception.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"

namespace {

// Null when the atom has no real bond; for a terminal atom this is the one atom it hangs on.
Atom* FirstRealNeighbour(const Atom* atom) {
    const Bond* bond = atom->GetFirstRealBond();
    return bond ? bond->GetOtherAtom(atom) : nullptr;
}

// The model is told before the type changes. Clearing the rectifying mark ends the atom's wait for
// a type, so the clean-up at the end of RectifyAtomTypes passes it over.
void ApplyRectificationType(ConnectionTable& model, const AtomTypeEntry* type, Atom* atom) {
    model.WillModifyAtom(atom);
    atom->SetAtomType(type);
    ApplyAtomTypeProperties(*atom);
    atom->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
    atom->GetDisplayProperties().NotifyOwner();
    atom->rectifyingMark = 0;
}

// With a type, the rectification neighbours take it at once. Without one they lose their type and
// get the rectifying mark, which leaves the decision to the clean-up.
void RetypeRectifierNeighbours(ConnectionTable& model, Atom* atom, const AtomTypeEntry* type) {
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        Atom* other = bond->GetOtherAtom(atom);
        if (!bond->IsRealBond() || !other || other == atom || !other->rectificationFlag) continue;
        if (type) {
            ApplyRectificationType(model, type, other);
        } else {
            other->rectifyingMark = 1;
            other->SetAtomType(nullptr);
        }
    }
}

// Recomputed because a new type on this atom can change whether its neighbours count as
// rectification atoms.
void RefreshNeighbourRectificationFlags(Atom* atom) {
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Atom* other = atom->GetNeighbour(i);
        if (other && other != atom) other->rectificationFlag = other->IsRectificationAtom() ? 1 : 0;
    }
}

bool HasUnsatisfiedMultipleBonds(const Atom* atom) {
    if (!atom->IsHeavyAtom()) return false;
    // The bonds use up the type's pi weight, and any remainder, positive or negative, means a
    // mismatch. Weight 2 is met by one double bond or by two delocalized ones; with single bonds
    // only, 2 remains and the answer is true.
    int score = atom->GetTypePiBondWeight();
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        switch (atom->GetBond(i)->GetBondType()) {
        case kBondDelocalized:
            score -= 1;
            break;
        case kBondDouble:
            score -= 2;
            break;
        case kBondTriple:
            score -= 4;
            break;
        default:
            break;
        }
    }
    return score != 0;
}

ErrCode ReperceiveIfMultipleBondsUnsatisfied(ConnectionTable& model, const Atom* atom) {
    if (!HasUnsatisfiedMultipleBonds(atom)) return 0;
    // Set before the call so that perception sees the bonds as out of date.
    model.m_perceptionNeeded = true;
    return model.PerceiveModel();
}

// True for a terminal atom that has a rectification type although no real neighbour's type names
// it. Such an atom must not keep its type merely because it still matches.
bool IsUnclaimedRectificationType(const Atom* atom) {
    if (atom->CountRealBonds() != 1 || !atom->GetAtomType()) return false;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        const Atom* other = bond->GetOtherAtom(atom);
        if (bond->IsRealBond() && other && other->GetAtomType() &&
            other->GetAtomType()->RectificationType == atom->GetAtomType())
            return false;
    }
    return gBuildingAtomTypeTable && gBuildingAtomTypeTable->IsRectificationType(atom->GetAtomType());
}

// Kinds outside 1, 2, 3 and 5 leave the bond alone. Kind 5 stores order 2 with the delocalized
// type, and a single bond returns early without asking for a new perception.
void SetBondOrderKind(std::int32_t kind, ConnectionTable& model, Bond* bond) {
    switch (kind) {
    case 1:
        bond->SetStoredOrder(1);
        bond->SetBondType(kBondSingle);
        return;
    case 2:
        bond->SetStoredOrder(2);
        bond->SetBondType(kBondDouble);
        break;
    case 3:
        bond->SetStoredOrder(3);
        bond->SetBondType(kBondTriple);
        break;
    case 5:
        bond->SetStoredOrder(2);
        bond->SetBondType(kBondDelocalized);
        break;
    default:
        return;
    }
    model.m_perceptionNeeded = true;
}

// Overwrites the work marks; RectifyAtomTypes reads them right afterwards as "lies in a marked
// fragment".
void MarkFromSelection(ConnectionTable& model) {
    IsAtomObjectF marked;
    BondIsAtomToAtomBondF joined;
    model.MarkConnectedAtoms(marked, joined);
}

} // namespace

// The typer is run on the whole model, but its answers are used only for atoms with work mark 0.
// Atoms that get no type keep mark 0 and are reported, and the pass still returns 0, so callers
// have to look at the types themselves.
ErrCode AtomTypeSetter::TypeAtomsByRules() {
    bool anyToType = false;
    for (const Atom* atom : m_model.GetAtoms())
        anyToType = anyToType || atom->workMark == 0;
    // Tested before the typer is looked for, so a model with nothing to type succeeds without it.
    if (!anyToType) return 0;
    if (!IsModelAtomTypingInstalled())
        return SetErrorText(ErrCustomMessage(), "The rule-based atom typer is not installed.");
    // Stays true only while each real atom has its formal charge set; the typer is told about
    // this.
    bool allExplicit = true;
    for (const Atom* atom : m_model.GetAtoms())
        if (atom->IsRealAtom() && !atom->IsFormalChargeSet()) allExplicit = false;
    std::vector<const AtomTypeEntry*> types;
    try {
        types = GetModelPerceptionBridge().TypeAtoms(m_model, allExplicit);
    } catch (const std::exception& failure) {
        return SetErrorText(ErrCustomMessage(), failure.what());
    }
    for (std::int32_t i = 0; i < m_model.GetNumAtoms(); ++i) {
        Atom* atom = m_model.GetAtom(i);
        if (atom->workMark != 0) continue;
        // The answers go by atom index. A list shorter than the model counts as "no type" for the
        // atoms beyond its end.
        const AtomTypeEntry* type =
            static_cast<std::size_t>(i) < types.size() ? types[static_cast<std::size_t>(i)] : nullptr;
        if (type) {
            atom->SetAtomType(type);
            atom->workMark = 1;
            continue;
        }
        // The code serves only to fetch the message text; it is not passed on to the caller.
        ErrCode err = CheckTypesExistFor(atom);
        if (!err) err = MakeNoAtomTypeErrorPlain(atom);
        if (m_reportErrors) m_model.ShowStatusText(GetErrorMessage(err), atom, nullptr, nullptr, nullptr);
    }
    return 0;
}

// Works in rounds on one connected group of untyped atoms at a time. A round narrows the candidate
// lists; if that neither types an atom nor shortens a list, tentative choices are made for the
// group and exactly one atom is settled from them.
ErrCode AtomTypeSetter::TypeAllAtoms(bool orderFlag, bool useStoredScore) {
    if (const ErrCode err = EnsureTypeIndex()) return err;
    TypingInfoMap map;
    std::vector<Atom*> toType;
    const std::vector<Atom*>& atoms = m_model.GetAtoms();
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
        Atom* atom = *it;
        AtomTypingInfo info = MakeTypingInfo(atom);
        // Atoms that are already settled get a record as well, but no candidates; they are not put
        // on the list to type.
        if (atom->workMark != 0) {
            info.piWeight = static_cast<std::int16_t>(useStoredScore ? atom->typePiWeight
                                                                     : atom->CountPiWeightToUnmarked());
        } else {
            if (useStoredScore) info.piWeight = static_cast<std::int16_t>(atom->typePiWeight);
            toType.push_back(atom);
        }
        map[atom] = std::move(info);
    }
    // toType holds the atoms from the last to the first; the passes walk it "from the last" of the
    // Part's list, which is the model order reversed: keep the model order.
    std::reverse(toType.begin(), toType.end());
    // Done for each atom before any narrowing, because the chain search reads the candidates of
    // neighbours too.
    for (auto it = toType.rbegin(); it != toType.rend(); ++it) {
        AtomTypingInfo& info = map[*it];
        CollectMatchingTypes(*it, info, true);
        if (info.candidates.empty()) CollectMatchingTypes(*it, info, false);
    }
    for (std::size_t i = toType.size(); i-- > 0;) {
        Atom* atom = toType[i];
        if (!map[atom].candidates.empty()) continue;
        ErrCode err = CheckTypesExistFor(atom);
        if (!err) err = MakeNoAtomTypeErrorPlain(atom);
        if (m_reportErrors) m_model.ShowStatusText(GetErrorMessage(err), atom, nullptr, nullptr, nullptr);
        // An atom without candidates counts as settled from here on, with whatever type it has, so
        // that the rounds do not wait for it.
        atom->workMark = 1;
        toType.erase(toType.begin() + static_cast<std::ptrdiff_t>(i));
    }

    std::map<const Atom*, const AtomTypeEntry*> remembered;
    std::vector<Atom*> group;
    std::size_t guard = 0;
    // Grows with the square of the atom count: nine atoms to type allow 64 * 10 * 10 = 6400
    // rounds.
    const std::size_t guardLimit = 64 * (toType.size() + 1) * (toType.size() + 1);
    while (true) {
        if (++guard > guardLimit)
            break; // every round settles an atom or shrinks a list; a bound all the same
        if (group.empty()) {
            // Settled atoms are dropped only from the end; one in the middle goes when it becomes
            // the last.
            while (!toType.empty() && toType.back()->workMark == 1)
                toType.pop_back();
            if (toType.empty()) break;
            // The connected untyped atoms reachable from the list's last atom, breadth first over all bonds.
            std::deque<Atom*> queue{toType.back()};
            std::map<const Atom*, bool> seen{{toType.back(), true}};
            while (!queue.empty()) {
                Atom* atom = queue.front();
                queue.pop_front();
                group.push_back(atom);
                for (int k = 0; k < atom->GetNumBonds(); ++k) {
                    Atom* other = atom->GetNeighbour(k);
                    if (!other || other == atom || other->workMark != 0 || seen[other]) continue;
                    seen[other] = true;
                    queue.push_back(other);
                }
            }
        }
        bool typed = false;
        bool shrank = false;
        // Stops at the first atom that gets a type, since the group is then gathered anew without
        // it.
        for (std::size_t i = group.size(); i-- > 0 && !typed;) {
            Atom* atom = group[i];
            if (atom->workMark != 0) continue;
            const std::size_t before = map[atom].candidates.size();
            if (const ErrCode err = TypeAtomFromCandidates(atom, map, orderFlag)) return err;
            if (atom->workMark == 1) typed = true;
            if (map[atom].candidates.size() < before) shrank = true;
        }
        if (typed) {
            // A settled atom may split the group, so the next round starts from the last atom that
            // is still open.
            group.clear();
            continue;
        }
        // A shorter list can rule out candidates of the neighbours, so the same group is narrowed
        // again before anything is guessed.
        if (shrank) continue;

        // Tentative choices.
        auto uniqueBest = [&](Atom* atom, std::uint8_t& unique) {
            // ChooseBestType erases beaten candidates. The list is put back because a tentative
            // choice must not cost the atom its other options.
            AtomTypingInfo saved = map[atom];
            const AtomTypeEntry* best = ChooseBestType(atom, map, unique);
            map[atom] = std::move(saved);
            return best;
        };
        // Atoms whose best choice is (not) unique take it tentatively with the mark; those whose partner
        // chain then fails take mark 3. True when some atom kept the mark.
        // A terminal atom whose typed neighbour names a rectification type that the atom's candidate of that
        // type does not pair back with.
        auto neighbourConflicts = [&](const Atom* atom) {
            if (atom->CountRealBonds() != 1) return false;
            const Atom* neighbour = FirstRealNeighbour(atom);
            if (!neighbour || neighbour->workMark == 0 || !neighbour->GetAtomType()) return false;
            const AtomTypeEntry* wanted = neighbour->GetAtomType()->RectificationType;
            if (!wanted) return false;
            const std::vector<TypeCandidate>& list = map[atom].candidates;
            // The first entry of the wanted type, seen from the end, decides; a list without that
            // type is no conflict.
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (it->type == wanted) return it->type->RectificationType != neighbour->GetAtomType();
            return false;
        };
        // Runs in steps over the whole group: assign the best types, take back conflicting ones,
        // then test the partner chains. The chain test needs the tentative types of all atoms in
        // place, so the steps cannot be merged into one loop.
        auto tentative = [&](bool wantUnique, std::int32_t mark) {
            for (Atom* atom : group) {
                if (atom->workMark != 0) continue;
                std::uint8_t unique = 1;
                const AtomTypeEntry* best = uniqueBest(atom, unique);
                if ((unique != 0) != wantUnique || !best) continue;
                if (!wantUnique && neighbourConflicts(atom)) continue;
                // The old type must be stored before the overwrite, as it is put back once the
                // atom to settle is known.
                remembered[atom] = atom->GetAtomType();
                atom->workMark = mark;
                atom->SetAtomType(best);
            }
            // Tested a second time because the neighbour may have received its tentative type only
            // after the atom was looked at.
            if (!wantUnique) {
                for (Atom* atom : group) {
                    if (atom->workMark != mark || !neighbourConflicts(atom)) continue;
                    atom->workMark = 0;
                    atom->SetAtomType(remembered[atom]);
                }
            }
            bool kept = false;
            for (Atom* atom : group) {
                if (atom->workMark != mark) continue;
                std::uint8_t confirmed = 1;
                // With the satisfied flag at 0, the check searches for an actual partner instead
                // of accepting the candidate by its flag.
                const TypeCandidate candidate{atom->GetAtomType(), 0, 0};
                if (!CheckBoundToChain(atom, candidate, map, orderFlag, confirmed, 0))
                    atom->workMark = 3;
                else
                    kept = true;
            }
            return kept;
        };
        // Ambiguous choices are tried only when no clear one kept its mark. Afterwards 4 stands
        // for a clear choice, 2 for an ambiguous one and 3 for a failed partner chain.
        if (!tentative(true, 4)) tentative(false, 2);
        // The atom to settle.
        Atom* pick = nullptr;
        Atom* pickUnfound = nullptr;
        std::uint32_t flags = 0;
        std::uint32_t flagsUnfound = 0;
        // `word` records the strongest class met so far: 0x80 for two types that name each other
        // as partners, 0x40 for a type with a ring limit, 0x20 for a clear choice. An atom
        // replaces the pick only if it brings in a class not yet recorded and not outranked.
        auto prefer = [](const AtomTypeEntry* type, std::int32_t mark, std::uint32_t& word) {
            if (word & 0x80) return false;
            if (type->BoundToType && type->BoundToType->BoundToType == type) {
                word |= 0x80;
                return true;
            }
            if (type->MaxRing > 0) {
                if (word & 0x40) return false;
                word |= 0x40;
                return true;
            }
            if (mark == 4 && !(word & 0x60)) {
                word |= 0x20;
                return true;
            }
            return false;
        };
        for (std::size_t i = group.size(); i-- > 0;) {
            Atom* atom = group[i];
            const std::int32_t mark = atom->workMark;
            if (mark == 2 || mark == 4) {
                // The first atom is taken without a call to `prefer`, so no class is recorded for
                // it and a later atom of the same class can still replace it.
                if (!pick || prefer(atom->GetAtomType(), mark, flags)) pick = atom;
            } else if (mark == 3) {
                if (!pickUnfound || prefer(atom->GetAtomType(), mark, flagsUnfound)) pickUnfound = atom;
            }
        }
        std::map<const Atom*, const AtomTypeEntry*> picked;
        // Every tentative choice is undone before one is made final. The atoms that were not
        // chosen must start the next round open, or their guesses would count as facts for their
        // neighbours.
        for (Atom* atom : group) {
            if (atom->workMark == 0 || atom->workMark == 1) continue;
            picked[atom] = atom->GetAtomType();
            atom->workMark = 0;
            atom->SetAtomType(remembered[atom]);
        }
        Atom* chosen = pick ? pick : pickUnfound;
        // With no choice at all, the group is closed without types; leaving the marks at 0 would
        // bring the same group back in the next round.
        if (!chosen) {
            for (Atom* atom : group) {
                atom->SetAtomType(nullptr);
                atom->workMark = 1;
            }
            group.clear();
            continue;
        }
        chosen->SetAtomType(picked[chosen]);
        // Reported only when the choice comes from atoms whose partner chain failed.
        if (!pick && chosen->GetAtomType())
            m_model.ShowStatusString("Guessing the atom type of " + chosen->GetSymbol() + " as " +
                                         chosen->GetAtomType()->Name,
                                     chosen, nullptr, nullptr, nullptr);
        chosen->workMark = 1;
        // The open neighbours are narrowed at once against the new type, and those left with one
        // candidate are settled too.
        for (int k = 0; k < chosen->GetNumBonds(); ++k) {
            Atom* other = chosen->GetNeighbour(k);
            if (!other || other == chosen || other->workMark != 0) continue;
            if (const ErrCode err = TypeAtomFromCandidates(other, map, orderFlag)) return err;
        }
        group.clear();
    }
    return 0;
}

// Gives types to the untyped atoms from index `start` on by means of the rule typer. The local
// setter holds its index reference until the function returns.
ErrCode ConnectionTable::TypeAtomsFrom(std::int32_t start) {
    AtomTypeSetter setter(*this);
    const std::int32_t count = GetNumAtoms();
    std::vector<const AtomTypeEntry*> saved(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> kept(static_cast<std::size_t>(count), 1);
    std::vector<std::uint8_t> savedFlag(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = GetAtom(i);
        saved[static_cast<std::size_t>(i)] = atom->GetAtomType();
        const bool toType = i >= start && !atom->GetAtomType();
        if (toType && atom->IsBuildMarkClear()) kept[static_cast<std::size_t>(i)] = 0;
        // Work mark 0 is what makes TypeAtomsByRules store a type, so an atom that already has one
        // is protected by mark 1.
        if (i >= start) atom->workMark = atom->GetAtomType() ? 1 : 0;
    }
    // Has to come before the typing, since the search for an error message looks up types in the
    // index.
    if (const ErrCode err = setter.Prepare(false)) return err;
    for (std::int32_t i = 0; i < std::min(start, count); ++i) {
        Atom* atom = GetAtom(i);
        if (kept[static_cast<std::size_t>(i)]) {
            atom->workMark = 1;
        } else if (atom->GetAtomType() && atom->CountBondMultiplicity(false) == atom->GetTypePiBondWeight()) {
            atom->workMark = 1;
        } else {
            atom->workMark = 0;
            savedFlag[static_cast<std::size_t>(i)] = atom->rectificationFlag;
            atom->SetAtomType(nullptr);
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t i = 0; i < std::min(start, count); ++i) {
            Atom* atom = GetAtom(i);
            if (!atom->workMark || kept[static_cast<std::size_t>(i)]) continue;
            std::uint8_t needs = 0;
            if (const ErrCode err = setter.NeedsRetyping(atom, needs)) return err;
            if (!needs) continue;
            atom->workMark = 0;
            savedFlag[static_cast<std::size_t>(i)] = atom->rectificationFlag;
            atom->SetAtomType(nullptr);
            changed = true;
        }
    }
    if (const ErrCode err = setter.TypeAtomsByRules()) return err;
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = GetAtom(i);
        if (savedFlag[static_cast<std::size_t>(i)] && atom->GetAtomType()) {
            const Atom* neighbour = FirstRealNeighbour(atom);
            if (!neighbour || !neighbour->GetAtomType() ||
                neighbour->GetAtomType()->RectificationType != atom->GetAtomType())
                atom->SetAtomType(nullptr);
        }
    }
    // New types can change which atoms are rectification atoms, so the flags count as out of date.
    m_rectificationDirty = true;
    for (std::int32_t i = 0; i < count; ++i) {
        Atom* atom = GetAtom(i);
        // Atoms whose build mark is set keep the properties they have.
        if (!atom->IsBuildMarkClear()) continue;
        ApplyAtomTypeProperties(*atom);
    }
    return 0;
}

// Finds the atoms whose type no longer fits, clears and retypes them, then for scope 1 makes sure
// that bound-to partners exist, and at last tidies the rectification atoms. Errors after the
// set-up go through `finish`, which puts the old types back.
ErrCode AtomTypeSetter::RectifyAtomTypes(std::int32_t scope, bool allowNewPartners, bool applyStandards,
                                         bool fillValences, bool, std::uint8_t& changed) {
    ConnectionTable& model = m_model;
    // An empty model returns before `changed` is written, so the caller's value stands.
    if (model.GetNumAtoms() == 0) return 0;
    changed = 0;
    const bool autoRectify = model.GetBuildingOptions().autoRectify != 0;

    // Previous types by atom: atoms may be added, removed and reordered during the run.
    std::map<const Atom*, const AtomTypeEntry*> previous;
    for (const Atom* atom : model.GetAtoms())
        previous[atom] = atom->GetAtomType();
    MarkFromSelection(model);

    // `keepType` 1 means that the atom's type is not to be chosen anew, `pending` stays 1 until
    // the atom is found to need typing, and `seen` keeps a neighbour from being stacked twice by
    // the first scan.
    std::map<const Atom*, std::uint8_t> keepType;
    std::map<const Atom*, std::uint8_t> pending;
    std::map<const Atom*, std::uint8_t> seen;
    for (Atom* atom : model.GetAtoms()) {
        const bool inMarkedFragment = atom->workMark != 0;
        // Scope 1 keeps the selected atoms and those outside the marked fragments, so the
        // unselected rest of a fragment adapts to the selection. Otherwise whole marked fragments
        // may change.
        if (scope == 1)
            keepType[atom] = (atom->selectedMark || !inMarkedFragment) ? 1 : 0;
        else
            keepType[atom] = inMarkedFragment ? 0 : 1;
        pending[atom] = 1;
        seen[atom] = 0;
        // The mark changes its meaning here: until now "in a marked fragment", from now on 1 for
        // settled and 0 for to be typed.
        atom->workMark = 1;
    }

    ErrCode err = 0;
    // Works on the atoms present now: types go back to their recorded values, but atoms removed
    // during the run do not return.
    auto restore = [&]() {
        const std::vector<Atom*>& atoms = model.GetAtoms();
        for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
            auto p = previous.find(*it);
            if (p != previous.end() && p->second != (*it)->GetAtomType())
                ApplyRectificationType(model, p->second, *it);
        }
        for (Atom* atom : model.GetAtoms())
            atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
    };
    auto finish = [&](ErrCode code) {
        if (code) restore();
        model.MarkDocumentModified();
        return code;
    };
    // Charges are copied from the types first; otherwise a differing partial charge alone would
    // make NeedsRetyping reject a type that is fine.
    if ((err = Prepare(true))) return finish(err);

    bool work = false;
    std::vector<Atom*> stack;
    auto clearForTyping = [&](Atom* atom) {
        atom->workMark = 0;
        model.WillModifyAtom(atom);
        // Must be read while the atom still has its type, as the mark carries over that this was a
        // rectification atom.
        atom->rectifyingMark = atom->rectificationFlag;
        atom->SetAtomType(nullptr);
    };
    for (Atom* atom : model.GetAtoms()) {
        // An atom that comes in with the mark is already waiting for a type, so it is entered
        // without further tests.
        if (atom->rectifyingMark) {
            pending[atom] = 0;
            if (!keepType[atom]) atom->workMark = 0;
            work = true;
            continue;
        }
        bool needs = false;
        if (atom->GetAtomType()) {
            const Atom* neighbour = FirstRealNeighbour(atom);
            // A rectification atom depends on the atom it hangs on: once that one is to be
            // retyped, its own type is open as well.
            if (atom->rectificationFlag && neighbour && neighbour->workMark == 0) {
                needs = true;
            } else if (scope == 1 && !atom->selectedMark) {
                // With scope 1 an unselected atom is not examined further here; the stack below
                // reaches it when a neighbour turns out to need a type.
                continue;
            } else if (HasUnsatisfiedMultipleBonds(atom)) {
                needs = true;
            } else {
                std::uint8_t retype = 0;
                if ((err = NeedsRetyping(atom, retype))) return finish(err);
                // The two tests complement each other: NeedsRetyping accepts a neighbour of the
                // right element as partner, while CurrentTypeStillFits wants the partner's type
                // itself.
                needs = retype ? true : !CurrentTypeStillFits(atom);
            }
        } else {
            needs = true;
        }
        if (!needs) continue;
        pending[atom] = 0;
        work = true;
        // A kept atom does not lose its type, but its neighbours are stacked all the same, because
        // they may have to adapt to it.
        if (!keepType[atom]) clearForTyping(atom);
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            const Bond* bond = atom->GetBond(i);
            Atom* other = bond->GetOtherAtom(atom);
            if (!bond->IsRealBond() || !other || other == atom || other->workMark == 0 || seen[other])
                continue;
            seen[other] = 1;
            stack.push_back(other);
        }
    }
    // Spreads the clearing outwards, as a cleared atom can take the partner away from its
    // neighbours. The loop ends because neighbours are stacked only when an atom is cleared, and a
    // cleared atom is skipped from then on.
    while (!stack.empty()) {
        Atom* atom = stack.back();
        stack.pop_back();
        if (atom->workMark == 0 || keepType[atom]) continue;
        std::uint8_t retype = 0;
        if ((err = NeedsRetyping(atom, retype))) return finish(err);
        const Atom* neighbour = FirstRealNeighbour(atom);
        const bool keeps = !retype && CurrentTypeStillFits(atom) &&
                           !(atom->rectificationFlag && neighbour && neighbour->workMark == 0) &&
                           !IsUnclaimedRectificationType(atom);
        if (keeps) continue;
        pending[atom] = 0;
        clearForTyping(atom);
        for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
            const Bond* bond = atom->GetBond(i);
            Atom* other = bond->GetOtherAtom(atom);
            if (bond->IsRealBond() && other && other != atom && other->workMark != 0) stack.push_back(other);
        }
    }
    // Nothing to retype: `changed` is 0, and the partner stage and clean-up are skipped.
    if (!work) return finish(0);

    // Kept atoms count as settled even if they were found in need, so the rule typer does not
    // touch them; for scope 1 the partner stage looks at the selected ones.
    for (Atom* atom : model.GetAtoms())
        atom->workMark = (pending[atom] || keepType[atom]) ? 1 : 0;
    if ((err = TypeAtomsByRules())) return finish(err);
    for (Atom* atom : model.GetAtoms()) {
        // A rectification atom may keep its new type only if the neighbour's type names it.
        // Otherwise it stays marked and untyped for the clean-up.
        if (!atom->rectifyingMark || !atom->GetAtomType()) continue;
        const Atom* neighbour = FirstRealNeighbour(atom);
        if (neighbour && neighbour->GetAtomType() &&
            neighbour->GetAtomType()->RectificationType == atom->GetAtomType())
            atom->rectifyingMark = 0;
        else
            atom->SetAtomType(nullptr);
    }
    for (Atom* atom : model.GetAtoms()) {
        if (atom->GetAtomType() == previous[atom]) continue;
        ApplyAtomTypeProperties(*atom);
        changed = 1;
        // A type that was just assigned is fixed for the partner stage, which then adapts the
        // neighbours instead of choosing again.
        keepType[atom] = 1;
    }
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    {
        const std::vector<Atom*>& atoms = model.GetAtoms();
        for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
            Atom* atom = *it;
            if (atom->GetAtomType() != previous[atom] && atom->rectificationFlag &&
                model.IsAtomVisible(atom)) {
                atom->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
                atom->GetDisplayProperties().NotifyOwner();
            }
        }
    }

    if (scope == 1) {
        // Partner stage: every type's bound-to partner must exist.
        std::map<const Atom*, std::uint8_t> queued;
        // `queued` lets an atom enter the queue once; `visited` marks atoms that have been handled
        // and may no longer be turned into someone's partner.
        std::map<const Atom*, std::uint8_t> visited;
        std::vector<Atom*> queue;
        for (Atom* atom : model.GetAtoms())
            if (atom->selectedMark) {
                queue.push_back(atom);
                queued[atom] = 1;
            }
        // Counts the multiple bonds again for the atoms as they are now. The index reference is
        // already held, so this does not raise its count.
        if ((err = Prepare(false))) return finish(err);
        auto enqueueNeighbours = [&](Atom* atom) {
            for (int i = 0; i < atom->GetNumBonds(); ++i) {
                Atom* other = atom->GetNeighbour(i);
                if (other && other != atom && !queued[other]) {
                    queued[other] = 1;
                    queue.push_back(other);
                }
            }
        };
        // Turns a neighbour into the wanted partner, including its own rectification atoms and the
        // order of the joining bond. The partner is queued so that its own bound-to type gets
        // checked, and marked as kept and visited so that no other atom claims it.
        auto makePartner = [&](Atom* atom, Atom* partner, Bond* bond, const AtomTypeEntry* wanted,
                               std::int32_t orderKind) -> ErrCode {
            ApplyRectificationType(model, wanted, partner);
            if (autoRectify)
                RetypeRectifierNeighbours(model, partner, wanted->RectificationType);
            else
                RefreshNeighbourRectificationFlags(partner);
            partner->rectificationFlag = partner->IsRectificationAtom() ? 1 : 0;
            SetBondOrderKind(orderKind, model, bond);
            if (!queued[partner]) {
                queued[partner] = 1;
                queue.push_back(partner);
            }
            visited[partner] = 1;
            keepType[partner] = 1;
            changed = 1;
            (void)atom;
            return ReperceiveIfMultipleBondsUnsatisfied(model, partner);
        };
        // Indexed rather than iterated, because the queue grows while it is worked through. The
        // bound of 4 * 1024 * 1024 = 4194304 steps ends the loop in any case.
        for (std::size_t q = 0; q < queue.size() && q < 4u * 1024u * 1024u; ++q) {
            Atom* atom = queue[q];
            visited[atom] = 1;
            if (!atom->GetAtomType() || atom->rectifyingMark) continue;
            const AtomTypeEntry* type = atom->GetAtomType();
            const AtomTypeEntry* wanted = type->BoundToType;
            const std::int32_t orderKind = type->BoundToOrder;
            bool searchPartner = false;
            // The type is fixed, so if it names a partner, a neighbour has to supply it.
            if (keepType[atom]) {
                if (!wanted) continue;
                enqueueNeighbours(atom);
                bool present = false;
                for (int i = 0; i < atom->GetNumBonds() && !present; ++i) {
                    const Bond* bond = atom->GetBond(i);
                    const Atom* other = bond->GetOtherAtom(atom);
                    // Both the exact type and the bond order must agree; a partner on a bond of
                    // another order does not count.
                    present = other && other->GetAtomType() == wanted && bond->MatchesOrderKind(orderKind);
                }
                if (present) continue;
                Atom* partner = nullptr;
                Bond* partnerBond = nullptr;
                for (int i = 0; i < atom->GetNumBonds() && !partner; ++i) {
                    Bond* bond = atom->GetBond(i);
                    Atom* other = bond->GetOtherAtom(atom);
                    if (!bond->IsRealBond() || !other || other == atom || keepType[other] || visited[other])
                        continue;
                    // The neighbour must be of the partner's element and have no more heavy
                    // neighbours than that type has ligands: with a type of three ligands, a
                    // neighbour with four heavy neighbours is passed over.
                    if (other->GetSymbol() != wanted->Symbol ||
                        other->CountHeavyNeighbours() > wanted->GetNumLigands())
                        continue;
                    partner = other;
                    partnerBond = bond;
                }
                if (partner) {
                    if ((err = makePartner(atom, partner, partnerBond, wanted, orderKind)))
                        return finish(err);
                    continue;
                }
                searchPartner = true;
            } else if (!CurrentTypeStillFits(atom) || HasUnsatisfiedMultipleBonds(atom)) {
                // The atom passed the first scan but no longer fits, so it may choose again. Its
                // rectification neighbours are marked and lose their types first, which keeps them
                // out of the ligand count in MatchesAtom.
                if (pending[atom]) {
                    for (int i = 0; i < atom->GetNumBonds(); ++i) {
                        Atom* other = atom->GetNeighbour(i);
                        if (other && other != atom && other->rectificationFlag) {
                            other->rectifyingMark = 1;
                            other->SetAtomType(nullptr);
                        }
                    }
                    if ((err = ChooseTypeForAtom(atom))) return finish(err);
                    keepType[atom] = 1;
                    // Applied again to the type just chosen, to bring the atom's properties and
                    // display in line with it.
                    ApplyRectificationType(model, atom->GetAtomType(), atom);
                    changed = 1;
                    RefreshNeighbourRectificationFlags(atom);
                    atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
                    enqueueNeighbours(atom);
                    continue;
                }
                searchPartner = true;
            } else {
                // The type fits, but a better one may exist now. Neighbours whose own types are
                // doubtful are hidden during the choice and get their types back afterwards, so
                // that a wrong neighbour does not decide it.
                std::vector<std::pair<Atom*, const AtomTypeEntry*>> rememberedTypes;
                for (int i = 0; i < atom->GetNumBonds(); ++i) {
                    Atom* other = atom->GetNeighbour(i);
                    if (!other || other == atom) continue;
                    rememberedTypes.emplace_back(other, other->GetAtomType());
                    if (!other->rectifyingMark && !keepType[other] &&
                        (!CurrentTypeStillFits(other) || HasUnsatisfiedMultipleBonds(other))) {
                        other->rectifyingMark = other->rectificationFlag;
                        other->SetAtomType(nullptr);
                    }
                }
                const AtomTypeEntry* before = atom->GetAtomType();
                if ((err = ChooseTypeForAtom(atom))) return finish(err);
                // Only a real change is fixed and passed on; queueing the neighbours in any case
                // would grow the work without need.
                if (atom->GetAtomType() != before) {
                    keepType[atom] = 1;
                    enqueueNeighbours(atom);
                    ApplyRectificationType(model, atom->GetAtomType(), atom);
                }
                // Restores each neighbour that was looked at, not only the hidden ones, and clears
                // their rectifying marks.
                for (auto& [other, remembered] : rememberedTypes) {
                    other->SetAtomType(remembered);
                    other->rectifyingMark = 0;
                }
                atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
                continue;
            }
            if (!searchPartner) continue;
            // Partner search for the remaining cases.
            if (wanted) {
                Atom* partner = nullptr;
                Bond* partnerBond = nullptr;
                // Looser than the search above: it takes an untyped neighbour or a rectification
                // atom without comparing elements, since such an atom can still become the wanted
                // type. Neighbours with another settled type are passed over.
                for (int i = 0; i < atom->GetNumBonds() && !partner; ++i) {
                    Bond* bond = atom->GetBond(i);
                    Atom* other = bond->GetOtherAtom(atom);
                    if (!bond->IsRealBond() || !other || other == atom || keepType[other] || visited[other])
                        continue;
                    if (other->GetAtomType() && !other->rectificationFlag) continue;
                    partner = other;
                    partnerBond = bond;
                }
                if (partner) {
                    if ((err = makePartner(atom, partner, partnerBond, wanted, orderKind)))
                        return finish(err);
                    continue;
                }
                // A new atom needs a free valence, and either the caller's permission or a
                // selected atom to attach to.
                if (atom->HasFreeValenceFor(type) && (allowNewPartners || atom->selectedMark)) {
                    Atom* added = nullptr;
                    // A nonzero code and a missing atom are treated alike and end the run with the
                    // old types restored.
                    if (model.AddBondedAtom(atom, wanted, 0, true, autoRectify ? 1 : 0, &added, nullptr) ||
                        !added)
                        return finish(ErrInvalidData());
                    if (Bond* bond = FindBondBetween(atom, added)) {
                        // Differs from SetBondOrderKind for other kinds: the stored order becomes
                        // 0, and a new perception is asked for with each kind except 1.
                        switch (orderKind) {
                        case 1:
                            bond->SetStoredOrder(1);
                            bond->SetBondType(kBondSingle);
                            break;
                        case 2:
                            bond->SetStoredOrder(2);
                            bond->SetBondType(kBondDouble);
                            break;
                        case 3:
                            bond->SetStoredOrder(3);
                            bond->SetBondType(kBondTriple);
                            break;
                        case 5:
                            bond->SetStoredOrder(2);
                            bond->SetBondType(kBondDelocalized);
                            break;
                        default:
                            bond->SetStoredOrder(0);
                            break;
                        }
                        if (orderKind != 1) model.m_perceptionNeeded = true;
                    }
                    // A recorded type of null makes the new atom count as changed at the end. The
                    // same entry for the atom it was attached to brings that one into the valence
                    // filling too.
                    previous[added] = nullptr;
                    queued[added] = 1;
                    queue.push_back(added);
                    keepType[added] = 1;
                    pending[added] = 0;
                    previous[atom] = nullptr;
                    changed = 1;
                    continue;
                }
            }
            // No partner could be found or added, so the atom itself has to give way and take
            // another type; a kept atom stays as it is.
            if (!keepType[atom]) {
                if ((err = ChooseTypeForAtom(atom))) return finish(err);
                keepType[atom] = 1;
                ApplyRectificationType(model, atom->GetAtomType(), atom);
                changed = 1;
                RefreshNeighbourRectificationFlags(atom);
            }
            // The neighbours are checked even if the atom did not change, because their partners
            // may be missing as well.
            enqueueNeighbours(atom);
        }
    }

    // Clean-up of rectification atoms and lone pairs.
    std::int32_t lowestRemoved = model.GetNumAtoms();
    // Runs from the end so that a removal does not shift atoms still to be visited. The test
    // inside skips indexes that removals have left beyond the end.
    for (std::int32_t i = model.GetNumAtoms() - 1; i >= 0; --i) {
        if (i >= model.GetNumAtoms()) continue;
        Atom* atom = model.GetAtom(i);
        bool remove = false;
        // The neighbour decides about a waiting atom: if it is waiting too, the old type returns;
        // if its type names a rectification type, the atom takes that. With no neighbour, or one
        // whose type names none, the atom is removed, but only under automatic rectification. Next
        // to an untyped neighbour it is left alone.
        if (atom->rectifyingMark) {
            Atom* neighbour = FirstRealNeighbour(atom);
            if (!neighbour) {
                remove = autoRectify;
            } else if (neighbour->rectifyingMark) {
                atom->SetAtomType(previous[atom]);
                atom->rectifyingMark = 0;
            } else if (neighbour->GetAtomType() && neighbour->GetAtomType()->RectificationType) {
                ApplyRectificationType(model, neighbour->GetAtomType()->RectificationType, atom);
            } else if (neighbour->GetAtomType()) {
                remove = autoRectify;
            }
        } else if (atom->IsLonePair() && atom->GetNumBonds() > 0) {
            // A lone pair belongs to the type its owner had, so it goes when that type has
            // changed.
            const Atom* owner = atom->GetNeighbour(0);
            remove = autoRectify && owner && owner->GetAtomType() != previous[owner];
        }
        if (remove) {
            // Erased before the removal, so that the map does not keep a pointer to an atom that
            // is gone.
            previous.erase(atom);
            model.RemoveAtom(atom);
            lowestRemoved = std::min(lowestRemoved, i);
            changed = 1;
        }
    }
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    // Sorting is needed only when atoms remain at or after the lowest removed index. With ten
    // atoms, removing 7 and 9 leaves eight and sorts from 7; removing just 9 leaves nine, and
    // nothing follows it.
    if (lowestRemoved < model.GetNumAtoms() &&
        SortAtomsForZMatrixFrom(model, lowestRemoved, autoRectify ? 1 : 0))
        return finish(ErrInvalidData());

    if (changed) {
        (void)applyStandards; // the model's standard-measurement step for marked atoms changes nothing
        std::vector<Atom*> changedAtoms;
        for (Atom* atom : model.GetAtoms()) {
            auto p = previous.find(atom);
            // The work marks left behind show which atoms changed. An atom without a recorded type
            // counts as changed.
            atom->workMark = (p == previous.end() || p->second != atom->GetAtomType()) ? 1 : 0;
            if (atom->workMark) changedAtoms.push_back(atom);
        }
        // Comes last because the filling depends on the final types. It walks the list collected
        // above and not the model's own atoms, whose list can grow while valences are filled.
        if (autoRectify && fillValences) {
            InternalCoordinateBuilder builder(model);
            for (Atom* atom : changedAtoms) {
                if (!atom->CanBeRectified()) continue;
                Atom* filled = atom;
                if (builder.FillOpenValences(filled)) return finish(ErrInvalidData());
            }
        }
    }
    return finish(0);
}
