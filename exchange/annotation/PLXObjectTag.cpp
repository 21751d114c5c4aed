/*
 * Carries a named, typed value between memory and the binary and XML forms. The tag type steers
 * both directions: it selects which of the three value fields a value attribute fills and which
 * one is written. Both readers look at the type at the moment the value arrives, so the type has
 * to come before the value, and both writers put it ahead of everything else, the base class
 * included. Positioning tags are taken out first, and other unknown tags go to PLXGraphicObject.
 */
#include "exchange/annotation/PLXObjectTag.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {
enum : std::uint16_t {
    kTagType = 0x0D00,
    kName = 0x0008,
    kTracking = 0x0D03,
    kPersistent = 0x0D04,
    kValue = 0x0D05
};
}

void PLXObjectTag::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (PLXLabelPositioning::IsPositioningTag(attribTag)) {
        // GetTag() is passed instead of kTag because derived classes with a tag of their own also
        // read through this method.
        positioning.ReadAttribute(source, attribTag, length, id, GetTag());
        return;
    }
    switch (attribTag) {
    case kTagType:
        // The code is cut to 16 bits but not checked against the known types. A type such as 9 is
        // kept and written back, though without a value.
        tagType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kName:
        name = source.GetString(length);
        break;
    case kTracking:
        tracking = plxattr::ReadFlag(source, length);
        break;
    case kPersistent:
        persistent = plxattr::ReadFlag(source, length);
        break;
    case kValue:
        // A value that arrives while the type is still kTypeUnknown sets no field, and a type read
        // later doesn't bring it back.
        switch (tagType) {
        case kTypeDouble:
            doubleValue = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
            break;
        case kTypeLong:
            longValue = static_cast<std::int32_t>(source.GetUnsigned(length));
            break;
        case kTypeString: {
            PLXString text;
            text.Read(source, length);
            textValue = std::move(text.text); // the runs are dropped
            break;
        }
        default:
            break; // no value for this type: the bytes are skipped
        }
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXObjectTag::WriteAttributes(PLXDataSink& sink) const {
    // This has to stay ahead of kValue, or ReadAttribute would choose the value field by the old
    // type.
    sink.PutUINT16Attribute(kTagType, tagType);
    PLXGraphicObject::WriteAttributes(sink);
    positioning.WriteAttributes(sink);
    if (tracking) sink.PutUINT8Attribute(kTracking, 1);
    // The default is true, so here it is false that needs writing, the reverse of tracking.
    if (!persistent) sink.PutUINT8Attribute(kPersistent, 0);
    sink.PutStringAttribute(kName, name);
    switch (tagType) {
    case kTypeDouble:
        // The header announces the 8 bytes of the double that follows.
        sink.PutAttributeHeader(kValue, 8);
        sink.PutDouble(doubleValue);
        break;
    case kTypeLong:
        sink.PutUINT32Attribute(kValue, static_cast<std::uint32_t>(longValue));
        break;
    case kTypeString:
        // An unset textValue writes nothing, while a text that is set but empty still writes a
        // value, so the two stay distinct.
        if (textValue) sink.PutStyledStringAttribute(kValue, PLXString(*textValue));
        break;
    default:
        break;
    }
}

void PLXObjectTag::XMLWriteAttributes(std::ostream& out) const {
    XMLPutEnumAttribute(out, kTagType, PLXMLValues::TagType, tagType);
    PLXGraphicObject::XMLWriteAttributes(out);
    positioning.XMLWriteAttributes(out);
    // The name precedes the two flags here and follows them in the binary form. The readers don't
    // mind, as only the value depends on an earlier attribute.
    XMLPutTextAttribute(out, kName, ConvertToUTF8(name, 0));
    if (tracking) XMLPutAttribute(out, kTracking, "yes");
    if (!persistent) XMLPutAttribute(out, kPersistent, "no");
    switch (tagType) {
    case kTypeDouble:
        XMLPutDoubleAttribute(out, kValue, doubleValue);
        break;
    case kTypeLong:
        XMLPutIntAttribute(out, kValue, longValue);
        break;
    case kTypeString:
        if (textValue) XMLPutTextAttribute(out, kValue, ConvertToUTF8(*textValue, 0));
        break;
    default:
        break;
    }
}

void PLXObjectTag::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (PLXLabelPositioning::IsPositioningTag(attribTag)) {
        positioning.XMLReadAttribute(attribTag, value);
        return;
    }
    switch (attribTag) {
    case kTagType:
        // CodeOf looks the text up in the same table that XMLWriteAttributes uses for the type.
        tagType = static_cast<std::uint16_t>(PLXMLValues::TagType.CodeOf(value));
        break;
    case kName:
        name = ConvertFromUTF8(value);
        break;
    case kTracking:
        // Only the exact text "yes" gives true; other spellings, "YES" and "true" among them, give
        // false.
        tracking = value == "yes";
        break;
    case kPersistent:
        persistent = value == "yes";
        break;
    case kValue:
        switch (tagType) {
        case kTypeDouble:
            doubleValue = PLXMLLeadingNumber(value);
            break;
        case kTypeLong:
            longValue = PLXMLLeadingInt(value);
            break;
        case kTypeString:
            textValue = ConvertFromUTF8(value);
            break;
        default:
            break;
        }
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
