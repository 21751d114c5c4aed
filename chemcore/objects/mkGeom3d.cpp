/*
 * Carries the basis atoms of a geometry object through copying and renumbering. References live in
 * three places, the two basis numbers, m_asMisc and the attachment list, and each renumbering
 * method has to visit them all or the object would point at wrong atoms. The attachment list is
 * renumbered only for the centroid kind.
 */
#include "chemcore/objects/mkGeom3d.h"

#include "chemcore/objects/mkNumberTable.h"

mkGeom3d::mkGeom3d(std::int32_t kind) : mkAtom(kmkElemGeom), m_type(kind) {}

// The base starts empty because CopyFrom fills it along with the members of this class.
mkGeom3d::mkGeom3d(const mkGeom3d& other) : mkAtom(), m_type(other.m_type) {
    CopyFrom(other);
}

mkGeom3d& mkGeom3d::operator=(const mkGeom3d& other) {
    CopyFrom(other);
    return *this;
}

mkGeom3d::~mkGeom3d() = default;

mkAtom* mkGeom3d::Clone() const {
    return new mkGeom3d(*this);
}

void mkGeom3d::CopyFrom(const mkGeom3d& other) {
    if (this == &other) return;
    mkAtom::CopyFrom(other);
    // This m_type hides the one in mkAtom, which the base copy does not carry over to this member,
    // so it is copied separately.
    m_type = other.m_type;
    m_a_0 = other.m_a_0;
    m_a_1 = other.m_a_1;
    m_val = other.m_val;
    m_asMisc.Copy(other.m_asMisc);
    m_varAttach.CopyFrom(other.m_varAttach);
}

void mkGeom3d::ReplaceAtomRef(int atom, const mkSet& replacement) {
    mkReplaceSetMember(m_asMisc, atom, replacement);
    if (m_type == kmkGeomCentroid) m_varAttach.ReplaceAtomRef(atom, replacement);
}

void mkGeom3d::RenumberAtomRefsByMap(const mkNumberMap& map) {
    for (std::int32_t* basis : {&m_a_0, &m_a_1}) {
        // With a map of 5 to 9, basis atoms 5 and 7 become 9 and 7: a number not found stays.
        const auto found = map.find(*basis);
        if (found != map.end()) *basis = found->second;
    }
    if (!m_asMisc.IsEmpty()) m_asMisc = mkMapSetByMap(m_asMisc, map);
    if (m_type == kmkGeomCentroid) m_varAttach.RenumberAtomRefsByMap(map);
}

void mkGeom3d::RenumberAtomRefs(const mkNumberTable& table) {
    for (std::int32_t* basis : {&m_a_0, &m_a_1}) {
        if (*basis == -1) continue;
        // A number outside the table has no new number: it is gone.
        *basis = (*basis >= 0 && static_cast<std::size_t>(*basis) < table.size())
                     ? table[static_cast<std::size_t>(*basis)]
                     : -1;
    }
    if (!m_asMisc.IsEmpty()) m_asMisc = mkMapSet(m_asMisc, table);
    if (m_type == kmkGeomCentroid) m_varAttach.RenumberAtomRefs(table);
}

bool mkGeom3d::AttachmentAtoms(mkSet& out) const {
    // Copy comes first because it sets the starting content of out; the basis atoms and attachment
    // atoms are then added to it.
    out.Copy(m_asMisc);
    if (m_a_0 >= 0) out.SetMember(m_a_0);
    if (m_a_1 >= 0) out.SetMember(m_a_1);
    out.UniteWith(m_varAttach.m_asAtoms);
    return true;
}

const char* mkGeom3d::KindName(const mkAtom* atom) {
    // The object type is tested before the cast, since the cast itself checks nothing.
    if (atom == nullptr || atom->GetObjectType() != kmkTypeGeom3d) return "point";
    switch (static_cast<const mkGeom3d*>(atom)->m_type) {
    case kmkGeomPlaneFromLine:
    case kmkGeomPlaneFromPoints:
        return "plane";
    case kmkGeomLineFromPoints:
        return "line";
    default:
        return "point";
    }
}

int mkGeom3d::RequiredBasisAtoms(std::int32_t kind) {
    switch (kind) {
    case kmkGeomPointOnPlane:
    case kmkGeomPlaneFromLine:
    case kmkGeomPointFromNormal:
    case kmkGeomPoint2:
    case kmkGeomPoint1:
        return 2;
    default:
        return 0;
    }
}

mkSet mkGeom3d::GetBasisAtoms() const {
    switch (m_type) {
    case kmkGeomPoint1:
    case kmkGeomPoint2:
    case kmkGeomPointFromNormal:
    case kmkGeomPlaneFromLine:
    case kmkGeomPointOnPlane: {
        mkSet atoms(-1);
        atoms.SetMember(m_a_0);
        return atoms;
    }
    case kmkGeomLineFromPoints:
    case kmkGeomPlaneFromPoints:
        return m_asMisc;
    case kmkGeomCentroid:
        return m_varAttach.m_asAtoms;
    default:
        return mkSet(-1);
    }
}
