/*
 * Reads and writes a plate's four corners, two fractions and display flags in the binary and XML
 * forms. Corners and flags are driven by two tables of tags and member pointers, which the readers
 * search and the writers walk in row order. The readers try the corners, then the flags, then the
 * remaining tags, and leave the rest to PLXGraphicObject. A negative fraction means that it is not
 * set and keeps it out of the output.
 */
#include "exchange/annotation/PLXTLCPlate.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t { kOrigin = 0x0AA0, kSolventFront = 0x0AA1, kTransparent = 0x0012 };

struct Corner {
    std::uint16_t tag;
    PLXPoint2D PLXTLCPlate::*member;
};
// Readers and writers share these rows, so a corner's tag and member are paired in one place; the
// order is the order of writing.
constexpr Corner kCorners[] = {
    {0x0209, &PLXTLCPlate::topLeft},
    {0x020A, &PLXTLCPlate::topRight},
    {0x020B, &PLXTLCPlate::bottomRight},
    {0x020C, &PLXTLCPlate::bottomLeft},
};

struct Switch {
    std::uint16_t tag;
    bool PLXTLCPlate::*member;
};
constexpr Switch kSwitches[] = {
    {0x0AA2, &PLXTLCPlate::showOrigin},
    {0x0AA3, &PLXTLCPlate::showSolventFront},
    {0x0AA4, &PLXTLCPlate::showBorders},
    {0x0AA5, &PLXTLCPlate::showSideTicks},
};

// Serves both tables, as it needs only rows with a tag field. The result points into the table
// itself, or is null when no row has the tag.
template <class Table> auto Find(const Table& table, std::uint16_t tag) -> decltype(&table[0]) {
    for (const auto& row : table)
        if (row.tag == tag) return &row;
    return nullptr;
}

} // namespace

void PLXTLCPlate::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Corner* c = Find(kCorners, attribTag)) {
        plxattr::ExpectLength(length, 8, id, GetTag(), attribTag);
        PLXPoint2D& point = this->*(c->member);
        // The binary point holds y first and then x, 4 bytes each, which accounts for the 8 bytes
        // expected above.
        point.y = static_cast<std::int32_t>(source.GetUINT32());
        point.x = static_cast<std::int32_t>(source.GetUINT32());
        // Leaving here keeps a corner tag from also reaching the base class through the default
        // case below.
        return;
    }
    if (const Switch* s = Find(kSwitches, attribTag)) {
        this->*(s->member) = true; // presence alone
        return;
    }
    switch (attribTag) {
    case kOrigin:
        originFraction = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kSolventFront:
        solventFrontFraction = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kTransparent:
        transparent = true;
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXTLCPlate::WriteAttributes(PLXDataSink& sink) const {
    for (const Corner& c : kCorners)
        sink.PutPoint2DAttribute(c.tag, this->*(c.member));
    // Zero is a real fraction and is written; the initial -1.0 fails the test, so an unset origin
    // stays unset after a round trip.
    if (originFraction >= 0) {
        sink.PutAttributeHeader(kOrigin, 8);
        sink.PutDouble(originFraction);
    }
    if (solventFrontFraction >= 0) {
        sink.PutAttributeHeader(kSolventFront, 8);
        sink.PutDouble(solventFrontFraction);
    }
    for (const Switch& s : kSwitches)
        if (this->*(s.member)) sink.PutFlagAttribute(s.tag);
    // An absent value and an explicit false both write nothing, so after a round trip either one
    // comes back as absent.
    if (transparent.value_or(false)) sink.PutFlagAttribute(kTransparent);
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXTLCPlate::XMLWriteAttributes(std::ostream& out) const {
    for (const Corner& c : kCorners)
        XMLPutPoint2DAttribute(out, c.tag, this->*(c.member));
    if (originFraction >= 0) plxattr::PutDouble8Attribute(out, kOrigin, originFraction);
    if (solventFrontFraction >= 0) plxattr::PutDouble8Attribute(out, kSolventFront, solventFrontFraction);
    for (const Switch& s : kSwitches)
        if (this->*(s.member)) XMLPutBoolAttribute(out, s.tag, true);
    if (transparent.value_or(false)) XMLPutBoolAttribute(out, kTransparent, true);
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXTLCPlate::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Corner* c = Find(kCorners, attribTag)) {
        // Here the whole point comes from one attribute text, so the y-before-x reads of the
        // binary form have no counterpart.
        this->*(c->member) = ParsePoint2D(value);
        return;
    }
    if (const Switch* s = Find(kSwitches, attribTag)) {
        this->*(s->member) = ParseXMLBool(value);
        return;
    }
    switch (attribTag) {
    case kOrigin:
        originFraction = PLXMLLeadingNumber(value);
        break;
    case kSolventFront:
        solventFrontFraction = PLXMLLeadingNumber(value);
        break;
    case kTransparent:
        // Stores the parsed value even when it is false, so the optional then counts as present,
        // though the writers still leave it out.
        transparent = ParseXMLBool(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
