/*
 * Assigns each atom of a molecule a type from the atom-type table, by a depth-first search that
 * backtracks when an entry's demand on a bonded partner is not met. BuildCandidateIndex must run
 * first; it groups the entries by symbol, highest score first. TypeAll then starts TypeAtom for
 * atom after atom, optionally repeats this for untyped atoms with a looser charge rule, and ends
 * with the types that neighbours dictate to terminal atoms. The calls share result_, addressed by
 * atom index, a path listing the atoms typed by the current search so that they can be undone, and
 * a step count that stops a search that grows too long.
 */
#include "forcefield/typing/VrtOldAtomTypeSetter.h"

#include <algorithm>

namespace {

bool IsHydrogenSymbol(const std::string& symbol) {
    return symbol == "H" || symbol == "D";
}

// Steps a typing call may take per atom, and at least: ordinary molecules take a few dozen per atom.
constexpr std::uint64_t kStepsPerAtom = 256;
// The fixed share, 65536 steps, which gives small molecules room to backtrack.
constexpr std::uint64_t kMinimumSteps = 1u << 16;

} // namespace

// One pending call of the search: the atom, its position on the path, the candidate to try next and, while
// a candidate waits on its partners, the range of its partners in the shared list and the next to try.
struct VrtOldAtomTypeSetter::Frame {
    VrtAtom* atom;
    std::size_t depth;
    // Points into candidates_, so the index must not be rebuilt while a search runs.
    const std::vector<const AtomTypeEntry*>* list = nullptr;
    std::size_t nextEntry = 0;
    const AtomTypeEntry* entry = nullptr; // the candidate waiting on partners; null between candidates
    // Kept as positions rather than pointers, because the shared list can move when a deeper frame
    // appends to it.
    std::size_t partnersBegin = 0;
    std::size_t partnersEnd = 0;
    std::size_t nextPartner = 0;
    VrtAtom* partner = nullptr; // the partner being typed; null until the first
    bool started = false;
};

// Only stores the table; until BuildCandidateIndex has run, no symbol has candidates.
VrtOldAtomTypeSetter::VrtOldAtomTypeSetter(CqvTblAtomType* table) : table_(table) {}

VrtOldAtomTypeSetter::~VrtOldAtomTypeSetter() = default;

// Ranks demanding entries first, so that a general one does not take an atom a specific one fits.
// An entry with Double 1, a bound type other than hydrogen and a ring size scores 20 + 15 + 1 =
// 36; one without such demands scores 0.
int VrtOldAtomTypeSetter::CandidateScore(const AtomTypeEntry* entry) {
    int score = 20 * (entry->Double + entry->Triple + entry->Delocalized);
    if (entry->BoundToType) score += IsHydrogenSymbol(entry->BoundToType->Symbol) ? 10 : 15;
    if (entry->MaxRing > 0) score += 1;
    return score;
}

// The comparison must stay strict, since sorting requires that equal scores give false both ways.
bool VrtOldAtomTypeSetter::IsHigherCandidate(const AtomTypeEntry* a, const AtomTypeEntry* b) {
    return CandidateScore(a) > CandidateScore(b);
}

void VrtOldAtomTypeSetter::BuildCandidateIndex() {
    // Cleared first, so that building the index again does not list entries twice.
    candidates_.clear();
    table_->EnsureLoaded();
    for (const AtomTypeEntry* entry : table_->GetEntries())
        candidates_[entry->Symbol].push_back(entry);
    // Stable, so that entries of equal score are tried in the order the table lists them.
    for (auto& [symbol, list] : candidates_)
        std::stable_sort(list.begin(), list.end(), IsHigherCandidate);
}

const std::vector<const AtomTypeEntry*>& VrtOldAtomTypeSetter::Candidates(const std::string& symbol) const {
    // Static, because a reference to it is returned for symbols without candidates.
    static const std::vector<const AtomTypeEntry*> none;
    const auto it = candidates_.find(symbol);
    return it == candidates_.end() ? none : it->second;
}

// For 100 atoms this gives 65536 + 25600 = 91136 steps; a negative count is treated as 0.
std::uint64_t VrtOldAtomTypeSetter::StepBudget(int atoms) {
    return kMinimumSteps + kStepsPerAtom * static_cast<std::uint64_t>(std::max(atoms, 0));
}

void VrtOldAtomTypeSetter::ResetRun(VrtConnectionTable& model) {
    steps_ = 0;
    budget_ = StepBudget(model.GetNumAtoms());
    failed_ = false;
    failure_.clear();
    frames_.clear();
    partners_.clear();
}

