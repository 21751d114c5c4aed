// The atom that stands for a bond whose end may be any of a list of atoms (a variable attachment). It sits
// in the atom list so that it is numbered, stored, copied and renumbered with the atoms.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkAtom.h"

class mkVarAttachAtom : public mkAtom {
public:
    mkVarAttachAtom();
    // At (x, y, 0) with a copy of the atom set.
    mkVarAttachAtom(const mkSet& atoms, double x = 0.0, double y = 0.0);
    mkVarAttachAtom(const mkVarAttachAtom& other);
    mkVarAttachAtom& operator=(const mkVarAttachAtom& other);
    ~mkVarAttachAtom() override;

    std::int32_t GetObjectType() const override { return kmkTypeVarAttachAtom; }
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkAtom* Clone() const override;
    bool IsDummy() const override { return true; }
    // A member equal to `atom` is removed and every member of the replacement added.
    void ReplaceAtomRef(int atom, const mkSet& replacement) override;
    // Members found in the map with a value other than -1 take the value; the others stay.
    void RenumberAtomRefsByMap(const mkNumberMap& map) override;
    // Every member a becomes table[a]; members mapped to -1 are dropped.
    void RenumberAtomRefs(const mkNumberTable& table) override;
    bool AttachmentAtoms(mkSet& out) const override;

    void CopyFrom(const mkVarAttachAtom& other);

    mkSet m_asAtoms;
};

// Replaces `atom` (when a member) by the members of the replacement.
void mkReplaceSetMember(mkSet& set, int atom, const mkSet& replacement);
