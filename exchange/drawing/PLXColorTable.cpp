/*
 * Converts the colour table between its in-memory list and the binary and XML forms, and looks
 * colours up by value. The list holds the two implicit entries as well, so the writers start at
 * index 2 and the binary reader puts the implicit pair back before it appends.
 */
#include "exchange/drawing/PLXColorTable.h"

#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

constexpr PLXColor kBlack{0, 0, 0};
constexpr PLXColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

} // namespace

PLXColorTable::PLXColorTable() : colors{kBlack, kWhite, kWhite, kBlack} {}

// The resize also fills up a table of fewer than two entries, so both assignments are valid for an
// empty list.
void PLXColorTable::KeepImplicitOnly() {
    colors.resize(2);
    colors[0] = kBlack;
    colors[1] = kWhite;
}

void PLXColorTable::ReadBinary(PLXDataSource& source, std::uint32_t length) {
    if (length < 2) throw std::runtime_error("Bad color table");
    std::uint32_t n = source.GetUINT16();
    // Two colours need 6 * 2 + 2 = 14 bytes. The check comes before the table is cut, so a bad
    // length leaves the old colours in place.
    if (length != 6 * std::uint64_t(n) + 2) throw std::runtime_error("Bad color table");
    KeepImplicitOnly();
    colors.reserve(n + 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        PLXColor c;
        c.red = source.GetUINT16();
        c.green = source.GetUINT16();
        c.blue = source.GetUINT16();
        colors.push_back(c);
    }
}

void PLXColorTable::WriteBinary(PLXDataSink& sink) const {
    // The list is public and may hold fewer than two entries, where a plain subtraction would wrap
    // around.
    std::size_t n = colors.size() > 2 ? colors.size() - 2 : 0;
    if (n > 0xFFFF) throw PLXWriteError("Too many colors to write");
    sink.PutAttributeHeader(kPLXColorTableTag, 6 * std::uint64_t(n) + 2);
    sink.PutUINT16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 2; i < colors.size(); ++i) {
        sink.PutUINT16(colors[i].red);
        sink.PutUINT16(colors[i].green);
        sink.PutUINT16(colors[i].blue);
    }
}

void PLXColorTable::WriteXML(std::ostream& out) const {
    const std::string lineBreak = PLXMLLineBreak();
    out << "<colortable>";
    for (std::size_t i = 2; i < colors.size(); ++i) {
        const PLXColor& c = colors[i];
        // Full intensity 65535 becomes 1 and 32768 becomes 0.5000 at four decimals.
        out << lineBreak << "<color r=\"" << FormatFixed(c.red / 65535.0, 4) << "\" g=\""
            << FormatFixed(c.green / 65535.0, 4) << "\" b=\"" << FormatFixed(c.blue / 65535.0, 4) << "\"/>";
    }
    out << lineBreak << "</colortable>";
}

int PLXColorTable::FindColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                             bool skipImplicit) const {
    // In a new table black is found at 0, or at 3 when the implicit entries are skipped.
    for (std::size_t i = skipImplicit ? 2 : 0; i < colors.size(); ++i) {
        const PLXColor& c = colors[i];
        if (c.red == red && c.green == green && c.blue == blue) return static_cast<int>(i);
    }
    return -1;
}
