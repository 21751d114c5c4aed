// The rule-based atom typer: gives every atom of a connection table an entry of an atom-type table, from
// the table's columns alone (element, charge, ring size, counts of double, triple and delocalised bonds,
// a partner type with its bond order, the rectification type of terminal neighbours). Candidates of one
// element are tried from the most demanding to the least; one that needs a partner of a certain type is
// kept only when a partner can be typed that way, and what a rejected candidate caused is undone.
//
// The search runs on an explicit stack, so its depth costs heap and not the thread's stack, and under a
// step budget that grows with the size of the molecule: a table whose partner rules make the search
// backtrack without end stops with the atoms of the unfinished search untyped and Failed() true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "forcefield/interfaces/VrtConnectionTable.h"
#include "parameters/AtomTypeEntry.h"

class VrtOldAtomTypeSetter {
public:
    explicit VrtOldAtomTypeSetter(CqvTblAtomType* table);
    virtual ~VrtOldAtomTypeSetter();

    VrtOldAtomTypeSetter(const VrtOldAtomTypeSetter&) = delete;
    VrtOldAtomTypeSetter& operator=(const VrtOldAtomTypeSetter&) = delete;

    // Loads the table when needed and lists its entries by symbol, highest score first (entries of equal
    // score keep their table order).
    virtual void BuildCandidateIndex();
    // One entry per atom by index (null: untyped), typed afresh. Valid until the next typing call.
    virtual const std::vector<const AtomTypeEntry*>& TypeAtoms(VrtConnectionTable& model,
                                                               bool useFormalCharge, bool secondPass);
    // As TypeAtoms, but atoms whose seed is set keep it (only the rectification pass may replace it); the
    // result is written back into `seeds`, sized to the atom count.
    virtual std::vector<const AtomTypeEntry*>& TypeAtomsSeeded(VrtConnectionTable& model,
                                                               std::vector<const AtomTypeEntry*>& seeds,
                                                               bool useFormalCharge, bool secondPass);
    virtual void TypeAll(VrtConnectionTable& model, bool useFormalCharge, bool secondPass);
    // Types `atom` and the partners its candidates need. `path` holds the atoms typed since the current
    // top-level call, in typing order; `depth` is the length the path had when the top-level call began.
    virtual void TypeAtom(VrtConnectionTable& model, VrtAtom* atom, int depth, std::vector<VrtAtom*>& path);
    virtual bool EntryFits(const VrtAtom* atom, const AtomTypeEntry* entry) const;
    // The neighbours that may stand as the entry's bound partner, in attachment order.
    virtual void CollectBoundPartners(const VrtAtom* atom, const AtomTypeEntry* entry,
                                      std::vector<VrtAtom*>& out) const;

    // A terminal atom whose neighbour's entry names a rectification type of the atom's element takes it.
    bool TypeAsRectification(VrtConnectionTable& model, const VrtAtom* atom);
    // A hydroxyl or thiol entry bound to hydrogen fits an O or S with at most one bond order in all: its
    // hydrogen need not be present.
    static bool IsImplicitHydrogenCase(const AtomTypeEntry* entry, const VrtAtom* atom);
    static int CandidateScore(const AtomTypeEntry* entry);
    static bool IsHigherCandidate(const AtomTypeEntry* a, const AtomTypeEntry* b);

    // The candidate list of a symbol (empty when none).
    const std::vector<const AtomTypeEntry*>& Candidates(const std::string& symbol) const;

    // True when the last typing call ran out of steps; the message says so.
    bool Failed() const { return failed_; }
    const std::string& GetFailure() const { return failure_; }
    // Steps the last typing call took (atoms entered and candidates tried).
    std::uint64_t GetStepsTaken() const { return steps_; }
    // The budget of a typing call over `atoms` atoms.
    static std::uint64_t StepBudget(int atoms);

private:
    void ResetRun(VrtConnectionTable& model);
    const AtomTypeEntry*& ResultOf(const VrtAtom* atom);
    void CutPath(std::vector<VrtAtom*>& path, std::size_t length);
    bool Spend();
    // False when trying `partner` for the bound type cannot end with it: untyped, not terminal, and the type
    // does not fit it or needs a partner of its own that the atom lacks. Such an attempt is undone whatever
    // it types, so skipping it decides the same and spares the search (among carbons that all look for a
    // partner of a kind none can take, say) from retrying every path through them.
    bool CouldTake(const VrtAtom* partner, const AtomTypeEntry* type);

    bool useFormalCharge_ = true;
    bool secondPass_ = false;
    CqvTblAtomType* table_;
    std::map<std::string, std::vector<const AtomTypeEntry*>> candidates_;
    std::vector<const AtomTypeEntry*> result_;
    std::vector<VrtAtom*> probe_; // CouldTake's partner list

    // The search's own stack and the partner lists of its frames.
    struct Frame;
    std::vector<Frame> frames_;
    std::vector<VrtAtom*> partners_;
    std::uint64_t steps_ = 0;
    std::uint64_t budget_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// Installs the typer as the one atom-type tables make (CqvTblAtomType::GetOldTypeSetter).
void InstallOldTypeSetter();
