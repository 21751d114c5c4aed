/*
 * Reads and writes a list of fonts in the binary and XML forms and finds a font by ID with a
 * linear search. Entries keep their list order and duplicate IDs are not merged, so a lookup sees
 * the first of them. Beside the table, one static stack of table pointers records whose fonts
 * apply while XML is written: a push is paired with a pop, and nested documents use the innermost
 * table. The stack does not own the tables, so a table must leave it before being destroyed.
 */
#include "exchange/drawing/PLXFontTable.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

std::vector<const PLXFontTable*>& FontTableStack() {
    static std::vector<const PLXFontTable*> stack;
    return stack;
}

} // namespace

void PLXFontTable::ReadBinary(PLXDataSource& source, std::uint32_t length) {
    if (length < 4) throw std::runtime_error("Bad font table");
    source.GetUINT16(); // platform word
    std::uint32_t n = source.GetUINT16();
    // Every part is checked against the attribute's length before it is read.
    std::uint64_t size = 4;
    // An entry takes 6 bytes of ID, charset and name length, then the name. The total is 64-bit
    // because 65535 fonts with names of 65535 bytes need 65535 * 65541 + 4 bytes, more than 32
    // bits hold.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (size + 6 > length) throw std::runtime_error("Bad font table");
        PLXFontTableEntry entry;
        entry.id = source.GetUINT16();
        entry.charset = source.GetUINT16();
        std::uint32_t k = source.GetUINT16();
        if (size + 6 + k > length) throw std::runtime_error("Bad font table");
        entry.name = source.GetString(k);
        fonts.push_back(std::move(entry));
        size += 6 + k;
    }
    if (size != length) throw std::runtime_error("Bad font table");
}

void PLXFontTable::WriteBinary(PLXDataSink& sink) const {
    if (fonts.size() > 0xFFFF) throw PLXWriteError("Too many fonts to write");
    // The header carries the length, so it is summed before anything is put: one font named
    // "Arial" gives 4 + 6 + 5 = 15.
    std::uint64_t length = 4;
    for (const PLXFontTableEntry& f : fonts) {
        if (f.name.size() > 0xFFFF) throw PLXWriteError("Font name too long to write");
        length += 6 + f.name.size();
    }
    sink.PutAttributeHeader(kPLXFontTableTag, length);
    sink.PutUINT16(0);
    sink.PutUINT16(static_cast<std::uint16_t>(fonts.size()));
    for (const PLXFontTableEntry& f : fonts) {
        sink.PutUINT16(f.id);
        sink.PutUINT16(static_cast<std::uint16_t>(f.charset));
        sink.PutUINT16(static_cast<std::uint16_t>(f.name.size()));
        sink.PutBytes(f.name);
    }
}

void PLXFontTable::WriteXML(std::ostream& out) const {
    const std::string lineBreak = PLXMLLineBreak();
    out << "<fonttable>";
    for (const PLXFontTableEntry& f : fonts) {
        out << lineBreak << "<font id=\"";
        XMLPut(out, f.id);
        out << "\" charset=\""
            << XMLEscapeText(PLXMLValues::CharacterSet.NameOf(static_cast<std::int32_t>(f.charset)))
            << "\" name=\"";
        XMLPutEscaped(out, ConvertToUTF8(f.name, 0));
        out << "\"/>";
    }
    out << lineBreak << "</fonttable>";
}

// The result points into the vector, so adding or removing fonts can invalidate it.
const PLXFontTableEntry* PLXFontTable::LookupFont(std::uint16_t id) const {
    for (const PLXFontTableEntry& f : fonts)
        if (f.id == id) return &f;
    return nullptr;
}

const PLXFontTableEntry& PLXFontTable::FindFont(std::uint16_t id) const {
    if (const PLXFontTableEntry* f = LookupFont(id)) return *f;
    throw std::runtime_error("font not found in font table");
}

void PushCurrentFontTable(const PLXFontTable* table) {
    FontTableStack().push_back(table);
}

void PopCurrentFontTable() {
    // Popping an empty stack does nothing, so a pop may follow ClearCurrentFontTables.
    if (!FontTableStack().empty()) FontTableStack().pop_back();
}

const PLXFontTable* CurrentFontTable() {
    return FontTableStack().empty() ? nullptr : FontTableStack().back();
}

void ClearCurrentFontTables() {
    FontTableStack().clear();
}

void RemoveCurrentFontTable(const PLXFontTable* table) {
    auto& stack = FontTableStack();
    stack.erase(std::remove(stack.begin(), stack.end(), table), stack.end());
}
