// The core molecule: numbered atom and bond slots (a removed object leaves an empty slot), a name, the
// molecule flags, constraints, an optional R-group table and perception caches built on first request and
// dropped by every edit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/Point3D.h"

class mkAtom;
class mkBond;
class mkQueryAtom;
class mkQueryBond;
class mkCoordinateSource;
class mkAdj;
class mkAlf;
class mkVal;
class mkRingInfo;
class mkPercep;
class mkSymmetry;
class mkGraphicalStereo;
class mkStereo;
class mkTautomerAnalysis;
class mkRGroupTable;
struct mkCompareContext;
struct mkExpandNicknameRequest;

inline constexpr std::int32_t kmkTypeMolecule = 7;

// MolFlags bits.
inline constexpr std::uint32_t kmkMolHasOpenValences = 0x4;
inline constexpr std::uint32_t kmkMolDontNormalize = 0x8;
inline constexpr std::uint32_t kmkMolMstHasAStereo = 0x10;
inline constexpr std::uint32_t kmkMolMstHasBStereo = 0x20;
inline constexpr std::uint32_t kmkMolMstIsReaction = 0x40;
inline constexpr std::uint32_t kmkMolAutoAaMap = 0x80;
inline constexpr std::uint32_t kmkMolChiral = 0x100;
inline constexpr std::uint32_t kmkMolValidated = 0x200;
inline constexpr std::uint32_t kmkMolRxnCenterMask = 0xC00; // 0 RC_Extern, 1 RC_Hvk, 2 RC_Synth
inline constexpr int kmkMolRxnCenterShift = 10;
inline constexpr std::uint32_t kmkMolInUseAsQuery = 0x1000;
inline constexpr std::uint32_t kmkMolNormalized = 0x2000;
inline constexpr std::uint32_t kmkMolPerceived = 0x8000;
inline constexpr std::uint32_t kmkMolUnknownFlags = 0xFFFF0000u;
// Cleared whenever the caches are dropped.
inline constexpr std::uint32_t kmkMolPerceptionMask = 0xA200;

// Option bit of mkMolecule::Clone: also copy the connection table (and its ring result).
inline constexpr int kmkCloneWithAdj = 1;

// mkMolecule::AddFragment: the mode that moves the objects out of the source (any other copies them) and
// the option bits: leave this molecule's caches in place, rescale the added coordinates.
inline constexpr int kmkFragmentMove = 1;
inline constexpr int kmkFragmentKeepPerception = 1;
inline constexpr int kmkFragmentRescale = 2;

class mkMolecule : public mkObject {
public:
    mkMolecule();
    mkMolecule(const mkMolecule& other);
    mkMolecule& operator=(const mkMolecule& other);
    ~mkMolecule() override;

    std::int32_t GetObjectType() const override { return kmkTypeMolecule; }
    // The molecule body of the byte form (mkSerialize.h); a failed load leaves the molecule empty.
    void Serialize(hvArchive& archive) override;
    // Member-by-member comparison with another molecule (mkCompare.h).
    virtual int CompareMembers(mkMolecule* other, mkCompareContext& context);

    // Becomes a copy of the source (atoms, bonds, name, flags, constraints, R-group table); no caches.
    virtual void Assign(const mkMolecule& source);
    // A new copy owned by the caller; with kmkCloneWithAdj it also gets a copy of the connection table.
    virtual mkMolecule* Clone(int options) const;
    virtual bool IsReaction() const { return false; }
    // Drops every cache and clears kmkMolPerceptionMask from MolFlags.
    virtual void InvalidatePerception();
    // Exchanges all contents, caches included; the caches are told their new molecule.
    virtual void Swap(mkMolecule& other);
    // The table dump to the core output (mkMoleculeDump.cpp); the first form uses flags 0 and 5.
    virtual void Dump() const;
    // Flags: 1 no coordinates, 2 raw coordinates, 4 the legend (once per process), 8 coordinate hashes;
    // rgroupArg goes to the R-group table's dump.
    virtual void Dump(int flags, int rgroupArg) const;
    virtual bool HasAtomMap() const { return false; }
    virtual const mkSet& GetMappedAtoms(int atom) const;
    virtual bool IsReactionCenterPerceived() const { return true; }
    virtual int GetMappedAtom(int) const { return -1; }
    virtual mkSet GetSideAtoms(int side) const;
    virtual mkSet GetSideBonds(int side) const;
    virtual mkSet GetCenterAtoms(int side) const;
    virtual mkSet GetCenterBonds(int side) const;
    // Appends a delocalised-system atom over the bonds with the system's charge and returns its number; a
    // set that is empty or names a bond beyond the bond list gives -1 and "Bond list is out of range".
    // Perception is not invalidated.
    virtual int AddDelocSystem(const mkSet& bonds, std::int32_t charge, mkErrDest errors);
    // Replaces a superatom by its group (see mkNicknameExpansion.h).
    virtual void ExpandNickname(mkExpandNicknameRequest& request);
    // Removes atoms, bonds, constraints, R-group table and name; flags outside the perception mask stay.
    virtual void Clear();

