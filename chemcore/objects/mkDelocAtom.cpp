/*
 * Implements an atom that carries a bond set and three bond counts beside the ordinary atom
 * fields. Copy construction, assignment and Clone all end in CopyFrom, so a field added to the
 * class is copied only once it is added there too.
 */
#include "chemcore/objects/mkDelocAtom.h"

#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkOutput.h"

mkDelocAtom::mkDelocAtom() : mkAtom(kmkElemDeloc) {}

mkDelocAtom::mkDelocAtom(const mkSet& bonds, std::int32_t charge, double x, double y)
    : mkAtom(kmkElemDeloc, x, y, 0.0), m_bsBonds(bonds) {
    m_charge = charge;
}

// The base starts as a default atom and gets its state from mkAtom::CopyFrom.
mkDelocAtom::mkDelocAtom(const mkDelocAtom& other) : mkAtom() {
    CopyFrom(other);
}

mkDelocAtom& mkDelocAtom::operator=(const mkDelocAtom& other) {
    CopyFrom(other);
    return *this;
}

mkDelocAtom::~mkDelocAtom() = default;

mkAtom* mkDelocAtom::Clone() const {
    return new mkDelocAtom(*this);
}

void mkDelocAtom::CopyFrom(const mkDelocAtom& other) {
    if (this == &other) return;
    mkAtom::CopyFrom(other);
    m_bsBonds.Copy(other.m_bsBonds);
    m_externalSingleBondOrder = other.m_externalSingleBondOrder;
    m_internalSingleBonds = other.m_internalSingleBonds;
    m_doubleBonds = other.m_doubleBonds;
}

void mkDelocAtom::RenumberBondRefs(const mkNumberTable& table) {
    // The set holds bond numbers, so it has to follow a renumbering of the bonds; stale numbers
    // would tie the system to other bonds.
    m_bsBonds = mkMapSet(m_bsBonds, table, static_cast<int>(m_bsBonds.Size()));
}

void mkDelocAtom::Dump() const {
    mkOutput& out = mkCoreOutput();
    out.PutText("Deloc bds = ").PutText(m_bsBonds.Format().c_str());
    out.PutText("; Chg = ").PutInt(m_charge);
    out.PutText("; Intern #sb= ").PutInt(m_internalSingleBonds);
    out.PutText(", #db= ").PutInt(m_doubleBonds);
    if (m_externalSingleBondOrder != 0) out.PutText("; Extern sbo= ").PutInt(m_externalSingleBondOrder);
    out.NewLine();
}
