// The atom that stands for a delocalised bonding system over a set of bonds. It sits in the atom list so
// that it is numbered, stored, copied and renumbered with the atoms; the system's total charge is its
// m_charge.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkAtom.h"

class mkDelocAtom : public mkAtom {
public:
    mkDelocAtom();
    // At (x, y, 0), with a copy of the bond set and the given total charge.
    mkDelocAtom(const mkSet& bonds, std::int32_t charge, double x = 0.0, double y = 0.0);
    mkDelocAtom(const mkDelocAtom& other);
    mkDelocAtom& operator=(const mkDelocAtom& other);
    ~mkDelocAtom() override;

    std::int32_t GetObjectType() const override { return kmkTypeDelocAtom; }
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkAtom* Clone() const override;
    bool IsDeloc() const override { return true; }
    bool IsDummy() const override { return true; }
    // Every member b of the bond set becomes table[b]; members mapped to -1 are dropped; the set keeps its
    // size.
    void RenumberBondRefs(const mkNumberTable& table) override;
    const mkSet* SystemBonds() const override { return &m_bsBonds; }

    void CopyFrom(const mkDelocAtom& other);
    // One line on the core output: the bond set, the charge and the three counts.
    void Dump() const;

    mkSet m_bsBonds;
    std::int32_t m_externalSingleBondOrder = 0; // "Extern sbo"
    std::int32_t m_internalSingleBonds = 0;     // "Intern #sb"
    std::int32_t m_doubleBonds = 0;             // "#db"
};
