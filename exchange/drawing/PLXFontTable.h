// The document's font table: fonts by the IDs that style runs and styles name.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class PLXDataSource;
class PLXDataSink;

struct PLXFontTableEntry {
    std::uint16_t id = 0;
    std::uint32_t charset = 0; // a character-set code (Windows code page; 0 is "Unknown")
    std::string name;          // family name, 8-bit text
    bool operator==(const PLXFontTableEntry&) const = default;
};

constexpr std::uint16_t kPLXFontTableTag = 0x0100;

class PLXFontTable {
public:
    // Appends the fonts of the binary value of `length` bytes; "Bad font table" when the length disagrees.
    void ReadBinary(PLXDataSource& source, std::uint32_t length);
    // Tag 0x0100, the length and every font. More than 65535 fonts, or a name over 65535 bytes, throw
    // PLXWriteError.
    void WriteBinary(PLXDataSink& sink) const;
    // The "fonttable" element, one "font" per entry.
    void WriteXML(std::ostream& out) const;
    // The first entry of that ID; std::runtime_error "font not found in font table" when there is none.
    const PLXFontTableEntry& FindFont(std::uint16_t id) const;
    // The first entry of that ID, or null.
    const PLXFontTableEntry* LookupFont(std::uint16_t id) const;
    void AddFont(PLXFontTableEntry entry) { fonts.push_back(std::move(entry)); }
    std::size_t size() const { return fonts.size(); }
    bool empty() const { return fonts.empty(); }

    std::vector<PLXFontTableEntry> fonts;
};

// The font tables of the documents whose XML is being written, innermost last; empty at other times. The
// text writer asks the top one for the character set of a run's font.
void PushCurrentFontTable(const PLXFontTable* table);
void PopCurrentFontTable();
// The top table, or null.
const PLXFontTable* CurrentFontTable();
// Empties the stack: a document writer that fails part way calls it, so no table of a document being
// discarded is left behind.
void ClearCurrentFontTables();
// Removes every entry of `table` (a document being destroyed while its XML writing was interrupted).
void RemoveCurrentFontTable(const PLXFontTable* table);
