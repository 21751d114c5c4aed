// The "atomprop" element, a named per-atom property column of the model, and its "prop" children, one atom's
// value each. Their attribute ids carry the object-tag bit, which the binary form cannot hold: they have no
// binary attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

// The column in which the document keeps the atoms' isotope mass numbers: a reader that does not know it
// takes it as one more property column; the model's conversions take it as the atoms' mass numbers.
inline constexpr const char* kVrxMassNumberProperty = "Mass Number";
inline constexpr const char* kVrxMassNumberSource = "isotope";

class VrxAtomProperty : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::atomprop;

    explicit VrxAtomProperty(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxAtomProperty(const VrxAtomProperty&) = default;

    std::string XMLElementName() const override { return "atomprop"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxAtomProperty>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::string name;
    std::string source;           // where the values came from
    std::string type = "Unknown"; // a value-type name
    bool modeldependent = false;
};

class VrxAtomPropertyItem : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::prop;

    explicit VrxAtomPropertyItem(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxAtomPropertyItem(const VrxAtomPropertyItem&) = default;

    std::string XMLElementName() const override { return "prop"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxAtomPropertyItem>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::uint32_t atom = 0; // ID of the "atom" element
    std::string value;
};
