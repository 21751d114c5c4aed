// The macromolecule exchange model: the small tree between the macromolecule text formats (PDB, Maestro) and
// the XML model document. A macromolecule holds models, chains, residues and other groups; groups hold atoms,
// bonds and child groups. Atoms and bonds wrap chemistry-core atoms and bonds, which carry element,
// coordinates, charge and bond order. Every group owns its children.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "model/objects/AtomProperties.h"
#include "model/objects/FixedSizePool.h"
#include "model/objects/NameValueCollection.h"

class ExGroup;
class ExChain;

// Kinds answered by ExObject::GetKind.
enum ExKind : int { kExAtom = 1, kExBond = 2, kExGroup = 4, kExChain = 5, kExMacroMol = 6 };

class ExObject {
public:
    ExObject() = default;
    ExObject(const ExObject&) = delete;
    ExObject& operator=(const ExObject&) = delete;
    virtual ~ExObject() = default;
    virtual int GetKind() const = 0;

    std::int32_t number = 0; // serial number of an atom, sequence number of a group, identifier of a chain
    ExGroup* parent = nullptr;
};

// Atoms and bonds come from per-class pools: a large entry makes and drops them by the hundred thousand.
// Each holds its core object in itself, so that it is one allocation.
class ExAtom : public ExObject {
    VERANTH_POOLED_ALLOCATOR()

public:
    ExAtom() = default;
    // An atom of that name (a reader's, made with its name in place).
    explicit ExAtom(std::string_view atomName) : name(atomName) {}
    int GetKind() const override { return kExAtom; }

    std::string GetName() const { return name; }
    double DistanceTo(const ExAtom& other) const;
    std::int32_t Element() const { return core.m_type; }
    const Point3D& XYZ() const { return core.m_xyz; }

    mkAtom core; // element, coordinates and charge
    // The ID of the atom's element in the XML model document made from the tree; 0 until it is written.
    std::uint32_t documentId = 0;
    std::string name; // as the file gives it, blanks kept (PDB columns 13-16)
};

class ExBond : public ExObject {
    VERANTH_POOLED_ALLOCATOR()

public:
    ExBond(ExAtom* a, ExAtom* b, std::int32_t order = 1) : first(a), second(b) { core.m_order = order; }
    int GetKind() const override { return kExBond; }
    std::int32_t Order() const { return core.m_order; }

    ExAtom* first;
    ExAtom* second;
    mkBond core; // the bond order
};

VERANTH_DECLARE_CLASS_POOL(ExAtom)
VERANTH_DECLARE_CLASS_POOL(ExBond)

// Gives the atom and bond pools' blocks back to the system when no tree holds a pooled atom or bond, so that
// a large tree read and torn down does not stay resident while what was made of it is built.
void ReleaseUnusedTreePools();

// Atoms by the three characters after the first of their names (shorter names give shorter keys), sorted by
// key in byte order, one atom per key: the first of the atoms that share it. The keys point into the names;
// each carries its code, which orders as the key does, so that a search compares numbers.
struct ExAtomKey {
    std::uint32_t code;
    std::string_view key;
    ExAtom* atom;
};
using ExAtomKeys = std::vector<ExAtomKey>;

// The code of a key of at most three characters: its bytes from the highest down, zero-padded, then its
// length in the lowest byte. Codes order as the keys do in byte order (a shorter key before a longer one
// that it begins).
constexpr std::uint32_t ExAtomKeyCode(std::string_view key) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 3; ++i)
        code = (code << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return (code << 8) | static_cast<std::uint32_t>(key.size() < 3 ? key.size() : 3);
}

// The number of atoms in the group's subtree.
std::size_t CountSubtreeAtoms(const ExGroup& group);

// The largest valence of the atom's element (last of its valence list), one more for each positive charge
// of a nitrogen or oxygen; 0 without atom or list.
int GetMaxValence(const ExAtom* atom);

class ExGroup : public ExObject {
public:
    // A group made with the number -1 has no number (a chain-break marker, a group of no residue); a reader
    // that met a residue really numbered -1 sets `numbered` after.
    ExGroup(std::string groupName, std::int32_t groupNumber, char insertion)
        : insertionCode(insertion), numbered(groupNumber != -1), name(std::move(groupName)) {
        number = groupNumber;
    }
    ~ExGroup() override;
    int GetKind() const override { return kExGroup; }

    // False for null; otherwise the child is appended and this group becomes its parent.
    virtual bool AddChild(ExObject* child);
    // Same, taking ownership from a smart pointer.
    template <class T> T* Add(std::unique_ptr<T> child) {
        T* raw = child.release();
        AddChild(raw);
        return raw;
    }
    // Removes the first occurrence; false when it is not a child. With destroy the child is deleted,
    // otherwise its parent member stays as it was.
    virtual bool RemoveChild(ExObject* child, bool destroy);
    // Inserts the child before position `index` of the children (appends when past the end).
    void InsertChild(std::size_t index, ExObject* child);
    // Inserts each new child before the child at its position of the list as it stands (positions in
    // ascending order, past the end appends), in one pass; the new children's parent member is left unset.
    void InsertChildrenAt(const std::vector<std::pair<std::size_t, ExObject*>>& insertions);

