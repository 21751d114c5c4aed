/*
 * Keeps the list of possible end atoms in m_asAtoms as a set of atom numbers that follows the
 * molecule through copying and renumbering. Copy construction, assignment and Clone all end in
 * CopyFrom, which copies the base part and then the set. The reference-changing methods edit only
 * that set.
 */
#include "chemcore/objects/mkVarAttachAtom.h"

#include "chemcore/objects/mkNumberTable.h"

mkVarAttachAtom::mkVarAttachAtom() : mkAtom(kmkElemVarAttach) {}

mkVarAttachAtom::mkVarAttachAtom(const mkSet& atoms, double x, double y)
    : mkAtom(kmkElemVarAttach, x, y, 0.0), m_asAtoms(atoms) {}

mkVarAttachAtom::mkVarAttachAtom(const mkVarAttachAtom& other) : mkAtom() {
    CopyFrom(other);
}

mkVarAttachAtom& mkVarAttachAtom::operator=(const mkVarAttachAtom& other) {
    CopyFrom(other);
    return *this;
}

mkVarAttachAtom::~mkVarAttachAtom() = default;

mkAtom* mkVarAttachAtom::Clone() const {
    return new mkVarAttachAtom(*this);
}

void mkVarAttachAtom::CopyFrom(const mkVarAttachAtom& other) {
    if (this == &other) return;
    mkAtom::CopyFrom(other);
    m_asAtoms.Copy(other.m_asAtoms);
}

void mkVarAttachAtom::ReplaceAtomRef(int atom, const mkSet& replacement) {
    mkReplaceSetMember(m_asAtoms, atom, replacement);
}

void mkVarAttachAtom::RenumberAtomRefsByMap(const mkNumberMap& map) {
    mkRenumberSetByMap(m_asAtoms, map);
}

void mkVarAttachAtom::RenumberAtomRefs(const mkNumberTable& table) {
    m_asAtoms = mkMapSet(m_asAtoms, table);
}

bool mkVarAttachAtom::AttachmentAtoms(mkSet& out) const {
    out.Copy(m_asAtoms);
    return true;
}

void mkReplaceSetMember(mkSet& set, int atom, const mkSet& replacement) {
    // Without this test a set lacking the atom would gain the replacement. Removal precedes the
    // union, so {3, 5} with 3 replaced by {3, 7} becomes {3, 5, 7}.
    if (!set.IsMember(atom)) return;
    set.SetMember(atom, false);
    set.UniteWith(replacement);
}
