/*
 * Converts a bond between binary records, XML text and memory, and ties it to its node objects.
 * One of the two attribute readers fills the fields tag by tag, FinishReading then refuses a bond
 * that lacks an end, and Connect links it once the nodes are at hand. The writers leave out most
 * values that equal a field's initial value, so an attribute missing from the input has to mean
 * that same initial value; changing a default in the class changes what existing documents mean.
 */
#include "exchange/structure/PLXBond.h"

#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t {
    kOrder = 0x0600,
    kDisplay = 0x0601,
    kDisplay2 = 0x0602,
    kDoublePosition = 0x0603,
    kBegin = 0x0604,
    kEnd = 0x0605,
    kTopology = 0x0606,
    kRxnParticipation = 0x0607,
    kBeginAttach = 0x0608,
    kEndAttach = 0x0609,
    kBondStereo = 0x060A,
    kCircularOrdering = 0x060B,
    kCrossingBonds = 0x060E,
};

// All bits set: cut to 16 bits for writing it becomes 0xFFFF, which ReadAttribute turns back into
// -1.
constexpr std::int32_t kAnyOrder = -1;

// Looks at the low 16 bits only, so both -1 and 65535 count as any order. The latter arises when a
// four-byte attribute holds 0x0000FFFF, which ReadAttribute keeps as a plain number.
bool IsAnyOrder(std::int32_t order) {
    return (order & 0xFFFF) == 0xFFFF;
}

// Double positions the user chose; the automatic ones are not written in XML.
bool IsUserDoublePosition(std::int32_t p) {
    return p >= 256 && p <= 258;
}

} // namespace

// Written out so that beginNode and endNode keep their null initial values; a defaulted copy would
// point at nodes whose bond lists do not hold it. The end IDs are copied, so the copy still names
// its ends. A new field must be added here by hand, or clones silently carry its default.
PLXBond::PLXBond(const PLXBond& other)
    : PLXGraphicObject(other), beginNodeID(other.beginNodeID), endNodeID(other.endNodeID), order(other.order),
      display(other.display), display2(other.display2), doublePosition(other.doublePosition),
      topology(other.topology), rxnParticipation(other.rxnParticipation), bondStereo(other.bondStereo),
      circularOrdering(other.circularOrdering), crossingBonds(other.crossingBonds),
      beginAttach(other.beginAttach), endAttach(other.endAttach) {}

void PLXBond::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kBegin:
        beginNodeID = source.GetUnsigned(length);
        break;
    case kEnd:
        endNodeID = source.GetUnsigned(length);
        break;
    case kOrder: {
        const std::uint32_t v = source.GetUnsigned(length);
        // Any order is stored as all ones at the attribute's own width, so the length decides:
        // 0xFF in one byte becomes -1, but 0xFF in two bytes stays 255.
        order = (length == 1 && v == 0xFF) || (length == 2 && v == 0xFFFF) ? kAnyOrder
                                                                           : static_cast<std::int32_t>(v);
        break;
    }
    case kDisplay:
        display = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kDisplay2:
        display2 = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kDoublePosition:
        doublePosition = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kTopology:
        topology = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kRxnParticipation:
        rxnParticipation = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kBondStereo:
        // Read as signed, unlike its neighbours, so a single byte 0xFF becomes -1; the cast in
        // WriteAttributes turns that back into 0xFF.
        bondStereo = source.GetSigned(length);
        break;
    case kBeginAttach:
        // Read as unsigned, so a single byte 0xFF becomes 255 and does not collide with -1, which
        // marks an end without an attachment number.
        beginAttach = static_cast<std::int16_t>(source.GetUnsigned(length));
        break;
    case kEndAttach:
        endAttach = static_cast<std::int16_t>(source.GetUnsigned(length));
        break;
    case kCircularOrdering:
        PLXAppendIDList(source, length, circularOrdering);
        break;
    case kCrossingBonds:
        PLXAppendIDList(source, length, crossingBonds);
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXBond::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // Both ends are written without a test, even when 0; keeping incomplete bonds out is left to
    // IsWritable.
    sink.PutUINT32Attribute(kBegin, beginNodeID);
    sink.PutUINT32Attribute(kEnd, endNodeID);
    // An order of 1 is the initial value, so it can be left out and still reads back as 1.
    if (order != 1) sink.PutUINT16Attribute(kOrder, static_cast<std::uint16_t>(order));
    if (display != 0) sink.PutUINT16Attribute(kDisplay, static_cast<std::uint16_t>(display));
    if (display2 != 0) sink.PutUINT16Attribute(kDisplay2, static_cast<std::uint16_t>(display2));
    // Any non-zero position goes into the binary form, automatic ones included: 1 is written here
    // but left out of the XML.
    if (doublePosition != 0)
        sink.PutUINT16Attribute(kDoublePosition, static_cast<std::uint16_t>(doublePosition));
    if (topology != 0) sink.PutUINT8Attribute(kTopology, static_cast<std::uint8_t>(topology));
    if (rxnParticipation != 0)
        sink.PutUINT8Attribute(kRxnParticipation, static_cast<std::uint8_t>(rxnParticipation));
    if (bondStereo != 0) sink.PutUINT8Attribute(kBondStereo, static_cast<std::uint8_t>(bondStereo));
    // Zero is a real attachment number and is written, hence the test for >= 0 where the fields
    // above test for != 0.
    if (beginAttach >= 0) sink.PutUINT8Attribute(kBeginAttach, static_cast<std::uint8_t>(beginAttach));
    if (endAttach >= 0) sink.PutUINT8Attribute(kEndAttach, static_cast<std::uint8_t>(endAttach));
    if (!circularOrdering.empty()) PLXPutIDListAttribute(sink, kCircularOrdering, circularOrdering);
    if (!crossingBonds.empty()) PLXPutIDListAttribute(sink, kCrossingBonds, crossingBonds);
}

