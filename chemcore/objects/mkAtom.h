// The core atom (element or pseudo element, position, charge, radical, isotope, valence override, label
// hydrogens, flags, label) and the query atom with its search requirements. Special atom kinds
// (superatom, delocalised system, variable attachment, geometry object) derive from mkAtom.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/Point3D.h"

class mkQueryAtom;
struct mkCompareContext;
struct mkValidationContext;

// Renumbering of stored atom or bond numbers: an ordered map from old to new number, or a table whose
// entry i is the new number of i (-1 = gone).
using mkNumberMap = std::map<std::int32_t, std::int32_t>;
using mkNumberTable = std::vector<std::int32_t>;

// Element numbers with a meaning of their own.
inline constexpr std::int32_t kmkElemNone = 0;
inline constexpr std::int32_t kmkElemList = 221;
inline constexpr std::int32_t kmkElemSuperatom = 228;
inline constexpr std::int32_t kmkElemDeloc = 230;
inline constexpr std::int32_t kmkElemVarAttach = 233;
inline constexpr std::int32_t kmkElemGeom = 240;
inline constexpr std::int32_t kmkElemConnectionPoint = 243;
// Element lists cover the numbers 0 to 218.
inline constexpr int kmkElementListSize = 219;
// Charges at or above this value are query markers (4095 = any charge), not charges.
inline constexpr std::int32_t kmkQueryChargeMarker = 4094;

// Object type codes of the atom kinds.
inline constexpr std::int32_t kmkTypeAtom = 1;
inline constexpr std::int32_t kmkTypeQueryAtom = 2;
inline constexpr std::int32_t kmkTypeSuperatom = 3;
inline constexpr std::int32_t kmkTypeDelocAtom = 4;
inline constexpr std::int32_t kmkTypeVarAttachAtom = 11;
inline constexpr std::int32_t kmkTypeGeom3d = 12;

// AtomFlags bits and codes.
inline constexpr std::uint32_t kmkAtomMstRing = 0x1;
inline constexpr std::uint32_t kmkAtomHighlighted = 0x2;
inline constexpr std::uint32_t kmkAtomMstSterMask = 0x3C;
inline constexpr int kmkAtomMstSterShift = 2;
inline constexpr std::uint32_t kmkAtomMstDeloc = 0x40;
inline constexpr std::uint32_t kmkAtomMstSymIncapable = 0x80;
inline constexpr std::uint32_t kmkAtomColored = 0x100;
inline constexpr std::uint32_t kmkAtomEDG = 0x200;
inline constexpr std::uint32_t kmkAtomEWG = 0x400;
inline constexpr std::uint32_t kmkAtomNonGSterMask = 0x3800;
inline constexpr int kmkAtomNonGSterShift = 11;
inline constexpr std::uint32_t kmkAtomRxnStereoMask = 0xC000;
inline constexpr int kmkAtomRxnStereoShift = 14;
inline constexpr std::uint32_t kmkAtomCombiActiveSite = 0x10000;
inline constexpr std::uint32_t kmkAtomUnknownFlags = 0xFFFE0000u;
inline constexpr std::uint32_t kmkAtomDefaultFlags = 16; // MstSter "<unperceived>"

// Perceived stereo codes (MstSter of atoms and bonds) and non-graphical stereo codes (NonGSter).
inline constexpr int kmkSterIncapable = 0;
inline constexpr int kmkSterP1 = 1;
inline constexpr int kmkSterP2 = 2;
inline constexpr int kmkSterUnspecified = 3;
inline constexpr int kmkSterUnperceived = 4;

// The low bound of a query range that sets no requirement.
inline constexpr std::int32_t kmkRangeUndefined = -487;

struct mkRange {
    std::int32_t low = kmkRangeUndefined;
    std::int32_t high = kmkRangeUndefined;
    bool IsDefined() const { return low != kmkRangeUndefined; }
    bool operator==(const mkRange&) const = default;
};

class mkAtom : public mkObject {
public:
    mkAtom();
    explicit mkAtom(std::int32_t element, double x = 0.0, double y = 0.0, double z = 0.0);
    mkAtom(const mkAtom& other);
    mkAtom& operator=(const mkAtom& other);
    ~mkAtom() override;

    std::int32_t GetObjectType() const override { return kmkTypeAtom; }
    // The atom body of the byte form (mkSerialize.h).
    void Serialize(hvArchive& archive) override;
    // Member-by-member comparison with another atom (mkCompare.h).
    virtual int CompareMembers(mkObject* other, mkCompareContext& context, int index);

