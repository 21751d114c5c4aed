/*
 * Carries the settings of a template grid between binary records, XML text and memory. Each reader
 * switches on the tag and passes tags it does not know to PLXObject. The writers put the base
 * attributes first and then the grid's own in one shared order, without testing for defaults, so a
 * fresh grid writes zeros.
 */
#include "exchange/drawing/PLXTemplateGrid.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
// Unscoped with a 16-bit base, so the constants serve as case labels and tag arguments without
// casts.
enum : std::uint16_t {
    kPaneHeight = 0x1000,
    kNumRows = 0x1001,
    kNumColumns = 0x1002,
    kExtent = 0x0202,
};
} // namespace

void PLXTemplateGrid::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kPaneHeight:
        paneHeight = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kNumRows:
        numRows = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kNumColumns:
        numColumns = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kExtent:
        // The extent is two 32-bit numbers. Checking the length first leaves the old extent
        // untouched when it is wrong, and the exception names the object and the tag.
        if (length != 8) throw invalid_plx_error(id, GetTag(), attribTag);
        // The vertical coordinate comes first in the data, so these two reads must keep their
        // order: the numbers 5 and 9 give y = 5 and x = 9.
        extent.y = static_cast<std::int32_t>(source.GetUINT32());
        extent.x = static_cast<std::int32_t>(source.GetUINT32());
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXTemplateGrid::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    // The cast keeps the bits, so a height of -1 goes out as 0xFFFFFFFF, and the cast in
    // ReadAttribute makes it -1 again.
    sink.PutUINT32Attribute(kPaneHeight, static_cast<std::uint32_t>(paneHeight));
    sink.PutUINT16Attribute(kNumRows, numRows);
    sink.PutUINT16Attribute(kNumColumns, numColumns);
    sink.PutPoint2DAttribute(kExtent, extent);
}

std::string PLXTemplateGrid::XMLElementName() const {
    return "templategrid";
}

void PLXTemplateGrid::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    XMLPutIntAttribute(out, kPaneHeight, paneHeight);
    XMLPutIntAttribute(out, kNumRows, numRows);
    XMLPutIntAttribute(out, kNumColumns, numColumns);
    XMLPutPoint2DAttribute(out, kExtent, extent);
}

std::unique_ptr<PLXObject> PLXTemplateGrid::Clone() const {
    return std::make_unique<PLXTemplateGrid>(*this);
}

void PLXTemplateGrid::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kPaneHeight:
        paneHeight = PLXMLLeadingInt(value);
        break;
    case kNumRows:
        numRows = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kNumColumns:
        numColumns = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kExtent:
        extent = ParsePoint2D(value);
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
