// The bond interface that the force-field and structure-building code works on; the model's Bond
// implements it.
#pragma once

class VrtAtom;

class VrtBond {
public:
    virtual ~VrtBond() = default;

    virtual void SetAtom1(VrtAtom* atom) = 0;
    virtual void SetAtom2(VrtAtom* atom) = 0;
    virtual VrtAtom* GetFirstAtom() const = 0; // same as GetAtom1
    virtual VrtAtom* GetAtom1() const = 0;
    virtual VrtAtom* GetSecondAtom() const = 0; // same as GetAtom2
    virtual VrtAtom* GetAtom2() const = 0;
    virtual VrtAtom* OtherAtom(const VrtAtom* atom) const = 0; // same as GetOtherAtom
    // Atom 2 when the given atom is atom 1, otherwise atom 1.
    virtual VrtAtom* GetOtherAtom(const VrtAtom* atom) const = 0;
    virtual void SetOrder(int order) = 0;
    virtual int GetOrder() const = 0;
    virtual void SetDelocalized(bool delocalized) = 0;
    virtual bool IsDelocalized() const = 0;
};
