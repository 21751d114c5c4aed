/*
 * Gives atoms their value behaviour: default state, copying, cloning, and stereo codes packed into
 * AtomFlags. The mkAtom constructors start from Reset, while copy construction, assignment and
 * Clone in both classes go through the class's own CopyFrom. A new mkAtom member therefore has to
 * be added to both Reset and CopyFrom. The query atom's CopyFrom runs the mkAtom one first, then
 * takes over its search requirements.
 */
#include "chemcore/objects/mkAtom.h"

mkAtom::mkAtom() {
    Reset();
}

mkAtom::mkAtom(std::int32_t element, double x, double y, double z) : m_xyz(x, y, z) {
    Reset();
    // Has to follow Reset, which puts m_type back to 0; the position set above survives because
    // Reset leaves m_xyz alone.
    m_type = element;
}

mkAtom::mkAtom(const mkAtom& other) : mkObject() {
    Reset();
    CopyFrom(other);
}

mkAtom& mkAtom::operator=(const mkAtom& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

mkAtom::~mkAtom() = default;

mkAtom* mkAtom::Clone() const {
    auto* atom = new mkAtom();
    atom->CopyFrom(*this);
    return atom;
}

void mkAtom::ReplaceAtomRef(int, const mkSet&) {}
void mkAtom::RenumberAtomRefsByMap(const mkNumberMap&) {}
void mkAtom::RenumberAtomRefs(const mkNumberTable&) {}
void mkAtom::RenumberBondRefs(const mkNumberTable&) {}

// The set passed in is left as it was, so the result must be checked before the set is read.
bool mkAtom::AttachmentAtoms(mkSet&) const {
    return false;
}

// Not virtual: called through an mkAtom reference it copies these members alone, even between two
// query atoms. Clone is virtual and keeps the query members.
void mkAtom::CopyFrom(const mkAtom& other) {
    if (this == &other) return;
    m_type = other.m_type;
    m_xyz = other.m_xyz;
    m_charge = other.m_charge;
    m_mass = other.m_mass;
    m_radical = other.m_radical;
    m_valenceOverride = other.m_valenceOverride;
    AtomFlags = other.AtomFlags;
    m_label = other.m_label;
    m_label2 = other.m_label2;
    m_mapNumber = other.m_mapNumber;
    m_labelHCount = other.m_labelHCount;
}

void mkAtom::Reset() {
    m_type = 0;
    m_charge = 0;
    m_mass = 0;
    m_radical = 0;
    m_valenceOverride = 0;
    m_labelHCount = -1;
    AtomFlags = kmkAtomDefaultFlags;
    m_label.clear();
    m_label2.clear();
    m_mapNumber = 0;
}

// Flags, m_label2, m_labelHCount and m_mapNumber are not looked at, so a highlighted or mapped
// hydrogen still counts as plain.
bool mkAtom::IsPlainHydrogen() const {
    return m_type == 1 && m_mass == 0 && m_charge == 0 && m_radical == 0 && m_valenceOverride == 0 &&
           m_label.empty();
}

mkQueryAtom* mkAtom::AsLinkNode() {
    if (!IsQuery()) return nullptr;
    auto* query = static_cast<mkQueryAtom*>(this);
    return query->m_repeatCount.IsDefined() ? query : nullptr;
}

const mkQueryAtom* mkAtom::AsLinkNode() const {
    return const_cast<mkAtom*>(this)->AsLinkNode();
}

// The field is cleared first, since OR alone would mix the old code with the new. Code 4 gives 4
// << 2 = 16, the default flags; the field holds 0 to 15, so 16 would be stored as 0.
void mkAtom::SetMstSter(int code) {
    AtomFlags = (AtomFlags & ~kmkAtomMstSterMask) |
                ((static_cast<std::uint32_t>(code) << kmkAtomMstSterShift) & kmkAtomMstSterMask);
}

void mkAtom::SetNonGSter(int code) {
    AtomFlags = (AtomFlags & ~kmkAtomNonGSterMask) |
                ((static_cast<std::uint32_t>(code) << kmkAtomNonGSterShift) & kmkAtomNonGSterMask);
}

// Two bits wide: codes 0 to 3 fit, and 4 would read back as 0.
void mkAtom::SetRxnStereo(int code) {
    AtomFlags = (AtomFlags & ~kmkAtomRxnStereoMask) |
                ((static_cast<std::uint32_t>(code) << kmkAtomRxnStereoShift) & kmkAtomRxnStereoMask);
}

// ---------------------------------------------------------------------------------------------------------

mkQueryAtom::mkQueryAtom() : m_qTypes(kmkElementListSize), m_qCharges(0) {}

mkQueryAtom::mkQueryAtom(std::int32_t element)
    : mkAtom(element), m_qTypes(kmkElementListSize), m_qCharges(0) {}

mkQueryAtom::mkQueryAtom(const mkQueryAtom& other) : mkQueryAtom() {
    CopyFrom(other);
}

mkQueryAtom& mkQueryAtom::operator=(const mkQueryAtom& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

mkQueryAtom::~mkQueryAtom() = default;

mkAtom* mkQueryAtom::Clone() const {
    auto* atom = new mkQueryAtom();
    atom->CopyFrom(*this);
    return atom;
}

void mkQueryAtom::CopyFrom(const mkQueryAtom& other) {
    if (this == &other) return;
    mkAtom::CopyFrom(other);
    SetElementList(other.m_qTypes);
    m_qListOrder = other.m_qListOrder;
    SetChargeList(other.m_qCharges);
    m_qHCountRange = other.m_qHCountRange;
    m_qSubCountRange = other.m_qSubCountRange;
    m_qUnsaturation = other.m_qUnsaturation;
    m_subCountKind = other.m_subCountKind;
    m_qNumRingBonds = other.m_qNumRingBonds;
    m_repeatCount = other.m_repeatCount;
}

void mkQueryAtom::SetElementList(const mkSet& list) {
    m_qTypes.Copy(list);
    m_qTypes.Resize(kmkElementListSize);
}

void mkQueryAtom::SetChargeList(const mkSet& charges) {
    m_qCharges.Copy(charges);
    // Charges 0 and 2 give size 3.
    m_qCharges.Resize(charges.Last() + 1);
}
