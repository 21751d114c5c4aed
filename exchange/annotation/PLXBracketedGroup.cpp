/*
 * Converts a group's members to and from binary and XML attributes. A table covers the three
 * enumerated members, which both readers look up before their switch; tags found in neither go to
 * PLXObject. Both writers call the base class first, then write the ID list, the enumerated
 * members in table order, the count, the order and the label, leaving out zeros and empty values.
 */
#include "exchange/annotation/PLXBracketedGroup.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kObjectIDs = 0x0A27,
    kUsage = 0x0A24,
    kRepeatPattern = 0x0A25,
    kFlipType = 0x0A26,
    kRepeatCount = 0x0A28,
    kComponentOrder = 0x0A29,
    kSRULabel = 0x0A2A,
};

// The enumerated members: tag, member, value table.
struct Enumerated {
    std::uint16_t tag;
    std::uint16_t PLXBracketedGroup::*member;
    // Used by the XML methods alone, to turn a code into its name and back; the binary form stores
    // the code itself.
    const PLXMLValueTable* table;
};
const Enumerated kEnumerated[] = {
    {kUsage, &PLXBracketedGroup::bracketUsage, &PLXMLValues::BracketUsage},
    {kRepeatPattern, &PLXBracketedGroup::repeatPattern, &PLXMLValues::PolymerRepeatPattern},
    {kFlipType, &PLXBracketedGroup::flipType, &PLXMLValues::PolymerFlipType},
};
// Null means that the tag isn't an enumerated member and the switch decides.
const Enumerated* FindEnumerated(std::uint16_t tag) {
    for (const Enumerated& e : kEnumerated)
        if (e.tag == tag) return &e;
    return nullptr;
}

} // namespace

void PLXBracketedGroup::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Enumerated* e = FindEnumerated(attribTag)) {
        this->*(e->member) = static_cast<std::uint16_t>(source.GetUnsigned(length));
        return;
    }
    switch (attribTag) {
    // A length of 10 gives 10 / 4 = 2 IDs and leaves two bytes unread here.
    case kObjectIDs:
        // Appends the whole IDs; a partial ID at the end is skipped with the rest of the value.
        for (std::uint32_t i = 0; i < length / 4; ++i)
            bracketedObjectIDs.push_back(source.GetUINT32());
        break;
    case kRepeatCount:
        repeatCount = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kComponentOrder:
        componentOrder = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kSRULabel: {
        // The member is a plain string, so the value is read into a temporary PLXString and only
        // its text is kept.
        PLXString label;
        label.Read(source, length);
        sruLabel = std::move(label.text);
        break;
    }
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXBracketedGroup::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    if (!bracketedObjectIDs.empty()) {
        // The header announces the byte count before the IDs, so it has to match the loop below:
        // three IDs give 12. Multiplying in 64 bits keeps a long list from wrapping the count.
        sink.PutAttributeHeader(kObjectIDs, 4 * std::uint64_t(bracketedObjectIDs.size()));
        for (std::uint32_t v : bracketedObjectIDs)
            sink.PutUINT32(v);
    }
    for (const Enumerated& e : kEnumerated)
        if (this->*(e.member) != 0) sink.PutUINT16Attribute(e.tag, this->*(e.member));
    // Tested against 0 and not against the initial 2.0, so an untouched group writes its count of
    // 2.
    if (repeatCount != 0) {
        // The length has to be that of the one double that follows.
        sink.PutAttributeHeader(kRepeatCount, 8);
        sink.PutDouble(repeatCount);
    }
    if (componentOrder != 0) sink.PutUINT16Attribute(kComponentOrder, componentOrder);
    if (!sruLabel.empty()) sink.PutStyledStringAttribute(kSRULabel, PLXString(sruLabel));
}

void PLXBracketedGroup::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    if (!bracketedObjectIDs.empty())
        XMLPutAttribute(out, kObjectIDs, plxattr::IDListText(bracketedObjectIDs, false));
    for (const Enumerated& e : kEnumerated)
        if (this->*(e.member) != 0) XMLPutEnumAttribute(out, e.tag, *e.table, this->*(e.member));
    if (repeatCount != 0) XMLPutDoubleAttribute(out, kRepeatCount, repeatCount);
    // Shown as a signed number, so 65535 appears as -1, which the reader's cast turns back into
    // 65535.
    if (componentOrder != 0)
        XMLPutIntAttribute(out, kComponentOrder, static_cast<std::int16_t>(componentOrder));
    if (!sruLabel.empty()) XMLPutTextAttribute(out, kSRULabel, ConvertToUTF8(sruLabel, 0));
}

void PLXBracketedGroup::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Enumerated* e = FindEnumerated(attribTag)) {
        this->*(e->member) = static_cast<std::uint16_t>(e->table->CodeOf(value));
        return;
    }
    switch (attribTag) {
    case kObjectIDs:
        // An XML value replaces the list, whereas the binary reader adds to what is already there.
        bracketedObjectIDs.clear();
        // The list is parsed as signed numbers, and the cast gives back the unsigned ID: -1
        // becomes 4294967295.
        for (std::int32_t v : plxattr::ParseIntList(value))
            bracketedObjectIDs.push_back(static_cast<std::uint32_t>(v));
        break;
    case kRepeatCount:
        repeatCount = PLXMLLeadingNumber(value);
        break;
    case kComponentOrder:
        componentOrder = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kSRULabel:
        sruLabel = ConvertFromUTF8(value);
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
