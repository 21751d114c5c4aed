/*
 * Reads and writes one grid value whose single value tag holds either a string or a double,
 * depending on the data type. The data type therefore has to reach the object before the value
 * does, and both writers keep that order. The three boolean members go through one table that all
 * four methods share, and tags not handled here pass to PLXGraphicObject.
 */
#include "exchange/annotation/PLXSGDatum.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t { kDataType = 0x1200, kPropertyType = 0x1201, kValue = 0x1202 };

// Ties a tag to the bool member it sets, so a further flag needs only a row in kSwitches and no
// change to the readers or writers.
struct Switch {
    std::uint16_t tag;
    bool PLXSGDatum::*member;
};
// The row order is also the order in which both writers put out the flags.
constexpr Switch kSwitches[] = {
    {0x1206, &PLXSGDatum::isReadOnly},
    {0x1207, &PLXSGDatum::isEdited},
    {0x1205, &PLXSGDatum::isHidden},
};
// Returns the row for the tag, or null when the tag is not a flag; the readers then go on to their
// switch statement.
const Switch* FindSwitch(std::uint16_t tag) {
    for (const Switch& s : kSwitches)
        if (s.tag == tag) return &s;
    return nullptr;
}

} // namespace

void PLXSGDatum::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Switch* s = FindSwitch(attribTag)) {
        this->*(s->member) = true; // presence alone
        return;
    }
    switch (attribTag) {
    case kDataType:
        dataType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kPropertyType:
        propertyType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kValue:
        // Read by the data type known at this moment (written before the value).
        if (dataType == kTextData)
            text = source.GetString(length);
        else
            value = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXSGDatum::WriteAttributes(PLXDataSink& sink) const {
    // Must stay ahead of the value, as the reader picks string or double from the type already
    // stored. Type 0 can be left out because a new object starts with 0 and so reads a number.
    if (dataType != 0) sink.PutUINT16Attribute(kDataType, static_cast<std::uint16_t>(dataType));
    if (dataType == kTextData) {
        sink.PutStringAttribute(kValue, text);
    } else {
        // The header announces 8 bytes and the double supplies them, so the two calls belong
        // together. This branch writes the value even when it is 0.0.
        sink.PutAttributeHeader(kValue, 8);
        sink.PutDouble(value);
    }
    if (propertyType != 0) sink.PutUINT16Attribute(kPropertyType, static_cast<std::uint16_t>(propertyType));
    for (const Switch& s : kSwitches)
        if (this->*(s.member)) sink.PutFlagAttribute(s.tag);
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXSGDatum::XMLWriteAttributes(std::ostream& out) const {
    if (dataType != 0) XMLPutIntAttribute(out, kDataType, static_cast<std::int32_t>(dataType));
    if (dataType == kTextData)
        plxattr::PutPlainTextAttribute(out, kValue, text);
    else
        plxattr::PutDouble8Attribute(out, kValue, value);
    if (propertyType != 0) XMLPutIntAttribute(out, kPropertyType, static_cast<std::int32_t>(propertyType));
    for (const Switch& s : kSwitches)
        if (this->*(s.member)) XMLPutBoolAttribute(out, s.tag, true);
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXSGDatum::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Switch* s = FindSwitch(attribTag)) {
        // The XML form carries an explicit value, so a flag can also be set back to false here,
        // which the binary form cannot express.
        this->*(s->member) = ParseXMLBool(value);
        return;
    }
    switch (attribTag) {
    case kDataType:
        dataType = static_cast<std::uint32_t>(PLXMLLeadingInt(value));
        break;
    case kPropertyType:
        propertyType = static_cast<std::uint32_t>(PLXMLLeadingInt(value));
        break;
    case kValue:
        // As in the binary reader, the type must have been read by now: with type 4 stored, "12"
        // is kept as text, otherwise it becomes the number 12.
        if (dataType == kTextData)
            text = value;
        else
            this->value = PLXMLLeadingNumber(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