// Zero is the initial value of both IDs, so it stands for an end that was never given. This can be
// judged only after all attributes are read, as Begin and End may come in any order. It looks at
// the IDs alone, not at whether nodes with those IDs exist.
void PLXBond::FinishReading() {
    if (beginNodeID == 0 || endNodeID == 0) throw std::runtime_error("Bonds must have a Begin and an End");
}

void PLXBond::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    XMLPutIntAttribute(out, kBegin, beginNodeID);
    XMLPutIntAttribute(out, kEnd, endNodeID);
    if (order != 1) {
        // Must come before the flags branch: cast to unsigned, -1 would have every bit set and be
        // taken for a combination of all orders.
        if (IsAnyOrder(order))
            XMLPutAttribute(out, kOrder, "any");
        else
            XMLPutFlagsAttribute(out, kOrder, PLXMLValues::BondOrder, static_cast<std::uint32_t>(order));
    }
    if (display != 0) XMLPutEnumAttribute(out, kDisplay, PLXMLValues::BondDisplay, display);
    if (display2 != 0) XMLPutEnumAttribute(out, kDisplay2, PLXMLValues::BondDisplay, display2);
    if (IsUserDoublePosition(doublePosition))
        XMLPutEnumAttribute(out, kDoublePosition, PLXMLValues::DoublePosition, doublePosition);
    if (topology != 0) XMLPutEnumAttribute(out, kTopology, PLXMLValues::BondTopology, topology);
    if (rxnParticipation != 0)
        XMLPutEnumAttribute(out, kRxnParticipation, PLXMLValues::ReactionParticipation, rxnParticipation);
    if (bondStereo != 0) XMLPutEnumAttribute(out, kBondStereo, PLXMLValues::BondStereo, bondStereo);
    if (!circularOrdering.empty())
        XMLPutAttribute(out, kCircularOrdering, PLXIDListText(circularOrdering, false));
    if (!crossingBonds.empty()) XMLPutAttribute(out, kCrossingBonds, PLXIDListText(crossingBonds, false));
    if (beginAttach >= 0) XMLPutIntAttribute(out, kBeginAttach, beginAttach);
    if (endAttach >= 0) XMLPutIntAttribute(out, kEndAttach, endAttach);
}

void PLXBond::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kBegin:
        beginNodeID = PLXMLLeadingID(value);
        break;
    case kEnd:
        endNodeID = PLXMLLeadingID(value);
        break;
    case kOrder:
        // The word is matched before the flag names are looked up, mirroring XMLWriteAttributes,
        // so any order survives a round trip as -1.
        order = value == "any" ? kAnyOrder : PLXMLValues::BondOrder.FlagsOf(value);
        break;
    case kDisplay:
        display = PLXMLValues::BondDisplay.CodeOf(value);
        break;
    case kDisplay2:
        display2 = PLXMLValues::BondDisplay.CodeOf(value);
        break;
    case kDoublePosition:
        doublePosition = PLXMLValues::DoublePosition.CodeOf(value);
        break;
    case kTopology:
        topology = PLXMLValues::BondTopology.CodeOf(value);
        break;
    case kRxnParticipation:
        rxnParticipation = PLXMLValues::ReactionParticipation.CodeOf(value);
        break;
    case kBondStereo:
        bondStereo = PLXMLValues::BondStereo.CodeOf(value);
        break;
    case kBeginAttach:
        beginAttach = static_cast<std::int16_t>(PLXMLLeadingInt(value));
        break;
    case kEndAttach:
        endAttach = static_cast<std::int16_t>(PLXMLLeadingInt(value));
        break;
    case kCircularOrdering:
        // Assignment replaces the whole list, so if the attribute is given again the last one
        // counts.
        circularOrdering = PLXParseIDList(value);
        break;
    case kCrossingBonds:
        crossingBonds = PLXParseIDList(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}

// With a null node the pointers are stored, but the end IDs stay as they were and neither node
// learns of the bond. Links are only ever added: a second call with the same nodes lists the bond
// twice, and a call with other nodes leaves the old entries in place. The nodes keep this bond's
// address, so it must not move or be destroyed while they use it.
void PLXBond::Connect(PLXNode* begin, PLXNode* end) {
    beginNode = begin;
    endNode = end;
    if (!begin || !end) return;
    // Taking the IDs from the nodes keeps the ends that get written in agreement with the links,
    // even if the nodes' IDs differ from those read.
    beginNodeID = begin->GetID();
    endNodeID = end->GetID();
    // Each node gains one bond and one neighbour per call, so its two lists grow in step. Code
    // that adds to one list alone would break that pairing.
    begin->bonds.push_back(this);
    end->bonds.push_back(this);
    begin->neighbours.push_back(end);
    end->neighbours.push_back(begin);
}
