// The "bond" element: the IDs of its two "atom" elements, the model's bond type code and stored order. It
// comes from a per-class pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/objects/FixedSizePool.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxModelObject.h"

class VrxBond : public VrxModelObject {
    VERANTH_POOLED_ALLOCATOR()

public:
    static constexpr std::uint16_t kTag = VrxTag::bond;

    explicit VrxBond(std::uint32_t id) : VrxModelObject(kTag, id) {}
    VrxBond(const VrxBond&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "bond"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxBond>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::uint32_t bondAtom1 = 0; // ID of the first "atom" element
    std::uint32_t bondAtom2 = 0;
    // 0 single, 13 double, 14 triple, 15 delocalised, 16 to a lone pair or dummy atom.
    std::uint8_t bondOrderType = 0;
    std::int8_t bondOrder = 0; // stored order; -1 when the order follows the type code
};
VERANTH_DECLARE_CLASS_POOL(VrxBond)
