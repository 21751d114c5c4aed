// The "atom" element: element symbol, types and names, serial number, position, charges and focus mark. It
// has no binary form, and comes from a per-class pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hvutil/Point3D.h"
#include "model/objects/FixedSizePool.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxModelObject.h"

class VrxAtom : public VrxModelObject {
    VERANTH_POOLED_ALLOCATOR()

public:
    static constexpr std::uint16_t kTag = VrxTag::atom;

    explicit VrxAtom(std::uint32_t id) : VrxModelObject(kTag, id) {}
    VrxAtom(const VrxAtom&) = default;

    // No binary form: nothing is read (the value is skipped) and nothing is written.
    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "atom"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxAtom>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::string atType;    // force-field atom type name
    std::string symbol;    // element symbol
    std::string pdbSymbol; // the atom's name in macromolecule files
    std::uint32_t userNum = 0;
    Point3D cartCoords;
    double charge = 0.0; // partial charge
    bool notInFocus = false;
    std::int32_t formalCharge = 0;
};
VERANTH_DECLARE_CLASS_POOL(VrxAtom)