    // Editing and renumbering. Numbering tables are indexed by old numbers; entry = new number, -1 = gone.
    // A new molecule with this one's whole contents; this one is left empty.
    virtual std::unique_ptr<mkMolecule> Extract();
    // Destroys the bonds of the set (and with withIncidentBonds every bond touching an atom of the set),
    // then the atoms of the set; with compact the gaps are closed and the tables say where objects went.
    virtual void DeleteAtomsAndBonds(const mkSet& atoms, const mkSet& bonds, bool withIncidentBonds,
                                     bool compact, mkNumberTable* atomTable = nullptr,
                                     mkNumberTable* bondTable = nullptr);
    // Removes empty atom slots and the bonds that touch them; false (nothing changed) when there were none.
    virtual bool Compact(mkNumberTable* atomTable = nullptr, mkNumberTable* bondTable = nullptr);
    // Moves every object to its new number (null bond table: bonds keep theirs) and renumbers every stored
    // reference; with keepStereo the non-graphical stereo codes follow the new ligand order.
    virtual void Reorder(const mkNumberTable& atomTable, const mkNumberTable* bondTable, bool keepStereo);
    // Atom and bond numbers held by atoms and constraints.
    virtual void ReplaceAtomRef(int atom, const mkSet& replacement);
    virtual void RenumberAtomRefsByMap(const mkNumberMap& map);
    virtual void RenumberAtomRefs(const mkNumberTable& table);
    virtual int RenumberBondRefs(const mkNumberTable& table);
    // The atom (bond) in slot i as a query object, replacing a plain one by a query copy.
    mkQueryAtom* MakeQueryAtom(int i);
    mkQueryBond* MakeQueryBond(int i);
    // Appends the atoms of the source (every occupied slot, or the subset) and the bonds among them,
    // copied or moved (mode kmkFragmentMove); the tables give each source object's new number.
    virtual void AddFragment(mkMolecule& source, int mode, mkNumberTable* atomTable, mkNumberTable* bondTable,
                             const mkSet* subset, int options, int attachAtom = -1);
    // Merges the source's R-group table into this molecule's, renaming clashing groups.
    void MergeRGroupTable(mkMolecule& source, bool takeOver, bool renameByTable);
    // Checks (and with kmkValidateRepair repairs) the whole molecule; options in mkValidation.h.
    virtual bool Validate(std::uint32_t flags, mkErrDest errors, mkErrDest repairs, bool* patched = nullptr);

    // Queries; atom sets are sized to the atom count, bond sets to the bond count.
    mkSet GetNeighborAtoms(int atom) const;
    mkSet GetAtomBonds(int atom) const;
    mkSet GetNeighborAtomsOfSet(const mkSet& atoms) const;
    mkSet GetBondsOfAtoms(const mkSet& atoms) const;
    mkSet& GetTouchingBonds(mkSet& out, const mkSet& atoms) const;
    mkSet GetAtomsOfBonds(const mkSet& bonds) const;
    mkSet GetBondEnds(int bond) const;
    mkSet GetAtomsOfElement(int element, bool searchSuperatoms) const;
    mkSet GetAtomsOfElements(const mkSet& elements, bool searchSuperatoms) const;
    bool HasQueryFeatures() const;
    bool Has3DCoordinates();
    bool HasDistinctCoordinates();
    // Multiplies the positions of the atoms of the set (every atom when null) by the factor.
    void ScaleCoordinates(double factor, const mkSet* atoms);
    // Over the bonds of the set (every bond when null); 1e-50 without bonds (the median then falls back
    // to the atoms' mean nearest-neighbour distance).
    double MeanBondLength(const mkSet* bonds, bool threeD = true, mkCoordinateSource* source = nullptr) const;
    double MedianBondLength(const mkSet* bonds, bool threeD = true,
                            mkCoordinateSource* source = nullptr) const;
    double GetAverageBondLength(const mkSet* bonds) const;
    // Minimum y, minimum x, maximum y, maximum x, minimum z, maximum z of the atoms of the set (all when
    // null), geometry objects and superatoms with their extent.
    void GetBoundingBox(double box[6], const mkSet* atoms) const;