    // A new atom of the same kind with the same members (owned by the caller).
    virtual mkAtom* Clone() const;
    virtual bool IsQuery() const { return false; }
    virtual bool IsSuperatom() const { return false; }
    virtual bool IsDeloc() const { return false; }
    virtual bool IsDummy() const { return false; }
    // Checks against the data model (mkValidation.h): the checks every kind shares, then the kind's own.
    // The result matters after an error was delivered: true when it was repaired.
    virtual bool ValidateCommon(mkValidationContext& context, int number);
    virtual bool Validate(mkValidationContext& context, int number);
    // Atom references held by the atom (none for a plain atom); kinds that refer to atoms or bonds
    // override these to follow a renumbering.
    virtual void ReplaceAtomRef(int atom, const mkSet& replacement);
    virtual void RenumberAtomRefsByMap(const mkNumberMap& map);
    virtual void RenumberAtomRefs(const mkNumberTable& table);
    virtual void RenumberBondRefs(const mkNumberTable& table);
    // What a dummy atom stands for, read when neighbourhoods are expanded over dummy atoms: the bonds
    // of a delocalised system (null for other kinds) ...
    virtual const mkSet* SystemBonds() const { return nullptr; }
    // ... and the atoms a variable attachment or a geometry object refers to (false for other kinds).
    virtual bool AttachmentAtoms(mkSet& out) const;

    // Copies every mkAtom member of the other atom, whatever its kind; members of derived kinds stay.
    void CopyFrom(const mkAtom& other);
    // Everything but the position back to the defaults.
    void Reset();

    // Element 1 without charge, radical, isotope mass, valence override or label.
    bool IsPlainHydrogen() const;
    // The atom as a query atom when it is one with a defined repeat count, else null.
    mkQueryAtom* AsLinkNode();
    const mkQueryAtom* AsLinkNode() const;

    const Point3D& GetXYZ() const { return m_xyz; }
    Point3D& XYZ() { return m_xyz; }

    int GetMstSter() const {
        return static_cast<int>((AtomFlags & kmkAtomMstSterMask) >> kmkAtomMstSterShift);
    }
    void SetMstSter(int code);
    int GetNonGSter() const {
        return static_cast<int>((AtomFlags & kmkAtomNonGSterMask) >> kmkAtomNonGSterShift);
    }
    void SetNonGSter(int code);
    int GetRxnStereo() const {
        return static_cast<int>((AtomFlags & kmkAtomRxnStereoMask) >> kmkAtomRxnStereoShift);
    }
    void SetRxnStereo(int code);

    std::int32_t m_type = 0;
    Point3D m_xyz;
    std::int32_t m_charge = 0;
    std::int32_t m_radical = 0;
    std::int32_t m_mass = 0;
    std::int32_t m_valenceOverride = 0; // valence + 1; 0 = none
    std::int32_t m_labelHCount = -1;    // -1 = none
    std::uint32_t AtomFlags = kmkAtomDefaultFlags;
    std::string m_label;
    std::string m_label2; // an additional text (a molfile's atom value); not compared and not stored
    std::int32_t m_mapNumber =
        0; // atom-atom map number a file gave the atom, 0 = none; not compared and not stored
};

// Substituent-count kinds and unsaturation codes of query atoms.
inline constexpr std::int32_t kmkSubCountUndefined = 0;
inline constexpr std::int32_t kmkSubCountExact = 1;
inline constexpr std::int32_t kmkSubCountFreeSites = 2;
inline constexpr std::int32_t kmkSubCountUpTo = 3;

class mkQueryAtom : public mkAtom {
public:
    mkQueryAtom();
    explicit mkQueryAtom(std::int32_t element);
    mkQueryAtom(const mkQueryAtom& other);
    mkQueryAtom& operator=(const mkQueryAtom& other);
    ~mkQueryAtom() override;

    std::int32_t GetObjectType() const override { return kmkTypeQueryAtom; }
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkAtom* Clone() const override;
    bool IsQuery() const override { return true; }
    bool Validate(mkValidationContext& context, int number) override;

    void CopyFrom(const mkQueryAtom& other);
    // Copies the set and sizes it to the 219 element numbers (members above 218 are dropped).
    void SetElementList(const mkSet& list);
    // Copies the set and sizes it to its highest member plus one (0 when empty).
    void SetChargeList(const mkSet& charges);

    std::int32_t m_subCountKind = kmkSubCountUndefined; // stored as one byte
    mkRange m_qNumRingBonds;
    mkRange m_repeatCount;
    mkSet m_qTypes;
    // The listed elements in the order the source gave them, for writing the list as it was read; a writer
    // uses it only while it holds exactly the list's elements. Not archived.
    std::vector<std::int32_t> m_qListOrder;
    mkSet m_qCharges;
    mkRange m_qHCountRange;
    mkRange m_qSubCountRange;
    std::int32_t m_qUnsaturation = 0; // stored as one byte
};
