// Force-field atom types for the atoms of a model: the records of the building atom-type table are
// matched against atoms (MatchesAtom), two fitting types are ranked (IsBetterType), candidate lists are
// narrowed by the types' bound-to partners and one type is chosen per atom. The whole-model passes
// (RectifyAtomTypes after an edit, TypeAtomsByRules with the table's rule typer, TypeAllAtoms for a model
// read from a file) drive these operations.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;
struct AtomTypeEntry;

struct TypeCandidate {
    const AtomTypeEntry* type = nullptr;
    std::uint8_t confirmed = 0;
    std::uint8_t boundToSatisfied = 0;
};

// The per-atom working record of a typing run.
struct AtomTypingInfo {
    std::int16_t piWeight = 0;
    std::vector<TypeCandidate> candidates;
    std::uint8_t inThreeRing = 0;
};

using TypingInfoMap = std::map<const Atom*, AtomTypingInfo>;

struct AtomTypeIndexEntry {
    const AtomTypeEntry* type = nullptr;
    std::string symbol;
};

// The process-wide index of the building atom-type table by element symbol (then name), built on first use.
struct AtomTypeIndex {
    std::int32_t refCount = 0;
    std::vector<AtomTypeIndexEntry> entries;
    std::uint8_t builtFromDefaultTable = 0;
    // The table and its row count the index was built from: a table loaded anew builds it again, so that
    // it never points at rows that are gone.
    const void* sourceTable = nullptr;
    std::size_t sourceRows = 0;
};
// The shared index (built or not); ResetAtomTypeIndex empties it (tests, a reloaded table).
AtomTypeIndex& GetAtomTypeIndex();
void ResetAtomTypeIndex();

// The message "There are no atom types defined for <symbol>" with a suffix by the ligand count n (none for
// 0, " with one or more ligands." for 1, " with at least <n> ligands." above), stored as the custom error
// text; answers ErrCustomMessage().
ErrCode MakeNoAtomTypeError(const Atom* atom, std::int32_t count);
ErrCode MakeNoAtomTypeErrorPlain(const Atom* atom);

class AtomTypeSetter {
public:
    explicit AtomTypeSetter(ConnectionTable& model);
    virtual ~AtomTypeSetter();
    AtomTypeSetter(const AtomTypeSetter&) = delete;
    AtomTypeSetter& operator=(const AtomTypeSetter&) = delete;

    // --- virtual operations, in slot order ---
    // True when the type fits the atom (only the info's piWeight is read).
    virtual bool MatchesAtom(const Atom* atom, const AtomTypingInfo& info, const AtomTypeEntry* type,
                             bool strict);
    // True when `candidate` is to replace `best`; `tie` is set when the last criterion found equal values.
    virtual bool IsBetterType(const Atom* atom, const AtomTypeEntry* current, const AtomTypeEntry* candidate,
                              const AtomTypeEntry* best, const AtomTypeEntry* bestBoundTo,
                              const AtomTypeEntry* bestRectification, std::int16_t bestMaxRing,
                              std::int16_t piWeight, std::uint8_t& tie);

    // --- the setter's operations ---
    ErrCode EnsureTypeIndex();
    // EnsureTypeIndex, then the multiple-bond counts of every atom; with `applyCharges`, every typed atom's
    // partial charge becomes its type's charge.
    ErrCode Prepare(bool applyCharges);
    std::vector<const AtomTypeEntry*> FindTypesForSymbol(const std::string& symbol) const;
    void CollectMatchingTypes(const Atom* atom, AtomTypingInfo& info, bool strict);
    bool IsBoundToSatisfied(const Atom* atom, const AtomTypeEntry* type) const;
    bool HasBoundToPartner(const Atom* atom, const AtomTypeEntry* type, bool orderFlag, bool symbolFlag,
                           std::uint8_t& confirmed) const;
    bool CheckBoundToChain(Atom* atom, const TypeCandidate& candidate, TypingInfoMap& map, bool orderFlag,
                           std::uint8_t& confirmed, std::size_t position);
    void RefineCandidates(Atom* atom, AtomTypingInfo& info, TypingInfoMap& map, bool orderFlag,
                          bool searchFlag, bool symbolFlag);
    const AtomTypeEntry* ChooseBestType(Atom* atom, TypingInfoMap& map, std::uint8_t& unique);
    ErrCode CheckTypesExistFor(const Atom* atom) const;
    ErrCode ChooseTypeForAtom(Atom* atom);
    ErrCode NeedsRetyping(Atom* atom, std::uint8_t& result);
    bool CurrentTypeStillFits(const Atom* atom);
    ErrCode TypeAtomFromCandidates(Atom* atom, TypingInfoMap& map, bool orderFlag);
    // The working record of an atom: pi weight by bond type codes and the three-ring test.
    AtomTypingInfo MakeTypingInfo(const Atom* atom) const;

    // --- whole-model passes ---
    // scope 1 or 3; sets `changed` when a type changed or an atom was added; 0 or an error code.
    ErrCode RectifyAtomTypes(std::int32_t scope, bool allowNewPartners, bool applyStandards,
                             bool fillValences, bool reserved, std::uint8_t& changed);
    // Types every atom whose work mark is 0 with the table's rule typer; 0.
    ErrCode TypeAtomsByRules();
    // Types the atoms of a model read from a file (work mark 0: to type); 0 or the first error.
    ErrCode TypeAllAtoms(bool orderFlag, bool useStoredScore);

    ConnectionTable& GetModel() const { return m_model; }
    std::int32_t GetMultipleBondCount(const Atom* atom) const;

protected:
    ConnectionTable& m_model;
    std::map<const Atom*, std::int32_t> m_multipleBondCounts;
    std::uint8_t m_holdsIndexReference = 0;
    std::uint8_t m_reportErrors = 1;
};

// The same typer, made by the rectify and fill commands and by the model's new-model path.
class AtomTypeRectifier : public AtomTypeSetter {
public:
    using AtomTypeSetter::AtomTypeSetter;
};