// The returned reference is to the setter's own result list, which the next call overwrites.
const std::vector<const AtomTypeEntry*>&
VrtOldAtomTypeSetter::TypeAtoms(VrtConnectionTable& model, bool useFormalCharge, bool secondPass) {
    result_.assign(static_cast<std::size_t>(std::max(model.GetNumAtoms(), 0)), nullptr);
    TypeAll(model, useFormalCharge, secondPass);
    return result_;
}

// A seeded atom is not searched again, though the closing pass of TypeAll can still replace its
// type. Seeds are padded with null or cut to the number of atoms.
std::vector<const AtomTypeEntry*>&
VrtOldAtomTypeSetter::TypeAtomsSeeded(VrtConnectionTable& model, std::vector<const AtomTypeEntry*>& seeds,
                                      bool useFormalCharge, bool secondPass) {
    result_ = seeds;
    result_.resize(static_cast<std::size_t>(std::max(model.GetNumAtoms(), 0)), nullptr);
    TypeAll(model, useFormalCharge, secondPass);
    seeds = result_;
    return seeds;
}

void VrtOldAtomTypeSetter::TypeAll(VrtConnectionTable& model, bool useFormalCharge, bool secondPass) {
    ResetRun(model);
    useFormalCharge_ = useFormalCharge;
    // The first pass uses the strict charge rule, whatever the caller asked for.
    secondPass_ = false;
    const int count = model.GetNumAtoms();
    result_.resize(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    for (int i = 0; i < count; ++i) {
        // Results are kept by atom index; a table whose atoms answer other indexes cannot be typed.
        if (model.GetAtom(i)->GetIndex() == i) continue;
        failed_ = true;
        failure_ = "Atom typing needs atom " + std::to_string(i) + " to answer index " + std::to_string(i);
        return;
    }
    std::vector<VrtAtom*> path;
    for (int i = 0; i < count && !failed_; ++i) {
        TypeAtom(model, model.GetAtom(i), 0, path);
        path.clear();
    }
    // EntryFits now also admits entries of charge 0 for an atom of any charge. Types found in the
    // first pass are kept and can serve as partners.
    if (secondPass && !failed_) {
        secondPass_ = true;
        for (int i = 0; i < count && !failed_; ++i) {
            if (result_[static_cast<std::size_t>(i)]) continue;
            TypeAtom(model, model.GetAtom(i), 0, path);
            path.clear();
        }
    }
    // A terminal atom may have been typed before its neighbour was; now that the neighbour's type
    // is settled, its rectification type replaces the earlier choice.
    for (int i = 0; i < count; ++i)
        TypeAsRectification(model, model.GetAtom(i));
}

// The index is not checked here; TypeAll has made sure that it equals the atom's position.
const AtomTypeEntry*& VrtOldAtomTypeSetter::ResultOf(const VrtAtom* atom) {
    return result_[static_cast<std::size_t>(atom->GetIndex())];
}

// Undoes the types of the path's atoms from position length on. An atom typed by an earlier search
// is not on the path and keeps its type.
void VrtOldAtomTypeSetter::CutPath(std::vector<VrtAtom*>& path, std::size_t length) {
    for (std::size_t k = length; k < path.size(); ++k)
        ResultOf(path[k]) = nullptr;
    if (path.size() > length) path.resize(length);
}

// Exactly budget_ steps are granted; the next request sets failed_, which ends the whole run.
bool VrtOldAtomTypeSetter::Spend() {
    if (++steps_ <= budget_) return true;
    failed_ = true;
    failure_ = "Atom typing stopped after " + std::to_string(budget_) +
               " steps: the atom-type table's partner rules make the search backtrack without end";
    return false;
}

// Leaves the outcome in the atom's result, null when nothing fits. Frames replace recursion, so a
// long chain of partners does not deepen the call stack, and base marks where this call's own
// frames begin.
void VrtOldAtomTypeSetter::TypeAtom(VrtConnectionTable& model, VrtAtom* atom, int depth,
                                    std::vector<VrtAtom*>& path) {
    if (failed_) return;
    const std::size_t base = frames_.size();
    const std::size_t topDepth = static_cast<std::size_t>(std::max(depth, 0));
    frames_.push_back(Frame{atom, topDepth});
    // Each pass of the loop advances the top frame by one decision; a frame that returns is popped and its
    // caller (the frame below) looks at the partner's result.
    while (frames_.size() > base) {
        Frame& f = frames_.back();
        if (!f.started) {
            f.started = true;
            if (!Spend()) break;
            // This also holds for an atom further up the path with a tentative type, so two atoms
            // whose entries demand each other's type can confirm one another.
            if (ResultOf(f.atom)) {
                frames_.pop_back();
                continue;
            }
            // A type dictated by a typed neighbour goes before the atom's own candidates.
            if (TypeAsRectification(model, f.atom)) {
                path.push_back(f.atom);
                frames_.pop_back();
                continue;
            }
            const auto it = candidates_.find(f.atom->GetSymbol());
            if (it == candidates_.end()) {
                frames_.pop_back();
                continue;
            }
            f.list = &it->second;
        }
        if (f.entry && f.partner) {
            // Back from typing a partner: it took the bound type, or its attempt is undone.
            if (ResultOf(f.partner) == f.entry->BoundToType) {
                // The candidate is accepted: its result and path entries stay, and just its
                // partner range is released.
                partners_.resize(f.partnersBegin);
                frames_.pop_back();
                continue;
            }
            // Position f.depth holds this atom itself, so cutting one past it undoes the partner
            // and what was typed beyond it but keeps the candidate.
            CutPath(path, f.depth + 1);
            f.partner = nullptr;
        }
        if (f.entry) {
            // Partners that cannot end up with the bound type are passed over without spending a
            // step.
            while (f.nextPartner < f.partnersEnd &&
                   !CouldTake(partners_[f.nextPartner], f.entry->BoundToType))
                ++f.nextPartner;
            if (f.nextPartner < f.partnersEnd) {
                f.partner = partners_[f.nextPartner++];
                const std::size_t childDepth = f.depth + 1;
                VrtAtom* partner = f.partner;
                frames_.push_back(Frame{partner, childDepth}); // f may move: not used after this
                continue;
            }
            // No partner took the bound type: the candidate is rejected.
            ResultOf(f.atom) = nullptr;
            // The path is cut at this atom's own position, taking the atom off it together with
            // its partners.
            CutPath(path, f.depth);
            partners_.resize(f.partnersBegin);
            // With no entry waiting, the loop below goes on from nextEntry.
            f.entry = nullptr;
        }
        // The next candidate that fits.
        bool waiting = false;
        while (f.nextEntry < f.list->size()) {
            if (!Spend()) break;
            const AtomTypeEntry* d = (*f.list)[f.nextEntry++];
            if (!EntryFits(f.atom, d)) continue;
            // The type is entered before the partners are tried because their search may come back
            // to this atom and read it. Result and path entry are set together, so CutPath can
            // undo both.
            ResultOf(f.atom) = d;
            path.push_back(f.atom);
            // Without a demand on a partner, or with the hydrogen left undrawn, the candidate is
            // accepted at once.
            if (IsImplicitHydrogenCase(d, f.atom) || d->BoundToOrder == 0 || !d->BoundToType) break;
            f.entry = d;
            f.partnersBegin = partners_.size();
            CollectBoundPartners(f.atom, d, partners_);
            f.partnersEnd = partners_.size();
            f.nextPartner = f.partnersBegin;
            waiting = true;
            break;
        }
        // The inner loop also ends when the steps run out, which must not be taken for an accepted
        // candidate.
        if (failed_) break;
        if (!waiting) frames_.pop_back(); // accepted, or no candidate fits: the atom stays untyped
    }
    if (failed_) {
        // Out of steps: nothing this unfinished search decided stays.
        CutPath(path, topDepth);
        frames_.resize(base);
        partners_.clear();
    }
}

// A cheap test before a frame is spent: true means that the attempt is worth making, not that it
// will succeed. A typed partner is compared by the caller, and a terminal one may get its type
// from its neighbour without EntryFits.
bool VrtOldAtomTypeSetter::CouldTake(const VrtAtom* partner, const AtomTypeEntry* type) {
    if (ResultOf(partner) || partner->GetNumBonds() == 1) return true;
    if (!EntryFits(partner, type)) return false;
    if (IsImplicitHydrogenCase(type, partner) || type->BoundToOrder == 0 || !type->BoundToType) return true;
    // A scratch list of its own, as partners_ holds the ranges of the waiting frames.
    probe_.clear();
    CollectBoundPartners(partner, type, probe_);
    return !probe_.empty();
}

bool VrtOldAtomTypeSetter::EntryFits(const VrtAtom* atom, const AtomTypeEntry* entry) const {
    // The entry's charge must equal the partial charge exactly, or the formal charge where that is
    // allowed; the second pass also takes entries of charge 0.
    const bool charge = atom->GetPartialCharge() == entry->Charge ||
                        (useFormalCharge_ && static_cast<double>(atom->GetFormalCharge()) == entry->Charge) ||
                        (secondPass_ && entry->Charge == 0.0);
    if (!charge) return false;
    // The ring size must be equal: an entry with 6 does not admit an atom whose ring size is 5.
    // Zero makes no demand.
    if (entry->MaxRing != 0 && entry->MaxRing != atom->GetRingSize()) return false;
    int doubles = 0, triples = 0, delocalized = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const VrtBond* bond = atom->GetBond(static_cast<std::size_t>(i));
        const int order = bond->GetOrder();
        if (order == 2) ++doubles;
        if (order == 3) ++triples;
        // Counted apart from the order, so a delocalised bond stored with order 2 counts as a
        // double bond as well.
        if (bond->IsDelocalized()) ++delocalized;
    }
    if (entry->Double != 0 && entry->Double != doubles) return false;
    if (entry->Triple != 0 && entry->Triple != triples) return false;
    // 1 asks for exactly one delocalised bond and 2 for at least two; 0 makes no demand.
    if (entry->Delocalized == 1 && delocalized != 1) return false;
    if (entry->Delocalized == 2 && delocalized < 2) return false;
    return true;
}

