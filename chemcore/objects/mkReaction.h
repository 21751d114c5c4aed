// The core reaction: a molecule whose atoms are partitioned into numbered components (one species each, in
// drawing order) with role bits per component, from which the arrows and steps of the scheme follow. On top
// of the molecule it keeps a symmetric atom-to-atom map, per-step records of mapped and unmapped atoms and
// bonds, reaction-centre records, a name per component and a molecule per component built on request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"

class hvTimeout;

inline constexpr std::int32_t kmkTypeReaction = 8;

// Role bits of a component. The two label bits are set only by the code that creates the reaction.
enum mkRxnRole : std::uint8_t {
    kRxnReactant = 1,
    kRxnProduct = 2,
    kRxnPlus = 4, // joined to the previous component by a plus, not an arrow
    kRxnLabelReactant = 8,
    kRxnLabelProduct = 16,
};

// What stands at a position between components (0: before the first, n: after the last).
enum mkRxnSeparator : int {
    kRxnArrowSep = -1,
    kRxnPlusSep = -2,
    kRxnNoSep = -3, // only at the two ends
};

// Bits of mkReaction::m_rxnCenterFlags: how the map and the centre were obtained.
inline constexpr std::uint32_t kmkRxnMapByMapper = 1;
inline constexpr std::uint32_t kmkRxnScreenable = 2;
inline constexpr std::uint32_t kmkRxnMapSupplied = 4;
inline constexpr std::uint32_t kmkRxnMapBit8 = 8;
inline constexpr std::uint32_t kmkRxnMarksGenerated = 16;
inline constexpr std::uint32_t kmkRxnMarksSupplied = 32;
inline constexpr std::uint32_t kmkRxnSuitableForScreening = 256;

// The reaction-centre origin field of MolFlags.
inline constexpr std::uint32_t kmkRxnOriginExtern = 0;
inline constexpr std::uint32_t kmkRxnOriginGenerated = 1024;
inline constexpr std::uint32_t kmkRxnOriginSynthesized = 2048;

// Option bits of mkReaction::Validate beside those of the molecule (mkValidation.h).
inline constexpr std::uint32_t kmkValidateRxnLenient = 0x10; // no leaking-atoms and self-map checks
inline constexpr std::uint32_t kmkValidateRxnNoMap = 0x40;   // no atom-map checks

// The most components a reaction may have.
inline constexpr int kmkMaxRxnComponents = 100;

// One step of the scheme (or, with several steps, the whole scheme) as the centre perception sees it.
struct mkRxnStepRecord {
    mkSetArray atomMap; // atom count x atom count: the map within this step
    mkSetArray bondMap; // bond count x bond count: reactant bonds matched to product bonds
    mkSet mappedAtoms;
    mkSet mappedBonds;
    mkSet unmappedAtoms;
    mkSet unmappedBonds;
    mkSet lostHydrogenAtoms; // unmapped terminal hydrogens taken up as implicit hydrogens
    mkSet lostHydrogenBonds;
    mkSet reactantAtoms;
    mkSet reactantBonds;
    mkSet productAtoms;
    mkSet productBonds;
};

// The centre of one step record: atoms, bonds and the mark each bond of the molecule gets.
struct mkRxnCenterRecord {
    mkSet atoms;
    mkSet bonds;
    std::vector<std::int32_t> marks;
};

class mkReaction : public mkMolecule {
public:
    mkReaction();
    mkReaction(const mkReaction& other);
    // A reaction over a molecule whose atoms are already split into components; the role bytes are taken
    // as they are, one per component. With takeOver the molecule is moved in and left empty.
    mkReaction(mkMolecule& molecule, const mkSetArray& components, const std::vector<std::uint8_t>& roles,
               bool takeOver);
    mkReaction& operator=(const mkReaction& other) {
        CopyFrom(other);
        return *this;
    }
    ~mkReaction() override;

