// The bottom of the model container chain: the model's atoms and bonds in two ordered lists (every object's
// index equals its position), the selection counters the viewable model keeps, and the dirty flags that
// ring perception, atom perception and rectification consult. Also the free functions that compare, sort,
// walk and mark atoms.
//
// The virtual operations are declared in the chain's slot order; the connection table, simple model and
// viewable model override them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class Atom;
class Bond;
template <class T> class FilterTemplate;

class ModelObjectSet {
public:
    ModelObjectSet();
    ModelObjectSet(const ModelObjectSet&) = delete;
    ModelObjectSet& operator=(const ModelObjectSet&) = delete;

    // --- virtual operations, in slot order ---
    // Deletes all atoms and bonds.
    virtual ~ModelObjectSet();
    // Deletes all atoms and bonds; 0.
    virtual std::int32_t ClearAll();
    // Appends the atom, its index set to its position.
    virtual void AddAtom(Atom* atom);
    // Appends the bond and adds it to its atoms' bond lists (once when both ends are the same atom).
    virtual void AddBond(Bond* bond);
    // Takes the last atom off the list and hands it to DeleteAtom.
    virtual void RemoveLastAtom();
    // Takes the bond out of its atoms and the list (the last bond fills the gap), then DeleteBond.
    virtual void RemoveBond(Bond* bond);
    // The bond end that is `oldAtom` becomes `newAtom` and the bond joins the new atom's bond list; the old
    // atom's bond list is left to the caller.
    virtual void ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom);
    virtual void DeleteAllAtoms();
    virtual void DeleteAllBonds();
    // Destroy an atom or bond that has left the set.
    virtual void DeleteAtom(Atom* atom);
    virtual void DeleteBond(Bond* bond);
    // The element symbol of the atom at the index.
    virtual std::string GetAtomLabel(std::int32_t index) const;
    // One pass moving each atom behind the highest-indexed of its z-matrix references; true when any moved.
    virtual bool OrderAfterReferences();
    // Shifts atoms target..source-1 one place up and stores the atom at `target` (target <= source).
    virtual void MoveAtom(Atom* atom, std::int32_t target, std::int32_t source);
    // Writes perception results back into the model (through the registered perception bridge).
    virtual void ApplyPerception();
    virtual void CheckConsistancy(std::string_view context);
    // Writes a "dangling cord" line to the stream when the atom is not in the atom list.
    virtual void CheckBond(std::ostream& stream, const void* owner, std::int32_t number, const Atom* atom,
                           std::string_view text) const;
    virtual bool IsAtomVisible(const Atom* atom) const = 0;
    virtual bool IsBondVisible(const Bond* bond) const = 0;
    // Called before an atom's position changes, before other atom data changes, before a bond changes.
    virtual void WillMoveAtom(Atom* atom) = 0;
    virtual void WillModifyAtom(Atom* atom) = 0;
    virtual void WillModifyBond(Bond* bond) = 0;
    // Types every atom with the rule-based typer after perception.
    virtual void AssignAtomTypes();
    // Gives each atom without an explicit formal charge the charge it derives.
    virtual void ApplyFormalCharges();
    // Spreads the atoms' pi-bond weights over their bonds: decides which bonds between typed atoms become
    // double, triple or delocalised and which stay single. The weights come from the atom types, or with
    // `useStoredScores` from each atom's typePiWeight; afterwards typePiWeight holds the weight left
    // unplaced. Always null.
    virtual Atom* AssignBondOrders(bool useStoredScores);

    // --- non-virtual members ---
    // A new atom from the atom pool, added through AddAtom.
    Atom* CreateAtom();
    // A new bond between two different atoms, added through AddBond; null when both are the same atom.
    // Unless `file` is false the bond is filed into its group at once; either way both atoms are marked
    // for their bonds to be filed again.
    Bond* CreateBond(Atom* atom1, Atom* atom2, bool file = true);

    const std::vector<Atom*>& GetAtoms() const { return m_atoms; }
    const std::vector<Bond*>& GetBonds() const { return m_bonds; }
    std::int32_t GetNumAtoms() const { return static_cast<std::int32_t>(m_atoms.size()); }
    std::int32_t GetNumBonds() const { return static_cast<std::int32_t>(m_bonds.size()); }
    // The index must lie inside the list.
    Atom* GetAtom(std::int32_t index) const { return m_atoms[static_cast<std::size_t>(index)]; }
    Bond* GetBond(std::int32_t index) const { return m_bonds[static_cast<std::size_t>(index)]; }
    // Stores the atom at the index (inside the list) and sets its index.
    void SetAtomAt(std::int32_t index, Atom* atom);
    std::int32_t GetBondIndex(const Bond* bond) const;
    // Swaps two atoms of the list and sets both indexes.
    void SwapAtoms(std::int32_t index1, std::int32_t index2);
    // Puts the atom and bond lists in the given order (each list is left as it is unless it holds the same
    // objects) and sets the indexes.
    void RestoreListOrder(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds);
    // The per-atom ordering step: swaps the atom behind the highest-indexed of its reference atoms when it
    // stands before it; true when it was swapped.
    bool OrderAtomAfterReferences(Atom* atom);
    // The atom at the index, or null for an index outside the atom list (indices read from stored data).
    Atom* FindAtomAt(std::int64_t index) const {
        return index >= 0 && index < static_cast<std::int64_t>(m_atoms.size())
                   ? m_atoms[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    std::int32_t CountAtoms(bool visibleOnly, bool includeLonePairs, bool includeDummies) const;
    void ClearSelectionMarks();
    void MarkAtomsFrom(std::int32_t index);
    void ClearAtomMarks();
    void SaveAtomMarks(std::vector<std::int32_t>& marks) const;
    void CopyAtomMarksTo(std::vector<std::int32_t>& marks) const;
    void RestoreAtomMarks(std::vector<std::int32_t>& marks);
    // Work mark 1 on every atom that passes the filter or is reached from one over accepted bonds, else 0.
    void MarkConnectedAtoms(FilterTemplate<Atom>& atomFilter, FilterTemplate<Bond>& bondFilter);
    bool AllAtomsHaveVisibility(bool visible) const;

    // Selection state kept by the viewable model.
    std::int32_t m_numAtomsSelected = 0;
    std::int32_t m_numBondsSelected = 0;
    Atom* m_firstSelectedAtoms[4] = {nullptr, nullptr, nullptr, nullptr};
    // Dirty flags of derived data.
    bool m_perceptionNeeded = false;
    bool m_ringsDirty = false;
    bool m_rectificationDirty = false;

protected:
    std::vector<Atom*> m_atoms;
    std::vector<Bond*> m_bonds;
};

// Free functions over atoms.
Bond* FindBondBetween(const Atom* atom, const Atom* other);
Bond* FindRealBondBetween(const Atom* atom, const Atom* other);
Bond* FindCommonBond(const Atom* atom, const Atom* other);
Atom* GetLowestSerialHeavyNeighbour(const Atom* atom);
bool IsSingleZMatrixTree(const ModelObjectSet& set);
bool AtomIndexLess(const Atom* a, const Atom* b);
bool AtomSerialLess(const Atom* a, const Atom* b);
void SortAtomsByIndex(Atom** atoms, std::int32_t count);
// The writers' output order of atoms: negative, zero or positive.
std::int32_t CompareAtomsForOutput(const Atom* a, const Atom* b);
std::int32_t CompareAtomsByGroup(const Atom* a, const Atom* b);

// Gives every delocalised bond (type code 15) a stored order of 1 or 2 so that, wherever its system has a
// Kekule structure, each atom of the system carries one double bond among its delocalised bonds; the search
// visits bonds in the atoms' output order, so a drawing always gets the same structure. Then every atom of
// a delocalised bond gets the formal charge its new bond orders give. Throws std::runtime_error when the
// search runs past its step limit (a system built to make the backtracking explode).
void KekulizeDelocalizedBonds(ModelObjectSet* model);