// Appends without clearing, which lets waiting frames keep their ranges in the same list. Partners
// follow the atom's bond order.
void VrtOldAtomTypeSetter::CollectBoundPartners(const VrtAtom* atom, const AtomTypeEntry* entry,
                                                std::vector<VrtAtom*>& out) const {
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const VrtBond* bond = atom->GetBond(static_cast<std::size_t>(i));
        VrtAtom* other = bond->GetOtherAtom(atom);
        if (entry->BoundToType && other->GetSymbol() != entry->BoundToType->Symbol) continue;
        const int order = entry->BoundToOrder;
        // Orders 1 to 3 must match exactly and 5 asks for a delocalised bond; other values accept
        // any bond.
        if ((order == 1 || order == 2 || order == 3) && bond->GetOrder() != order) continue;
        if (order == 5 && !bond->IsDelocalized()) continue;
        out.push_back(other);
    }
}

// Tells whether the demanded hydrogen is simply not drawn. An oxygen with one single bond has an
// order sum of 1 and passes; with one double bond, or two single ones, the sum is 2 and the
// partner must be found.
bool VrtOldAtomTypeSetter::IsImplicitHydrogenCase(const AtomTypeEntry* entry, const VrtAtom* atom) {
    if (!entry->BoundToType || !IsHydrogenSymbol(entry->BoundToType->Symbol)) return false;
    const std::string& symbol = atom->GetSymbol();
    if (symbol != "O" && symbol != "S") return false;
    int orders = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i)
        orders += atom->GetBond(static_cast<std::size_t>(i))->GetOrder();
    return orders <= 1;
}

