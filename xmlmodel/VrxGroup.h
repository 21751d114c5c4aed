// The "group" element (a residue, chain, backbone or named group of the model) and the "fragment" element, a
// group with a solvent mark. Both hold their named values ("dataitem") and their member groups, atoms and
// bonds as children, and come from per-class pools.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/objects/FixedSizePool.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxModelObject.h"

class VrxGroup : public VrxModelObject {
    VERANTH_POOLED_ALLOCATOR()

public:
    static constexpr std::uint16_t kTag = VrxTag::group;

    explicit VrxGroup(std::uint32_t id) : VrxModelObject(kTag, id) {}
    VrxGroup(std::uint16_t tag, std::uint32_t id) : VrxModelObject(tag, id) {}
    VrxGroup(const VrxGroup&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "group"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxGroup>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    bool isCollapsed = false;
    std::string groupName; // "Main" and "Backbone" have a meaning for the model
    std::string groupID;
    std::uint32_t altPropsObj = 0; // ID of another "group" element, 0 for none
    char ssFlag = ' ';             // secondary-structure flag; a blank is not written
    bool isSubModel = false;
};
VERANTH_DECLARE_CLASS_POOL(VrxGroup)

class VrxFragment : public VrxGroup {
    VERANTH_POOLED_ALLOCATOR()

public:
    static constexpr std::uint16_t kTag = VrxTag::fragment;

    explicit VrxFragment(std::uint32_t id) : VrxGroup(kTag, id) {}
    VrxFragment(const VrxFragment&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "fragment"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxFragment>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    bool isSolvent = false;
};
VERANTH_DECLARE_CLASS_POOL(VrxFragment)
