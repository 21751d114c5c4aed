// The atom interface that the force-field and structure-building code works on; the model's Atom, the
// converter's atoms and the environment patterns' atoms implement it. Its 32 operations keep their order;
// nothing is deleted through it, so it has no virtual destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hvutil/Point3D.h"

class VrtBond;

class VrtAtom {
public:
    virtual void SetSymbol(const std::string& symbol) = 0;
    virtual const std::string& GetSymbol() const = 0;
    virtual int GetNumBonds() const = 0;
    // The i-th bond (the two slots answer alike). The index type lets an implementing class offer its own
    // GetBond(int) with its own bond type.
    virtual VrtBond* GetBondAt(std::size_t i) const = 0;
    virtual VrtBond* GetBond(std::size_t i) const = 0;
    // Z-matrix references: the distance atom, the angle atom (angle taken at the distance atom) and the
    // dihedral atom.
    virtual void SetDistanceAtom(VrtAtom* atom) = 0;
    virtual VrtAtom* GetDistanceAtom() const = 0;
    virtual void SetAngleAtom(VrtAtom* atom) = 0;
    virtual VrtAtom* GetAngleAtom() const = 0;
    virtual void SetDihedralAtom(VrtAtom* atom) = 0;
    virtual VrtAtom* GetDihedralAtom() const = 0;
    // 0: the third value is a dihedral; otherwise a second bond angle whose low byte's sign gives the side.
    virtual void SetDihedralKind(std::int32_t kind) = 0;
    virtual std::int32_t GetDihedralKind() const = 0;
    virtual void SetZMatrixAngle(double degrees) = 0;
    virtual double GetZMatrixAngle() const = 0;
    virtual void SetZMatrixDihedral(double degrees) = 0;
    virtual double GetZMatrixDihedral() const = 0;
    virtual void SetIndex(std::int32_t index) = 0;
    virtual std::int32_t GetIndex() const = 0;
    virtual void SetXYZ(double x, double y, double z) = 0;
    virtual void SetXYZ(const Point3D& position) = 0;
    virtual const Point3D& GetXYZ() const = 0;
    virtual void SetRingState(std::int32_t state) = 0;
    virtual std::int32_t GetRingState() const = 0;
    virtual void SetRingSize(std::int32_t size) = 0;
    virtual std::int32_t GetRingSize() const = 0;
    // Setting marks the formal charge as explicitly set.
    virtual void SetFormalCharge(std::int32_t charge) = 0;
    virtual std::int32_t GetFormalCharge() const = 0;
    virtual void SetPartialCharge(double charge) = 0;
    virtual double GetPartialCharge() const = 0;
    virtual void SetSerialNumber(std::int32_t serial) = 0;
    virtual std::int32_t GetSerialNumber() const = 0;

protected:
    ~VrtAtom() = default;
};