    int GetChildrenOfKind(std::vector<ExObject*>& out, int kind) const;
    ExAtom* FindChildAtom(std::string_view atomName) const;
    ExGroup* FindChildGroup(std::int32_t groupNumber, char insertion) const;
    int IndexOfChildGroup(std::int32_t groupNumber, char insertion) const;
    ExChain* FindChildChain(char identifier) const;
    ExChain* GetChain() const;
    std::string JoinChildGroupNames(char separator, bool withCodes) const;
    void MoveChildrenTo(ExGroup& target);
    void MapAtomsByShortName(std::map<std::string, ExAtom*>& out) const;
    // The heavy atoms by their short names, as ExAtomKeys holds them (the table is emptied first); the
    // hydrogens, in child order, into the list (emptied first too).
    void MapHeavyAtomsByShortName(ExAtomKeys& out, std::vector<ExAtom*>& hydrogens) const;
    // Proximity bonding of the whole subtree: atoms that are direct children of one group are bonded when
    // closer than the sum of their covalent radii times (1 + tolerance), while valences allow.
    int BondProximate(double tolerance);
    // One proximity pass over the group's own atoms (not its child groups), distances scaled by `factor`.
    void BondProximatePass(double factor);

    const std::vector<ExObject*>& Children() const { return children; }

    NameValueCollection values;
    char insertionCode;
    bool numbered;       // whether `number` is the group's sequence number
    char ssCode = ' ';   // ' ' none, 'H' helix, 'S' strand
    bool hetero = false; // every atom record of the group was a HETATM record
    std::string name;

protected:
    std::vector<ExObject*> children; // owned
};

// The named value that keeps the chain of a group read outside the chains (a water of chain B), so that a
// save writes it in the chain it was read in.
inline constexpr const char* kSolventChainValue = "ChainID";
// That chain identifier; a blank when the group has none.
char StoredChainOf(const ExGroup& group);
// The named value that keeps an alternate-location letter: on a residue, the letter of the location that
// joined it; on an alternate-location group, its own. A save writes the letters read.
inline constexpr const char* kAltLocValue = "AltLoc";
// That letter; a blank when the group has none.
char StoredAltLocOf(const ExGroup& group);
// The named value that keeps the record kind of a group whose file gave it the other kind than its name
// gives (a ligand written as ATOM records, an amino acid as HETATM records): "ATOM" or "HETATM". A PDB save
// writes the kind kept; a group without it is written as its name says.
inline constexpr const char* kRecordKindValue = "RecordKind";
// The record kind kept, "ATOM" or "HETATM"; empty when the group keeps none.
std::string StoredRecordKindOf(const ExGroup& group);
// Whether a group of the name is written as ATOM records when it keeps no kind: the amino acids of the
// residue templates and the nucleotides of DNA and RNA (the polymer residues); every other group is written
// as HETATM records.
bool IsAtomRecordName(std::string_view name);
// Whether the child is a group read as an alternate location of the group that holds it: it carries its
// letter and the residue's name.
bool IsAlternateLocationOf(const ExObject& child, const ExGroup& holder);

// The group of one alternate location in a residue, made on first use: the residue's name, the letter's code
// as its number, the letter and (when not blank) the chain as named values, so that a save writes its atoms
// back in their residue and chain; a new group is appended to `made`.
ExGroup* AlternateLocationGroup(ExGroup& residue, char altLoc, char chainId, std::vector<ExGroup*>& made);
// Hands the atoms of each group of `groups` (in order) to its residue when none of their names (without
// their first character) is one of the residue's atoms, and removes the group; the residue then keeps the
// letter of the first location that joined it. Later locations, which repeat its atom names, stay groups of
// their own. The list is emptied.
void MergeAlternateLocations(std::vector<ExGroup*>& groups);

// A group's number and insertion code from its label ("groupID"): the leading integer, then one character
// that is not a blank and ends the label ("52A"). False, with 0 and a blank, when the label starts with no
// integer of 32 bits.
bool ParseGroupId(const std::string& text, std::int32_t& number, char& insertion);

class ExChain : public ExGroup {
public:
    explicit ExChain(char identifier) : ExGroup(std::string(), static_cast<signed char>(identifier), ' ') {}
    int GetKind() const override { return kExChain; }
    char Identifier() const { return static_cast<char>(number); }
};

class ExMacroMol : public ExChain {
public:
    ExMacroMol() : ExChain(0) {}
    int GetKind() const override { return kExMacroMol; }

    AtomProperties<const ExAtom*> properties;
    bool hasSecondaryStructure = false;
};

// Writes the text and a line feed; a line break inside the text (a damaged name) is written as a blank, so
// that the record stays on its line.
void WriteRecordLine(std::ostream& out, const std::string& text);

// The covalent radius of the proximity bonding (Angstrom) of an element number; 0 outside 1 to 108.
double ProximityRadius(std::int32_t element);
