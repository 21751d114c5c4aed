/*
 * Gives plain and query bonds their value behaviour and keeps the stereo codes. Copy construction,
 * assignment and Clone of both classes lead to CopyFrom, so a new member must be added there and,
 * for mkBond, in Reset too.
 */
#include "chemcore/objects/mkBond.h"

mkBond::mkBond() = default;

mkBond::mkBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order)
    : m_iatm1(atom1), m_iatm2(atom2), m_order(order) {}

mkBond::mkBond(const mkBond& other) : mkObject() {
    CopyFrom(other);
}

mkBond& mkBond::operator=(const mkBond& other) {
    CopyFrom(other);
    return *this;
}

mkBond::~mkBond() = default;

mkBond* mkBond::Clone() const {
    return new mkBond(*this);
}

void mkBond::CopyFrom(const mkBond& other) {
    m_iatm1 = other.m_iatm1;
    m_iatm2 = other.m_iatm2;
    m_order = other.m_order;
    m_gstereo = other.m_gstereo;
    rxnCtrStatus = other.rxnCtrStatus;
    BondFlags = other.BondFlags;
}

void mkBond::Reset() {
    m_iatm1 = -1;
    m_iatm2 = -1;
    m_order = 0;
    m_gstereo = 0;
    rxnCtrStatus = 0;
    BondFlags = kmkBondDefaultFlags;
}

// For the three wedge codes the atom order carries the direction: m_iatm1 is the end the wedge
// starts from. Bond 3-7 set to kmkGStereoUp with origin 7 becomes 7-3; with origin 3 or -1 it
// stays 3-7. Origin must be an end of the bond or -1, as it is compared with m_iatm1 alone.
std::int32_t mkBond::SetGStereo(std::int32_t code, std::int32_t origin) {
    m_gstereo = code;
    const bool wedge = code == kmkGStereoUp || code == kmkGStereoDown || code == kmkGStereoWedgeHollow;
    if (wedge && origin != -1 && origin != m_iatm1) {
        const std::int32_t first = m_iatm1;
        m_iatm1 = m_iatm2;
        m_iatm2 = first;
    }
    return code;
}

// Code bits outside the mask are cut off, so the other flags keep their values.
void mkBond::SetMstSter(int code) {
    BondFlags = (BondFlags & ~kmkBondMstSterMask) |
                ((static_cast<std::uint32_t>(code) << kmkBondMstSterShift) & kmkBondMstSterMask);
}

void mkBond::SetNonGSter(int code) {
    BondFlags = (BondFlags & ~kmkBondNonGSterMask) |
                ((static_cast<std::uint32_t>(code) << kmkBondNonGSterShift) & kmkBondNonGSterMask);
}

// ---------------------------------------------------------------------------------------------------------

mkQueryBond::mkQueryBond() : m_qOrders(0) {}

mkQueryBond::mkQueryBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order)
    : mkBond(atom1, atom2, order), m_qOrders(0) {}

// The base starts as a default bond because CopyFrom fills its members as well.
mkQueryBond::mkQueryBond(const mkQueryBond& other) : mkBond(), m_qOrders(0) {
    CopyFrom(other);
}

mkQueryBond& mkQueryBond::operator=(const mkQueryBond& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

mkQueryBond::~mkQueryBond() = default;

mkBond* mkQueryBond::Clone() const {
    return new mkQueryBond(*this);
}

void mkQueryBond::CopyFrom(const mkQueryBond& other) {
    mkBond::CopyFrom(other);
    m_qOrders.Copy(other.m_qOrders);
    m_qBondTopology = other.m_qBondTopology;
}
