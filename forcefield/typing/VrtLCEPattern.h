// Local-chemical-environment patterns: a small drawn fragment (the atom to type, its neighbours, perhaps
// theirs) with element symbols, wildcard symbols, element lists, charges, bond-order sets and a ring size,
// held as a connection table of its own so that perception and matching run on patterns as on molecules.
// The atom-type definitions build them; MatchEnvironment decides whether a molecule's atom sits in one.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "forcefield/interfaces/VrtFFModel.h"

// An atom that keeps every property of the interface itself.
class VrtAtomImpl : public VrtAtom {
public:
    VrtAtomImpl() = default;

    void SetSymbol(const std::string& symbol) override { symbol_ = symbol; }
    const std::string& GetSymbol() const override { return symbol_; }
    int GetNumBonds() const override { return static_cast<int>(bonds_.size()); }
    VrtBond* GetBondAt(std::size_t i) const override { return GetBond(i); }
    VrtBond* GetBond(std::size_t i) const override { return bonds_[i]; }
    void SetDistanceAtom(VrtAtom* atom) override { distanceAtom_ = atom; }
    VrtAtom* GetDistanceAtom() const override { return distanceAtom_; }
    void SetAngleAtom(VrtAtom* atom) override { angleAtom_ = atom; }
    VrtAtom* GetAngleAtom() const override { return angleAtom_; }
    void SetDihedralAtom(VrtAtom* atom) override { dihedralAtom_ = atom; }
    VrtAtom* GetDihedralAtom() const override { return dihedralAtom_; }
    void SetDihedralKind(std::int32_t kind) override { dihedralKind_ = kind; }
    std::int32_t GetDihedralKind() const override { return dihedralKind_; }
    void SetZMatrixAngle(double degrees) override { zMatrixAngle_ = degrees; }
    double GetZMatrixAngle() const override { return zMatrixAngle_; }
    void SetZMatrixDihedral(double degrees) override { zMatrixDihedral_ = degrees; }
    double GetZMatrixDihedral() const override { return zMatrixDihedral_; }
    void SetIndex(std::int32_t index) override { index_ = index; }
    std::int32_t GetIndex() const override { return index_; }
    void SetXYZ(double x, double y, double z) override { position_ = Point3D(x, y, z); }
    void SetXYZ(const Point3D& position) override { position_ = position; }
    const Point3D& GetXYZ() const override { return position_; }
    void SetRingState(std::int32_t state) override { ringState_ = state; }
    std::int32_t GetRingState() const override { return ringState_; }
    void SetRingSize(std::int32_t size) override { ringSize_ = size; }
    std::int32_t GetRingSize() const override { return ringSize_; }
    void SetFormalCharge(std::int32_t charge) override { formalCharge_ = charge; }
    std::int32_t GetFormalCharge() const override { return formalCharge_; }
    void SetPartialCharge(double charge) override { partialCharge_ = charge; }
    double GetPartialCharge() const override { return partialCharge_; }
    void SetSerialNumber(std::int32_t serial) override { serialNumber_ = serial; }
    std::int32_t GetSerialNumber() const override { return serialNumber_; }

    // Copies every field; the bond list becomes a list of the same bond pointers.
    virtual VrtAtomImpl& CopyValues(const VrtAtomImpl& other);
    virtual ~VrtAtomImpl() = default;
    virtual void AddBond(VrtBond* bond) { bonds_.push_back(bond); }
    // Removes the first entry equal to the bond; nothing when it is absent.
    virtual void RemoveBond(VrtBond* bond);

private:
    std::string symbol_;
    std::vector<VrtBond*> bonds_;
    VrtAtom* distanceAtom_ = nullptr;
    VrtAtom* angleAtom_ = nullptr;
    VrtAtom* dihedralAtom_ = nullptr;
    std::int32_t dihedralKind_ = 0;
    double zMatrixAngle_ = 0.0;
    double zMatrixDihedral_ = 0.0;
    std::int32_t index_ = 0;
    Point3D position_;
    std::int32_t ringState_ = 0;
    std::int32_t ringSize_ = 0; // required size of the smallest ring; 0: no requirement
    std::int32_t formalCharge_ = 0;
    double partialCharge_ = 0.0;
    std::int32_t serialNumber_ = 0; // the type mark: the row of the type this atom assigns; <= 0 for none
};

class VrtLCEBond;

// A pattern atom: an element symbol, a wildcard ("R" anything, "A" not hydrogen, "Q" neither carbon nor
// hydrogen, "M" a metal, "X" a halogen) or a list of admitted elements.
class VrtLCEAtom : public VrtAtomImpl {
public:
    // Keeps the list in its order and the same symbols as a set.
    void AddListElement(const std::string& symbol);
    const std::vector<std::string>& GetElementList() const { return elementList_; }

    using VrtAtomImpl::CopyValues;
    virtual VrtLCEAtom& CopyValues(const VrtLCEAtom& other);
    ~VrtLCEAtom() override = default;
    // Bond i as a pattern bond; null when it is of another kind.
    virtual VrtLCEBond* GetLCEBond(int i) const;
    // Whether this pattern atom admits an atom of that element symbol.
    virtual bool MatchesSymbol(const std::string& symbol) const;
    // A wildcard symbol or any element list.
    virtual bool IsGeneric() const;
    // A list of 1 to 9 symbols; a longer one counts as generic but not as a list.
    virtual bool HasElementList() const;

private:
    std::vector<std::string> elementList_;
    std::set<std::string> elementSet_;
};

