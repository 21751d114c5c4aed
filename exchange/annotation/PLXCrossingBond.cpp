/*
 * Reads and writes the two object IDs of a crossing bond, in binary as 32-bit values and in XML as
 * integers. Tags other than these two go to PLXObject on reading. On writing, the attributes of
 * PLXObject come before the IDs.
 */
#include "exchange/annotation/PLXCrossingBond.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kBondID = 0x0A2C,
    kInnerAtomID = 0x0A2D,
};
}

void PLXCrossingBond::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kBondID:
        // The stored length is passed on, so the width of the ID comes from the attribute,
        // although WriteAttributes puts out 32 bits.
        bondID = source.GetUnsigned(length);
        break;
    case kInnerAtomID:
        innerAtomID = source.GetUnsigned(length);
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXCrossingBond::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    sink.PutUINT32Attribute(kBondID, bondID);
    sink.PutUINT32Attribute(kInnerAtomID, innerAtomID);
}

void PLXCrossingBond::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    // XML integers are signed here, so an ID from 0x80000000 up appears as a negative number:
    // 0xFFFFFFFF is written as -1.
    XMLPutIntAttribute(out, kBondID, static_cast<std::int32_t>(bondID));
    XMLPutIntAttribute(out, kInnerAtomID, static_cast<std::int32_t>(innerAtomID));
}

void PLXCrossingBond::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kBondID:
        bondID = PLXMLLeadingID(value);
        break;
    case kInnerAtomID:
        innerAtomID = PLXMLLeadingID(value);
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
