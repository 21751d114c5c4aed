// The "dataitem" element: one named, typed value of its parent "group" or "fragment". The parent's visit
// reads it, so Accept calls no visitor operation. Its attribute ids carry the object-tag bit, which the
// binary form cannot hold: it has no binary attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxDataItem : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::dataitem;

    explicit VrxDataItem(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxDataItem(const VrxDataItem&) = default;

    std::string XMLElementName() const override { return "dataitem"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxDataItem>(*this); }
    void Accept(VrxObjectVisitor&) override {}

    std::string name;
    std::string type = "Unknown"; // a value-type name
    std::string value;            // the value in its text form
};