class VrtBondImpl : public VrtBond {
public:
    void SetAtom1(VrtAtom* atom) override { atom1_ = atom; }
    void SetAtom2(VrtAtom* atom) override { atom2_ = atom; }
    VrtAtom* GetFirstAtom() const override { return GetAtom1(); }
    VrtAtom* GetAtom1() const override { return atom1_; }
    VrtAtom* GetSecondAtom() const override { return GetAtom2(); }
    VrtAtom* GetAtom2() const override { return atom2_; }
    VrtAtom* OtherAtom(const VrtAtom* atom) const override { return GetOtherAtom(atom); }
    VrtAtom* GetOtherAtom(const VrtAtom* atom) const override { return atom == atom1_ ? atom2_ : atom1_; }
    void SetOrder(int order) override { order_ = order; }
    int GetOrder() const override { return order_; }
    void SetDelocalized(bool delocalized) override { delocalized_ = delocalized; }
    bool IsDelocalized() const override { return delocalized_; }

    virtual VrtBondImpl& CopyValues(const VrtBondImpl& other);
    virtual ~VrtBondImpl() = default;

private:
    VrtAtom* atom1_ = nullptr;
    VrtAtom* atom2_ = nullptr;
    int order_ = 0;
    bool delocalized_ = false;
};

// A pattern bond: its own order and flag, and a set of admitted order codes (0 any bond, 1-4 the orders,
// 6 delocalised).
class VrtLCEBond : public VrtBondImpl {
public:
    static constexpr int kAnyBond = 0;
    static constexpr int kDelocalizedCode = 6;

    using VrtBondImpl::CopyValues;
    virtual VrtLCEBond& CopyValues(const VrtLCEBond& other);
    ~VrtLCEBond() override = default;
    virtual VrtLCEAtom* GetLCEAtom1() const;
    virtual VrtLCEAtom* GetLCEAtom2() const;
    virtual void SetAllowedOrders(const mkSet& orders) { orderSet_ = orders; }
    // The bond's own order, a member of the set, or any bond.
    virtual bool AcceptsOrder(int order) const;
    // Delocalised itself, or the set admits delocalised or any bond.
    virtual bool AcceptsDelocalized() const;

    void AllowOrder(int code) { orderSet_.SetMember(code); }
    const mkSet& GetAllowedOrders() const { return orderSet_; }

private:
    mkSet orderSet_;
};

// One environment: its pattern atoms (each atom's index is its position) and bonds, owned.
class VrtFFAtomTypeLCE : public VrtConnectionTable {
public:
    VrtFFAtomTypeLCE() = default;
    VrtFFAtomTypeLCE(const VrtFFAtomTypeLCE&) = delete;
    VrtFFAtomTypeLCE& operator=(const VrtFFAtomTypeLCE&) = delete;

    int GetNumAtoms() const override { return static_cast<int>(atoms_.size()); }
    VrtAtom* GetAtom(int i) const override { return atoms_[i]; }
    VrtAtom* GetAtom(int i) override { return atoms_[i]; }
    int GetNumBonds() const override { return static_cast<int>(bonds_.size()); }
    VrtBond* GetBond(int i) const override { return bonds_[i]; }
    VrtBond* GetBond(int i) override { return bonds_[i]; }

    virtual ~VrtFFAtomTypeLCE();
    virtual const VrtLCEAtom* GetLCEAtom(int i) const {
        return const_cast<VrtFFAtomTypeLCE*>(this)->GetLCEAtom(i);
    }
    virtual VrtLCEAtom* GetLCEAtom(int i) { return atoms_[i]; }
    virtual const VrtLCEBond* GetLCEBond(int i) const {
        return const_cast<VrtFFAtomTypeLCE*>(this)->GetLCEBond(i);
    }
    virtual VrtLCEBond* GetLCEBond(int i) { return bonds_[i]; }

    // Appends a new atom with the next index.
    VrtLCEAtom* AddAtom();
    // Appends a new bond between two atoms of this environment, listed in both atoms' bonds.
    VrtLCEBond* AddBond(VrtLCEAtom* atom1, VrtLCEAtom* atom2);

private:
    std::vector<VrtLCEAtom*> atoms_;
    std::vector<VrtLCEBond*> bonds_;
};

// The most recursive steps one match may take; beyond it the atom does not match.
constexpr long kMatchStepBudget = 200000;

// Whether `atom` of `model` sits in `lce` in the place of its pattern atom `root`. `mapping` holds one -1
// per pattern atom; entry i receives the index of the model atom matched to pattern atom i.
bool MatchEnvironment(const VrtFFAtomTypeLCE& lce, const VrtLCEAtom& root, const VrtFFModel& model,
                      const VrtAtom& atom, std::vector<int> mapping);
// The recursive step: s and p reached through fromPattern and fromModel (both null at the root).
bool MatchPatternAtom(const VrtFFAtomTypeLCE& lce, const VrtFFModel& model, const VrtLCEAtom& s,
                      const VrtAtom& p, std::vector<int> mapping, const VrtLCEBond* fromPattern,
                      const VrtBond* fromModel);
// The bond numbers 0..n-1 of s, those leading to an "R" after the others, each group in attachment order.
std::vector<int> OrderPatternBonds(const VrtLCEAtom& s, int n);
bool PatternBondMatches(const VrtLCEBond& w, const VrtBond& t);
// No bonds, all delocalised or none delocalised.
bool HasUniformDelocalization(const VrtAtom& atom);
bool IsHalogen(int elementNumber);
