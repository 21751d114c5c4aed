// The model's bond between two atoms: type code, stored order, index, display record and parent group.
// Bonds come from the bond pool.
#pragma once

#include <cstdint>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/FixedSizePool.h"
#include "model/objects/ModelObject.h"
#include "model/objects/VrtBond.h"

// Bond type codes.
enum BondTypeCode : std::int32_t {
    kBondSingle = 0,
    kBondDouble = 13,
    kBondTriple = 14,
    kBondDelocalized = 15, // aromatic
    kBondNotReal = 16,     // to a lone pair or dummy, or without order
    kBondZeroOrder = 17,   // zero-order bond between two atoms that are not lone pairs
};

// The one-line accessors are final, so that a call through a Bond is direct (and inlined).
class Bond : public VrtBond, public ModelObject {
public:
    // Fields at their initial values, then AssignParent.
    Bond(Atom* atom1, Atom* atom2);
    // Fields at their initial values, in no group: for a build that files every bond afterwards
    // (RefileBondParents on its atoms).
    struct Unfiled {};
    Bond(Atom* atom1, Atom* atom2, Unfiled);
    // Display record without owner, then assignment.
    Bond(const Bond& other);
    // Copies atoms, type code, stored order, display record, parent pointer, the two counters, ring flag,
    // selected mark and second flag; not the index and not the copy marker.
    Bond& operator=(const Bond& other);
    ~Bond() override;

    // VrtBond
    void SetAtom1(VrtAtom* atom) override;
    void SetAtom2(VrtAtom* atom) override;
    Atom* GetFirstAtom() const override { return GetAtom1(); }
    Atom* GetAtom1() const final { return m_atom1; }
    Atom* GetSecondAtom() const override { return GetAtom2(); }
    Atom* GetAtom2() const final { return m_atom2; }
    Atom* OtherAtom(const VrtAtom* atom) const override { return GetOtherAtom(atom); }
    Atom* GetOtherAtom(const VrtAtom* atom) const override;
    void SetOrder(int order) override;
    int GetOrder() const override;
    void SetDelocalized(bool delocalized) override;
    bool IsDelocalized() const override;

    // Own slots.
    // Leaves the parent unless this is a copy.
    virtual void Detach();
    // Files the bond under the lowest common group of its atoms (see the .cpp).
    virtual void AssignParent();
    // A copy from the bond pool joining the two given atoms.
    virtual Bond* CloneWithAtoms(Atom* atom1, Atom* atom2) const;
    virtual void SetAtoms(Atom* atom1, Atom* atom2);
    virtual void SetBondType(std::int32_t code) final { m_typeCode = code; }
    virtual std::int32_t GetBondType() const final { return m_typeCode; }
    virtual void SetStoredOrder(std::int32_t order) final { m_storedOrder = order; }
    virtual std::int32_t GetStoredOrder() const final { return m_storedOrder; }

    // ModelObject
    void SetParent(ModelGroup* parent) final { m_parent = parent; }
    ModelGroup* GetParent() const final { return m_parent; }
    bool CanHaveChildren() const override { return false; }
    ModelDisplayProperties& GetDisplayProperties() final { return m_displayProperties; }
    int Accept(ModelObjectVisitor& visitor) override;

    std::int32_t GetIndex() const { return m_index; }
    void SetIndex(std::int32_t index) { m_index = index; }

    // Sets order and type from an order kind: with an order and no lone-pair end, kinds 4 and 5 give a
    // delocalised bond (stored order 2 when the delocalised flag is set, else -1) and any other kind k
    // stored order k; otherwise stored order 0 and code 16.
    void SetOrderAndType(int orderKind, bool noOrder, bool delocalized);

    bool IsRealBond() const { return m_typeCode != kBondNotReal; }
    bool IsSingleType() const { return m_typeCode == kBondSingle; }
    bool IsDelocalizedType() const { return m_typeCode == kBondDelocalized; }
    bool HasOrder() const { return m_storedOrder != 0; }
    bool IsMultipleBond() const { return m_typeCode != 0 && m_storedOrder != 0; }
    // Kind 0: stored order 0; 1: code 0; 2: code 13; 3: code 14; 5: code 15; other kinds: false.
    bool MatchesOrderKind(int kind) const;
    // Neither atom is the other's z-matrix distance atom.
    bool IsNonZMatrixBond() const;
    bool HasLonePairAtom() const;
    bool HasDummyAtom() const;
    bool HasNonRealAtom() const;
    bool IsRealOrNonRealEnd() const;
    bool IsShownBond() const;
    bool IsRealOrLonePairBond() const;

    // The members are ordered by size (the flags fill the tail of the object base), so that a bond carries
    // little padding.
public:
    std::uint8_t ringFlag = 0;
    std::uint8_t selectedMark = 0;
    std::uint8_t secondFlag = 0;
    // Set on a double bond built from a structure that left its configuration open (see Atom).
    std::uint8_t stereoLeftOpen = 0;

    // A dative (coordinate) bond from atom 1, the donor, to atom 2: a bond without order (code 17) that a
    // file gave as dative. Giving the bond an order clears it.
    bool IsDative() const { return m_dative != 0; }
    void SetDative(bool dative) { m_dative = dative ? 1 : 0; }

private:
    std::uint8_t m_dative = 0;

private:
    std::int32_t m_typeCode = kBondSingle;
    Atom* m_atom1;
    Atom* m_atom2;
    ModelGroup* m_parent = nullptr;
    ModelDisplayProperties m_displayProperties;
    std::int32_t m_storedOrder = 1; // 0 none, 1 to 3, or -1: the order follows the type code
    std::int32_t m_index = -1;

public:
    std::int32_t counters[2] = {1, 1};

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(Bond)

// The bond is not null and real.
bool IsNonNullRealBond(const Bond* bond);
// Bonds of type code 15.
int CountDelocalizedBonds(const Atom* atom);
// Among the atom's code-15 bonds, not all have stored order 1 and fewer than two have stored order 2.
bool HasIrregularDelocalization(const Atom* atom);
// Three-way comparison of bonds as (lower end, higher end) pairs under an atom ranking (negative, zero,
// positive); the default ranking is the atom index.
using AtomRankFunction = long long (*)(const Atom*);
int CompareBondsForSort(const Bond* a, const Bond* b, AtomRankFunction rank = nullptr);
// Ordering predicate of the structure converter's bond sorts, by the atoms' serial numbers.
bool BondLessByAtomSerials(const Bond* a, const Bond* b);
