/*
 * Reads and writes the attributes of groups and fragments in two forms, tagged binary and XML. A
 * reader takes its own tags and passes the rest up, from fragment to group to VrxModelObject,
 * while a writer calls its base class first, so inherited attributes lead the output. The
 * attributes added here are left out while they hold their defaults, so reading relies on starting
 * from a newly built element.
 */
#include "xmlmodel/VrxGroup.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(VrxGroup)
VERANTH_DEFINE_POOLED_ALLOCATOR(VrxFragment)

// ---- VrxGroup ----

void VrxGroup::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::isCollapsed:
        // Only the value 1 counts as true; 0, 2 or 255 all give false. The other binary switches
        // here follow the same rule.
        isCollapsed = source.GetUnsigned(length) == 1;
        break;
    case VrxAttr::groupName:
        groupName = GetVrxText(source, length);
        break;
    case VrxAttr::groupID:
        groupID = GetVrxText(source, length);
        break;
    case VrxAttr::altPropsObj:
        altPropsObj = source.GetUnsigned(length);
        break;
    case VrxAttr::ssFlag:
        ssFlag = static_cast<char>(source.GetUINT8());
        break;
    case VrxAttr::isSubModel:
        isSubModel = source.GetUnsigned(length) == 1;
        break;
    default:
        VrxModelObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxGroup::WriteAttributes(PLXDataSink& sink) const {
    VrxModelObject::WriteAttributes(sink);
    if (isCollapsed) PutVrxBoolAttribute(sink, VrxAttr::isCollapsed, true);
    if (!groupName.empty()) PutVrxTextAttribute(sink, VrxAttr::groupName, groupName);
    if (!groupID.empty()) PutVrxTextAttribute(sink, VrxAttr::groupID, groupID);
    if (altPropsObj != 0) sink.PutUINT32Attribute(VrxAttr::altPropsObj, altPropsObj);
    // Only a blank is held back, so a zero flag does go out in the binary form, unlike in XML. The
    // cast keeps the byte as it is where char is signed: 0xE9, held as -23, is written as 233.
    if (ssFlag != ' ') sink.PutUINT8Attribute(VrxAttr::ssFlag, static_cast<std::uint8_t>(ssFlag));
    if (isSubModel) PutVrxBoolAttribute(sink, VrxAttr::isSubModel, true);
}

// The flag test below compares as unsigned char for a reason: where char is signed, 0xE9 is -23
// and would count as a control character, but as 233 it passes. Only 0x00 to 0x1F and the blank
// are left out.
void VrxGroup::XMLWriteAttributes(std::ostream& out) const {
    VrxModelObject::XMLWriteAttributes(out);
    if (isCollapsed) XMLPutVrxBoolAttribute(out, VrxAttr::isCollapsed, true);
    if (!groupName.empty()) XMLPutVrxTextAttribute(out, VrxAttr::groupName, groupName);
    if (!groupID.empty()) XMLPutVrxTextAttribute(out, VrxAttr::groupID, groupID);
    if (altPropsObj != 0)
        XMLPutVrxIntAttribute(out, VrxAttr::altPropsObj, static_cast<std::int32_t>(altPropsObj));
    // A control character (a zero flag of a binary copy) cannot stand in XML; it reads back as a blank.
    if (ssFlag != ' ' && static_cast<unsigned char>(ssFlag) >= 0x20)
        XMLPutVrxRawTextAttribute(out, VrxAttr::ssFlag, std::string_view(&ssFlag, 1));
    if (isSubModel) XMLPutVrxBoolAttribute(out, VrxAttr::isSubModel, true);
}

void VrxGroup::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::isCollapsed:
        isCollapsed = ReadVrxBool(value);
        break;
    case VrxAttr::groupName:
        groupName = ReadVrxText(value);
        break;
    case VrxAttr::groupID:
        groupID = ReadVrxText(value);
        break;
    case VrxAttr::altPropsObj:
        altPropsObj = ReadVrxUInt(value);
        break;
    case VrxAttr::ssFlag: {
        // The first character; a flag outside ASCII was written converted to UTF-8.
        const std::string flag = VrxTextFromUTF8(value);
        // An empty value gives the blank, the same as a missing attribute. Without the test,
        // flag[0] of an empty string would be a zero character, which WriteAttributes would then
        // put out as a real flag.
        ssFlag = flag.empty() ? ' ' : flag[0];
        break;
    }
    case VrxAttr::isSubModel:
        isSubModel = ReadVrxBool(value);
        break;
    default:
        VrxModelObject::XMLReadAttribute(tag, value);
        break;
    }
}

// Relies on the group's IDs from isCollapsed to isSubModel forming one block; a new group
// attribute must fall inside it or be tested separately.
bool VrxGroup::HandlesXMLAttribute(std::uint16_t id) const {
    return (id >= VrxAttr::isCollapsed && id <= VrxAttr::isSubModel) ||
           VrxModelObject::HandlesXMLAttribute(id);
}

void VrxGroup::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitGroup(*this);
}

// ---- VrxFragment ----

void VrxFragment::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    // The fragment adds a single tag, so a test replaces the switch; the group's attributes are
    // read by the inherited code.
    if (tag == VrxAttr::isSolvent)
        isSolvent = source.GetUnsigned(length) == 1;
    else
        VrxGroup::ReadAttribute(source, tag, length);
}

void VrxFragment::WriteAttributes(PLXDataSink& sink) const {
    VrxGroup::WriteAttributes(sink);
    if (isSolvent) PutVrxBoolAttribute(sink, VrxAttr::isSolvent, true);
}

void VrxFragment::XMLWriteAttributes(std::ostream& out) const {
    VrxGroup::XMLWriteAttributes(out);
    if (isSolvent) XMLPutVrxBoolAttribute(out, VrxAttr::isSolvent, true);
}

void VrxFragment::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    if (tag == VrxAttr::isSolvent)
        isSolvent = ReadVrxBool(value);
    else
        VrxGroup::XMLReadAttribute(tag, value);
}

bool VrxFragment::HandlesXMLAttribute(std::uint16_t id) const {
    // The solvent mark is tested by itself and the group's range is reused, so attributes added to
    // the group are accepted for fragments too.
    return id == VrxAttr::isSolvent || VrxGroup::HandlesXMLAttribute(id);
}

// Without this override a fragment would reach the visitor through VisitGroup and could not be
// told from a plain group by the method called.
void VrxFragment::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitFragment(*this);
}