    // Slots (empty slots included). Slot indices must lie inside the lists.
    int GetNA() const { return static_cast<int>(m_atoms.size()); }
    int GetNB() const { return static_cast<int>(m_bonds.size()); }
    mkAtom* GetAtom(int i) const { return m_atoms[static_cast<std::size_t>(i)]; }
    mkBond* GetBond(int i) const { return m_bonds[static_cast<std::size_t>(i)]; }
    // Stores a pointer into a slot; the previous occupant is not destroyed.
    void PutAtom(int i, mkAtom* atom) { m_atoms[static_cast<std::size_t>(i)] = atom; }
    void PutBond(int i, mkBond* bond) { m_bonds[static_cast<std::size_t>(i)] = bond; }
    // Destroy the occupant (if any) and leave the slot empty.
    void DeleteAtom(int i);
    void DeleteBond(int i);
    // Destroy the occupant, then store the new object.
    mkAtom* ReplaceAtom(int i, mkAtom* atom);
    void ReplaceBond(int i, mkBond* bond);
    // Resize the lists; new slots are empty; slots beyond n are dropped without destroying their
    // occupants. A change of count drops the caches.
    void SetNumAtoms(int n);
    void SetNumBonds(int n);
    // Append an object (taken over) as the next number and drop the caches; returns its number.
    int AppendAtom(mkAtom* atom);
    int AppendBond(mkBond* bond);

    Point3D GetAtomXYZ(int i) const;
    Point3D& AtomXYZ(int i);
    // Copies the point into the stored position of the atom in slot i (which must hold an atom) and
    // returns the address of that position.
    Point3D* SetAtomXYZ(int i, const Point3D& point);

    // Perception caches. Error destinations: kmkErrDest_Report, _Discard, _Throw or an error holder.
    mkAdj* GetAdj(mkErrDest errors = kmkErrDest_Throw, mkErrDest warnings = kmkErrDest_Discard,
                  unsigned options = 0, std::uint8_t* repaired = nullptr);
    bool CheckConnectionTable(unsigned flags, mkErrDest errors);
    mkVal* GetVal();
    mkRingInfo* GetRingInfo();
    bool HasRingInfo() const;
    mkAlf* GetAlfWithOptions(bool expanded);
    mkAlf* GetAlf() { return GetAlfWithOptions(false); }
    bool HasAlf() const;
    mkPercep* GetPercep();
    bool HasPercep() const;
    mkSymmetry* GetSymmetry(std::int32_t modes, int level);
    mkGraphicalStereo* GetGraphicalStereo();
    mkStereo* GetStereo();
    mkTautomerAnalysis* GetTautomerAnalysis(bool keepStale);
    mkRGroupTable* GetRGroupTable();
    // The R-group table without creating one (null when none).
    mkRGroupTable* CachedRGroupTable() const { return m_rgroups.get(); }
    // The cached connection table without building one (null when none).
    mkAdj* CachedAdj() const { return m_adj; }

    std::string m_name;
    std::uint32_t MolFlags = 0;
    std::vector<mkConstraint> m_constraints;

protected:
    mkAdj* m_adj = nullptr;
    mkVal* m_val = nullptr;
    std::unique_ptr<mkGraphicalStereo> m_graphicalStereo;
    std::unique_ptr<mkStereo> m_stereo;
    bool m_stereoBuilding = false;
    std::unique_ptr<mkRGroupTable> m_rgroups;
    std::unique_ptr<mkTautomerAnalysis> m_tautomers;
    std::vector<mkAtom*> m_atoms;
    std::vector<mkBond*> m_bonds;
};

// The process-wide empty molecule.
const mkMolecule& mkEmptyMolecule();

// The error for a structure of more atoms or bonds than the core's sets hold (mkSet::s_maxSize), naming
// the limit; null when the structure fits.
mkErr* mkStructureSizeError(std::size_t atoms, std::size_t bonds);
// Readers ask before they build a structure: true when it fits, else the error goes to `errors`.
bool mkCheckStructureSize(std::size_t atoms, std::size_t bonds, mkErrDest errors);

// The process-wide factory of plain atoms and bonds.
class mkObjectFactory {
public:
    mkAtom* NewAtom(std::int32_t element, double x, double y, double z);
    mkBond* NewBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order);
};
mkObjectFactory& mkGetObjectFactory();

// A plain atom (or bond) with every other member at its default; owned by the caller.
mkAtom* mkNewAtom(std::int32_t element, double x, double y, double z);
mkBond* mkNewBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order);

// Replaces the query atom in slot i by a plain atom with its atom members (element 221 becomes 6, the
// query charges 4094 and 4095 become 0); returns the atom now in the slot.
mkAtom* mkReplaceQueryAtomByPlainAtom(mkMolecule& molecule, int i);
// The occupied atom slots (of the subset when given) and the bonds whose two atoms are among them.
void mkSelectAtomsAndBonds(const mkMolecule& molecule, const mkSet* subset, mkSet& atoms, mkSet& bonds);
