// A 3D geometry object (a point, line or plane defined by other atoms) kept in the atom list so that it
// is numbered, stored, copied and renumbered with the atoms. Its positions are computed by the
// geometry-aware coordinate source.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkVarAttachAtom.h"

// Geometry kinds.
inline constexpr std::int32_t kmkGeomPointOnPlane = -8;    // basis: a point and a plane
inline constexpr std::int32_t kmkGeomCentroid = -7;        // the attachment list's atoms
inline constexpr std::int32_t kmkGeomPlaneFromLine = -6;   // basis: a point and a line
inline constexpr std::int32_t kmkGeomPlaneFromPoints = -5; // at least 3 atoms in m_asMisc
inline constexpr std::int32_t kmkGeomLineFromPoints = -4;  // at least 2 atoms in m_asMisc
inline constexpr std::int32_t kmkGeomPointFromNormal = -3; // basis: a point and a kind -8 ("normal")
inline constexpr std::int32_t kmkGeomPoint2 = -2;          // basis: two atoms
inline constexpr std::int32_t kmkGeomPoint1 = -1;          // basis: two atoms

class mkGeom3d : public mkAtom {
public:
    explicit mkGeom3d(std::int32_t kind);
    mkGeom3d(const mkGeom3d& other);
    mkGeom3d& operator=(const mkGeom3d& other);
    ~mkGeom3d() override;

    std::int32_t GetObjectType() const override { return kmkTypeGeom3d; }
    // The atom body, then the geometry kind, the two basis atoms, the value, m_asMisc and the attachment
    // list's atoms (mkSerialize.h).
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkAtom* Clone() const override;
    // m_asMisc follows the replacement (the basis atoms do not); kind -7 passes it to its attachment list.
    void ReplaceAtomRef(int atom, const mkSet& replacement) override;
    // Basis atoms found in the map take its value; m_asMisc keeps only the map's values of its members
    // found in it; kind -7 passes the map to its attachment list.
    void RenumberAtomRefsByMap(const mkNumberMap& map) override;
    // Basis atoms other than -1 and the members of m_asMisc go through the table (members mapped to -1 are
    // dropped); kind -7 passes the table to its attachment list.
    void RenumberAtomRefs(const mkNumberTable& table) override;
    // The basis atoms, m_asMisc and the attachment list's atoms.
    bool AttachmentAtoms(mkSet& out) const override;

    void CopyFrom(const mkGeom3d& other);

    // The kind name of an atom: "plane" for kinds -6 and -5, "line" for -4, "point" for every other
    // geometry object and for every atom that is not one.
    static const char* KindName(const mkAtom* atom);
    // The number of basis atoms a kind requires (0 for unknown kinds).
    static int RequiredBasisAtoms(std::int32_t kind);

    // The geometry kind (-8 to -1). mkAtom::m_type still holds the element, 240, when the object is read
    // through an mkAtom pointer.
    std::int32_t m_type;
    std::int32_t m_a_0 = -1;
    std::int32_t m_a_1 = -1;
    double m_val = 0.0;
    mkSet m_asMisc;              // the point sets of kinds -4 and -5
    mkVarAttachAtom m_varAttach; // the atom list of kind -7
};
