// The attachment description of a substructure model: "attachmentPoint", an atom at which the substructure
// attaches, and "attachmentCoordinates", the internal coordinates that place the attachment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxAttachmentPoint : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::attachmentPoint;

    explicit VrxAttachmentPoint(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxAttachmentPoint(const VrxAttachmentPoint&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "attachmentPoint"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxAttachmentPoint>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::uint32_t attAtom = 0;     // ID of the attaching "atom" element
    std::uint8_t attBondOrder = 0; // order of the bond formed at the attachment
};

class VrxAttachmentCord : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::attachmentCoordinates;

    explicit VrxAttachmentCord(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxAttachmentCord(const VrxAttachmentCord&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "attachmentCoordinates"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxAttachmentCord>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    // IDs of "atom" elements, 0 for none.
    std::uint32_t attAttAtom = 0;
    std::uint32_t attAngleAtom = 0;
    std::uint32_t attThirdAtom = 0;
    std::uint32_t attOtherAtom = 0;
    double attAngle = 0.0;
    std::int8_t attAngleType = 0; // the kind of the angle
};