    std::int32_t GetObjectType() const override { return kmkTypeReaction; }
    // The molecule body, then the component atom sets and the role bytes.
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkMolecule* other, mkCompareContext& context) override;

    // ---- data model
    mkReaction& CopyFrom(const mkReaction& other);
    // A reaction is copied; a plain molecule becomes the single, reactant component.
    void Assign(const mkMolecule& source) override;
    mkMolecule* Clone(int options) const override;
    bool IsReaction() const override { return true; }
    // Drops component molecules, step and centre records and ranges, then the molecule's caches. The map,
    // the components and the bonds' centre marks stay.
    void InvalidatePerception() override;
    // With a reaction every member is exchanged (the pending arrow excepted); a plain molecule's atoms
    // become this reaction's single reactant component, as Assign makes them.
    void Swap(mkMolecule& other) override;
    std::unique_ptr<mkMolecule> Extract() override;
    void Clear() override;
    int NComponents() const { return static_cast<int>(m_frags.Count()); }

    // ---- components and ranges
    int GetSeparator(int position) const;
    bool IsReactantComponent(int k) const { return Role(k) & kRxnReactant; }
    bool IsProductComponent(int k) const { return Role(k) & kRxnProduct; }
    bool IsPlusJoined(int k) const { return Role(k) & kRxnPlus; }
    bool IsIntermediateComponent(int k) const {
        return (Role(k) & (kRxnReactant | kRxnProduct)) == (kRxnReactant | kRxnProduct);
    }
    int CountComponentsWithRole(std::uint8_t mask) const;
    void BuildComponentRanges() const;
    int NumRanges() const;
    int NumSteps() const { return NumRanges() - 1; }
    int FirstProductRange() const;
    int LastReactantRange() const;
    // Range i as (first component, last component); last = first - 1 when empty.
    std::pair<int, int> GetRange(int range) const;
    mkSet GetRangeAtoms(int range) const;
    mkSet GetSideAtoms(int side) const override;
    mkSet GetSideBonds(int side) const override;
    mkSet GetLeadingComponents() const;
    mkSet GetTrailingComponents() const;
    int FindComponent(int atom) const;
    const mkSet& GetComponentAtoms(int k) const { return m_frags[static_cast<std::uint32_t>(k)]; }
    // The atoms of every component whose number is in the set.
    mkSet GetComponentsAtoms(const mkSet& components) const;
    void IndexComponentAtoms(int k);
    void RebuildComponentIndex();
    int LookupReactionAtom(int k, int local) const;
    std::pair<int, int> LookupComponentAtom(int atom) const;
    bool HasComponentMolecule(int k) const;
    // Component k as a molecule of its own, owned by the reaction and valid until its next edit.
    mkMolecule& GetComponent(int k);
    const std::string& GetComponentName(int k) const { return m_compNames[static_cast<std::size_t>(k)]; }
    std::uint8_t GetRole(int k) const { return Role(k); }
    void SetRole(int k, std::uint8_t role);

    // ---- building and editing
    // Appends the molecule's atoms (the subset's, when given) as a new component with the role bits. A
    // reaction or a molecule without atom slots is refused with a line in the core log.
    void AddComponent(mkMolecule& molecule, int mode, mkNumberTable* atomTable, mkNumberTable* bondTable,
                      const mkSet* subset, int options, bool reactant, bool product, bool plus);
    // A new component whose role follows the scheme so far (a pending arrow starts a new step).
    void AppendMolecule(mkMolecule& molecule, int mode);
    // Attach atom -1: a new product component; else the atoms join the attach atom's component.
    void AddFragment(mkMolecule& source, int mode, mkNumberTable* atomTable, mkNumberTable* bondTable,
                     const mkSet* subset, int options, int attachAtom = -1) override;
    void AddAtomsToComponent(int k, mkMolecule& molecule, int mode, mkNumberTable* atomTable,
                             mkNumberTable* bondTable, const mkSet* subset, int options);
    void RemoveComponent(int k);
    bool Compact(mkNumberTable* atomTable = nullptr, mkNumberTable* bondTable = nullptr) override;
    // Also removes the map links of the deleted atoms and the components they empty. Without compaction the
    // deleted atoms leave their components, and their empty slots belong to none until Compact.
    void DeleteAtomsAndBonds(const mkSet& atoms, const mkSet& bonds, bool withIncidentBonds, bool compact,
                             mkNumberTable* atomTable = nullptr, mkNumberTable* bondTable = nullptr) override;
    // Renumbers map, components and indexes with the atoms; map and component sets keep the old size.
    void Reorder(const mkNumberTable& atomTable, const mkNumberTable* bondTable, bool keepStereo) override;
    // The new delocalised-system atom joins the component of the lowest bond's lower atom.
    int AddDelocSystem(const mkSet& bonds, std::int32_t charge, mkErrDest errors) override;
    void AddAtomToComponentOf(int newAtom, int atom);
    void ExpandNickname(mkExpandNicknameRequest& request) override;

    // ---- atom-to-atom map
    bool HasAtomMap() const override { return !m_amap.AllEmpty(); }
    const mkSet& GetMappedAtoms(int atom) const override;
    int GetMappedAtom(int atom) const override;
    void LinkAtoms(int p, int q);
    void UnlinkAtoms(int p, int q);
    // Makes the partner the atom's only map partner: the atom leaves every former partner's set too, so
    // the map stays symmetric; bad arguments change nothing.
    void SetMapPartner(int atom, int partner);
    // Maps two atoms to each other and to every earlier partner of either; bad arguments change nothing.
    void MapAtoms(int i, int j);
    void ResetMapAndCenter();
    const mkSetArray& GetAtomMap() const { return m_amap; }
    // Makes `output` a single-step reaction of step i (its ranges i and i + 1); the atom table receives
    // each atom's number in the output.
    void ExtractStep(int step, mkReaction& output, mkNumberTable* atomTable = nullptr,
                     mkNumberTable* bondTable = nullptr, mkNumberTable* table3 = nullptr,
                     mkNumberTable* table4 = nullptr);

    // ---- reaction centre
    void PerceiveReactionCenter(int options = 0, int version = 0, hvTimeout* limit = nullptr);
    bool EnsureAtomMap(int options, int version, hvTimeout* limit);
    void BuildStepRecords();
    void FindLostHydrogens(int record);
    void CenterFromBondMarks();
    bool IsReactionCenterPerceived() const override { return !m_centerRecs.empty(); }
    // Both perceive the centre first when it is not perceived (as a cache is filled on request, also
    // through a const reaction).
    mkSet GetCenterAtoms(int side) const override;
    mkSet GetCenterBonds(int side) const override;
    int NumCenterRecords() const { return static_cast<int>(m_centerRecs.size()); }
    int NumStepRecords() const { return static_cast<int>(m_stepRecs.size()); }
    const mkRxnCenterRecord& GetCenterRecord(int i) const {
        return m_centerRecs[static_cast<std::size_t>(i)];
    }
    const mkRxnCenterRecord& CurrentCenterRecord() const { return GetCenterRecord(m_curCenterRec); }
    const mkRxnStepRecord& GetStepRecord(int i) const { return m_stepRecs[static_cast<std::size_t>(i)]; }
    const mkRxnStepRecord& CurrentStepRecord() const { return GetStepRecord(m_curStepRec); }
    bool AnyBondCenterMark() const;
    static bool IsReactingMark(int mark) { return mark == 1 || mark == 2 || mark == 3 || mark == 5; }
    // Delocalised bonds (when the perception is given and knows them) match only each other; other bonds
    // match on their order codes.
    bool SameBondOrder(mkPercep* percep, int b1, int b2) const;
    void ClearStepRecords();
    void ClearBondCenterMarks();
    // The origin field of MolFlags (kmkRxnOrigin...).
    std::uint32_t GetCenterOrigin() const { return MolFlags & kmkMolRxnCenterMask; }

    // ---- validation and dump
    bool Validate(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool* patched = nullptr) override;
    // Reports the problem (false) or, with repairs allowed, chains the repair text before it, hands it to
    // the repair destination and answers true for the caller to repair.
    bool ReportOrRepair(mkErr* problem, const char* repairText, mkErrDest errors, mkErrDest repairs,
                        bool& changed, bool repairsAllowed);
    void Dump() const override { Dump(0, 5); }
    void Dump(int flags, int rgroupArg) const override;
    void DumpReaction() const;

    // The members that readers, writers and the mapper set directly.
    std::uint16_t m_rxnCenterVersion = 0;
    bool m_centerIsSuitableForScreening = true;
    bool m_pendingArrow = false;
    std::uint32_t m_rxnCenterFlags = 0;

