/*
 * Carries a chemical property between its fields and two stored forms, tagged binary attributes
 * and XML attributes. On reading, a tag is offered first to the label positioning, then to the
 * switch of this class, and whatever neither takes goes to PLXObject. On writing, the base
 * attributes come first and the fields follow in a fixed order. Optional fields are left out while
 * they hold their default, so a reader that starts from a fresh object gets the same state from an
 * absent attribute.
 */
#include "exchange/annotation/PLXChemicalProperty.h"

#include <stdexcept>

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kDisplayID = 0x0BB1,
    kName = 0x0008,
    kIsActive = 0x0BB2,
    kPropertyTypes = 0x0BB0,
    kBasisObjects = 0x0B82,
};

// The 32-bit values of a list attribute whose length must be a multiple of 4; values that are negative as
// signed numbers are dropped. A bad length throws `message` and leaves the list as it was.
template <class T>
void ReadNonNegativeList(PLXDataSource& source, std::uint32_t length, std::vector<T>& list,
                         const char* message) {
    // The check comes before the first read, so a bad length takes nothing from the source. A
    // length of 0 passes and empties the list.
    if (length % 4 != 0) throw std::runtime_error(message);
    // Values gather in a local vector so that an exception from the source halfway through also
    // leaves the caller's list untouched.
    std::vector<T> values;
    for (std::uint32_t i = 0; i < length / 4; ++i) {
        const std::uint32_t v = source.GetUINT32();
        // A dropped value has still been read, which keeps the source in step with the length: 12
        // bytes holding 5, 0xFFFFFFFF and 7 take three reads and give {5, 7}.
        if (static_cast<std::int32_t>(v) >= 0) values.push_back(static_cast<T>(v));
    }
    list = std::move(values);
}

template <class T> void PutList(PLXDataSink& sink, std::uint16_t tag, const std::vector<T>& list) {
    // The header needs the length in bytes before the values: three entries give 12, which meets
    // the multiple-of-4 rule of ReadNonNegativeList.
    sink.PutAttributeHeader(tag, 4 * std::uint64_t(list.size()));
    for (T v : list)
        sink.PutUINT32(static_cast<std::uint32_t>(v));
}

} // namespace

void PLXChemicalProperty::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag,
                                        std::uint32_t length) {
    // Positioning tags have to be taken out before the switch, whose default branch would hand
    // them to the base class.
    if (PLXLabelPositioning::IsPositioningTag(attribTag)) {
        positioning.ReadAttribute(source, attribTag, length, id, GetTag());
        return;
    }
    switch (attribTag) {
    case kDisplayID:
        displayID = source.GetSigned(length);
        break;
    case kName:
        name = source.GetString(length);
        break;
    case kIsActive:
        isActive = plxattr::ReadFlag(source, length);
        break;
    case kPropertyTypes:
        ReadNonNegativeList(source, length, propertyTypes, "Bad property types attribute");
        break;
    case kBasisObjects:
        ReadNonNegativeList(source, length, basisObjects, "Bad basis objects attribute");
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXChemicalProperty::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    // The cast keeps the bits, so -1 goes out as 0xFFFFFFFF; the reader fetches this attribute
    // with GetSigned.
    sink.PutUINT32Attribute(kDisplayID, static_cast<std::uint32_t>(displayID));
    if (!name.empty()) sink.PutStringAttribute(kName, name);
    if (isActive) sink.PutFlagAttribute(kIsActive);
    if (!propertyTypes.empty()) PutList(sink, kPropertyTypes, propertyTypes);
    positioning.WriteAttributes(sink);
    if (!basisObjects.empty()) PutList(sink, kBasisObjects, basisObjects);
}

void PLXChemicalProperty::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    XMLPutIntAttribute(out, kDisplayID, displayID);
    // The name is converted to UTF-8 for XML only, and XMLReadAttribute converts it back.
    if (!name.empty()) XMLPutTextAttribute(out, kName, ConvertToUTF8(name, 0));
    if (isActive) XMLPutBoolAttribute(out, kIsActive, true);
    if (!propertyTypes.empty())
        XMLPutAttribute(out, kPropertyTypes, plxattr::IntListText(propertyTypes, true));
    positioning.XMLWriteAttributes(out);
    if (!basisObjects.empty()) XMLPutAttribute(out, kBasisObjects, plxattr::IDListText(basisObjects, true));
}

void PLXChemicalProperty::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (PLXLabelPositioning::IsPositioningTag(attribTag)) {
        positioning.XMLReadAttribute(attribTag, value);
        return;
    }
    switch (attribTag) {
    case kDisplayID:
        displayID = PLXMLLeadingInt(value);
        break;
    case kName:
        name = ConvertFromUTF8(value);
        break;
    case kIsActive:
        isActive = ParseXMLBool(value);
        break;
    case kPropertyTypes:
        propertyTypes = plxattr::ParseIntList(value);
        break;
    case kBasisObjects: {
        // Clearing first makes a repeated attribute replace the list instead of adding to it.
        basisObjects.clear();
        for (std::int32_t v : plxattr::ParseIntList(value))
            basisObjects.push_back(static_cast<std::uint32_t>(v));
        break;
    }
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