// Gives a terminal atom the type its neighbour's entry names for it, if the symbols agree. Charge
// and bonds are not tested, and a type already set is overwritten.
bool VrtOldAtomTypeSetter::TypeAsRectification(VrtConnectionTable&, const VrtAtom* atom) {
    if (atom->GetNumBonds() != 1) return false;
    const VrtAtom* other = atom->GetBond(0)->GetOtherAtom(atom);
    const AtomTypeEntry* neighbour = ResultOf(other);
    if (!neighbour || !neighbour->RectificationType) return false;
    if (atom->GetSymbol() != neighbour->RectificationType->Symbol) return false;
    ResultOf(atom) = neighbour->RectificationType;
    return true;
}

namespace {

VrtOldAtomTypeSetter* CreateOldTypeSetter(CqvTblAtomType& table) {
    auto* setter = new VrtOldAtomTypeSetter(&table);
    // Built here so that a setter obtained through the hook is ready to type.
    setter->BuildCandidateIndex();
    return setter;
}

void DestroyOldTypeSetter(VrtOldAtomTypeSetter* setter) {
    delete setter;
}

} // namespace

// Both hooks are set together, so a setter created with new here is also deleted here.
void InstallOldTypeSetter() {
    OldTypeSetterHooks hooks;
    hooks.create = CreateOldTypeSetter;
    hooks.destroy = DestroyOldTypeSetter;
    SetOldTypeSetterHooks(hooks);
}
