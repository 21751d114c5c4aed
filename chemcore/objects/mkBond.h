// The core bond (two atom numbers, order code, graphical stereo code, reaction-centre mark, flags) and
// the query bond with its list of allowed orders and ring/chain requirement.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

struct mkCompareContext;
struct mkValidationContext;

inline constexpr std::int32_t kmkTypeBond = 5;
inline constexpr std::int32_t kmkTypeQueryBond = 6;

// Order codes.
inline constexpr std::int32_t kmkOrderAny = 0;
inline constexpr std::int32_t kmkOrderSingle = 1;
inline constexpr std::int32_t kmkOrderDouble = 2;
inline constexpr std::int32_t kmkOrderTriple = 3;
inline constexpr std::int32_t kmkOrderFourth = 4;
inline constexpr std::int32_t kmkOrderDative = 5;
inline constexpr std::int32_t kmkOrderDeloc = 6;
inline constexpr std::int32_t kmkOrderList = 7; // query bonds only

// Graphical stereo codes (mkGStereoCode).
enum mkGStereoCode : std::int32_t {
    kmkGStereoNone = 0,
    kmkGStereoUp = 1,
    kmkGStereoDown = 2,
    kmkGStereoEither = 3,
    kmkGStereoRectangHash = 4,
    kmkGStereoRectangSolid = 5,
    kmkGStereoWedgeHollow = 6,
    kmkGStereoLineDash = 7,
    kmkGStereoSchematicDash = 8,
    kmkGStereoWavyCut = 9,
};

// BondFlags bits and codes.
inline constexpr std::uint32_t kmkBondMstRing = 0x1;
inline constexpr std::uint32_t kmkBondHighlighted = 0x2;
inline constexpr std::uint32_t kmkBondMstSterMask = 0x3C;
inline constexpr int kmkBondMstSterShift = 2;
inline constexpr std::uint32_t kmkBondMstDeloc = 0x40;
inline constexpr std::uint32_t kmkBondColored = 0x80;
inline constexpr std::uint32_t kmkBondAlkyl_12 = 0x100;
inline constexpr std::uint32_t kmkBondAlkyl_21 = 0x200;
inline constexpr std::uint32_t kmkBondAliph_12 = 0x400;
inline constexpr std::uint32_t kmkBondAliph_21 = 0x800;
inline constexpr std::uint32_t kmkBondNonGSterMask = 0x7000;
inline constexpr int kmkBondNonGSterShift = 12;
inline constexpr std::uint32_t kmkBondMstSymIncapable = 0x8000;
inline constexpr std::uint32_t kmkBondUnknownFlags = 0xFFFF0000u;
inline constexpr std::uint32_t kmkBondDefaultFlags = 16; // MstSter "<unperceived>"

// Query-bond topology.
inline constexpr std::int32_t kmkTopologyNone = 0;
inline constexpr std::int32_t kmkTopologyRing = 1;
inline constexpr std::int32_t kmkTopologyChain = 2;

class mkBond : public mkObject {
public:
    // Reaction-centre marks; 4 to 7 are query marks.
    enum RxnCenterMark : std::int32_t {
        kRxnNone = 0,
        kRxnInvolved = 1,
        kRxnMadeBroken = 2,
        kRxnChanged = 3,
        kRxnNotInvolvedQuery = 4,
        kRxnMadeBrokenChangedQuery = 5,
        kRxnNotModifiedQuery = 6,
        kRxnUnmapped = 7,
    };

    mkBond();
    mkBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order);
    mkBond(const mkBond& other);
    mkBond& operator=(const mkBond& other);
    ~mkBond() override;

    std::int32_t GetObjectType() const override { return kmkTypeBond; }
    // The bond body of the byte form (mkSerialize.h).
    void Serialize(hvArchive& archive) override;
    // Member-by-member comparison with another bond (mkCompare.h).
    virtual int CompareMembers(mkObject* other, mkCompareContext& context, int index);
    // A new bond of the same kind with the same members (owned by the caller).
    virtual mkBond* Clone() const;
    virtual bool IsQuery() const { return false; }
    // Checks against the data model (mkValidation.h); true after an error when it was repaired.
    virtual bool Validate(mkValidationContext& context, int number);

    void CopyFrom(const mkBond& other);
    void Reset();

    // Stores the code and returns it. A wedge (1, 2, 6) whose origin is given and is the second atom
    // exchanges the two atoms so that the origin becomes m_iatm1.
    std::int32_t SetGStereo(std::int32_t code, std::int32_t origin = -1);

    // The other atom of the bond; -1 when `atom` is neither end.
    std::int32_t OtherAtom(std::int32_t atom) const {
        return atom == m_iatm1 ? m_iatm2 : (atom == m_iatm2 ? m_iatm1 : -1);
    }

    int GetMstSter() const {
        return static_cast<int>((BondFlags & kmkBondMstSterMask) >> kmkBondMstSterShift);
    }
    void SetMstSter(int code);
    int GetNonGSter() const {
        return static_cast<int>((BondFlags & kmkBondNonGSterMask) >> kmkBondNonGSterShift);
    }
    void SetNonGSter(int code);

    std::int32_t m_iatm1 = -1;
    std::int32_t m_iatm2 = -1;
    std::int32_t m_order = 0;
    std::int32_t m_gstereo = 0;
    std::int32_t rxnCtrStatus = 0;
    std::uint32_t BondFlags = kmkBondDefaultFlags;
};

class mkQueryBond : public mkBond {
public:
    mkQueryBond();
    mkQueryBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order);
    mkQueryBond(const mkQueryBond& other);
    mkQueryBond& operator=(const mkQueryBond& other);
    ~mkQueryBond() override;

    std::int32_t GetObjectType() const override { return kmkTypeQueryBond; }
    void Serialize(hvArchive& archive) override;
    int CompareMembers(mkObject* other, mkCompareContext& context, int index) override;
    mkBond* Clone() const override;
    bool IsQuery() const override { return true; }
    bool Validate(mkValidationContext& context, int number) override;

    void CopyFrom(const mkQueryBond& other);

    mkSet m_qOrders; // allowed orders when m_order is 7
    std::int32_t m_qBondTopology = kmkTopologyNone;
};
