// The root element "VrxML": the document's format version and the "model" elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxDocument : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::VrxML;

    explicit VrxDocument(std::uint32_t id = 0) : VrxObject(kTag, id) {}
    VrxDocument(const VrxDocument&) = default;

    std::string XMLElementName() const override { return "VrxML"; }
    // `version` first, then the kept attributes.
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxDocument>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::string version = "11.0"; // raw text; in the binary form kept as a raw attribute
};

// Gives the pools of atom, bond, group and fragment elements back to the system, each when no document holds
// one of its elements: a large document read and dropped then leaves no blocks resident.
void ReleaseUnusedVrxPools();