private:
    friend struct mkReactionTestAccess;

    void Init();
    void ClearComponents();
    std::uint8_t Role(int k) const { return m_involvedAs[static_cast<std::size_t>(k)]; }
    // Removes component k's index entries (and those of its atoms), then indexes it again.
    void ReindexComponent(int k);
    mkMolecule* BuildComponentMolecule(int k);
    void SwapReactionMembers(mkReaction& other);
    bool ValidateReaction(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool& changed);

    mkSetArray m_amap;
    std::int32_t m_stepRecsSteps = 0;
    std::vector<mkRxnStepRecord> m_stepRecs;
    std::int32_t m_curStepRec = -1;
    std::int32_t m_centerRecsSteps = 0;
    std::vector<mkRxnCenterRecord> m_centerRecs;
    std::int32_t m_curCenterRec = -1;
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> m_compRanges;
    std::vector<std::uint8_t> m_involvedAs;
    mkSetArray m_frags;
    std::vector<std::string> m_compNames;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> m_compAtomIndex;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> m_atomCompIndex;
    std::vector<std::unique_ptr<mkMolecule>> m_compMols;
};

// ---- map numbers (the form reaction files use: atoms sharing a positive number are mapped, 0 unmapped)

// One number per atom slot: 1, 2, 3... in the order of each group's lowest atom.
void mkReactionAtomMapNumbers(const mkReaction& reaction, std::vector<std::int32_t>& numbers);
// Replaces the map by the groups of equal numbers; a number no other atom carries maps nothing.
void mkSetAtomMapFromNumbers(const std::vector<std::int32_t>& numbers, mkReaction& reaction);
// Tests three readings of a per-atom vector of map values: kinds[0] equal values, kinds[1] 0-based partner
// indices, kinds[2] 1-based partner indices (0 unmapped). noMap: every value is 0 or -1. True when there
// is no map or exactly one reading holds.
bool mkClassifyAtomMapVector(const std::vector<std::int32_t>& values, bool& noMap, bool kinds[3]);

// Copies the atoms of the source and the bonds (null: every bond among those atoms) into the destination's
// molecule part, filling the atom and bond tables (old -> new, -1 not copied) and clearing the two further
// tables; the copy of one step that the mapper works on (mkReaction::ExtractStep).
void mkCopySubstructure(mkMolecule& destination, mkMolecule& source, const mkSet& atoms, const mkSet* bonds,
                        mkNumberTable* atomTable, mkNumberTable* bondTable, mkNumberTable* table3,
                        mkNumberTable* table4);

// The version of the centre rules stored for a request: the stored one when not 0, else the quantized
// request (0 -> 64; below 23 -> 22; to 32 -> 23; to 44 -> 44; to 63 -> 45; else 64).
std::uint16_t mkQuantizeRxnCenterVersion(int version, std::uint16_t stored);
// "Externally supplied", "Hvk-generated", "Synthesized" or "???" for the origin field of the flags.
const char* mkRxnCenterOriginText(const mkMolecule& reaction);
