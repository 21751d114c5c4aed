// The bond interface that the force-field and structure-building code works on; the model's Bond, the
// converter's bonds and the environment patterns' bonds implement it. Its 12 operations keep their order;
// nothing is deleted through it, so it has no virtual destructor.
#pragma once

class VrtAtom;

class VrtBond {
public:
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

protected:
    ~VrtBond() = default;
};
