/*
 * Reads and writes a molecule as three counted blocks of text lines: atoms, bonds, and a last
 * block whose lines are checked but not kept. Reading sizes the record from the atom count, fills
 * it line by line, and turns the serial numbers named by bond lines into atom positions through a
 * map built from the atom block, so the atoms must come first. Bond orders and formal charges are
 * settled once the blocks are in. Writing goes the other way, with BeginWrite choosing the record
 * arrays that WriteRecord then prints in the same columns the reader expects.
 */
#include "fileio/filters/SYBYLMolFilter.h"

#include <unordered_map>

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace sybyl_mol_io {

// This list and item give the name of the format's type table; the reader and both document
// writers use the same pair, so they work with one table.
constexpr int kTableList = 529;
constexpr int kTableItem = 16;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kText = 3, kNumber = 4, kAtoms = 6, kBonds = 7, kFirstAtom = 15, kSerial = 17, kX = 18,
              kBondOrder = 22, kIgnoredLines = 35;
constexpr int kBlankLine = 6, kDuplicate = 7, kBelowOne = 8, kSameAtom = 32;

// The first integer of the next line that is not blank: the count of a block.
ErrCode ReadBlockCount(RecordTextLines& lines, int itemNoun, std::int32_t& count) {
    // Blank lines are skipped here, before a count; inside a block a blank line is an error
    // instead.
    if (ErrCode err = lines.NextNonBlank())
        return IsErrEndOfData(err) ? ReportItemAtEnd(itemNoun, kNumber, lines) : err;
    lines.ReplaceSeparators();
    const char* cursor = lines.Begin();
    // Parsing stops after the first integer, so the " MOL" that WriteRecord puts behind a count
    // does not matter.
    if (int code = ReadIntToken(cursor, lines.End(), count))
        return ReportLineReadError(itemNoun, kNumber, code, lines);
    return 0;
}

} // namespace sybyl_mol_io

SYBYLMolFilter::SYBYLMolFilter() {
    Register(FilterRowOf<SYBYLMolFilter>());
}

// Fails on the first bad line and returns at once, leaving the record partly filled. The one fault
// in a bond line that does not stop the read is an atom number no atom line has given.
ErrCode SYBYLMolFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace sybyl_mol_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, kTableItem), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    std::int32_t atoms = 0;
    const char* cursor = nullptr;
    if (ErrCode err = ReadAtomCountLine(lines, atoms, cursor)) return err;
    // The loop below writes by index into the record's arrays, so they need their size first.
    SizeRecordAtoms(record, atoms, true, true);

    std::unordered_map<std::int32_t, std::int32_t> serialIndex; // the first atom of each serial number
    for (std::int32_t i = 0; i < atoms; ++i) {
        if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportAtomAtEnd(i + 1, lines) : err;
        if (lines.IsBlank()) return ReportLineAtomError(i + 1, kText, kBlankLine, lines);
        lines.ReplaceSeparators();
        const auto k = static_cast<std::size_t>(i);
        std::int32_t serial = 0;
        // Fields go by column, not by blanks: serial number in 1 to 4, type text in 5 to 8, then
        // three coordinates of nine columns each. Full fields may therefore touch each other.
        if (int code = ReadColumnToken(lines.line, 1, 4, serial))
            return ReportLineAtomError(i + 1, kSerial, code, lines);
        // Bond lines name atoms by serial number, so a repeated one would make their ends
        // ambiguous.
        if (!serialIndex.emplace(serial, i).second)
            return ReportLineAtomError(i + 1, kSerial, kDuplicate, lines);
        record.serialNumbers[k] = serial;
        record.serialToIndex[serial] = i;
        // The result code is dropped on purpose of flow: a type text that cannot be read does not
        // end the read.
        ReadColumnToken(lines.line, 5, 4, record.typeTexts[k]);
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        // The start columns come out as 9, 18 and 27 for x, y and z, and the same axis number
        // picks the noun of the error.
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (int code = ReadColumnToken(lines.line, 9 + 9 * axis, 9, *axes[axis]))
                return ReportLineAtomError(i + 1, kX + static_cast<int>(axis), code, lines);
    }
    // A type the table lacks takes its symbol from the type's letters.
    if (table.TranslateAtomTypes(record, 0, -1, true) != 0) record.SymbolsFromTypeTexts(0, -1);

    std::int32_t bonds = 0;
    if (ErrCode err = ReadBlockCount(lines, kBonds, bonds)) return err;
    // A negative bond count is taken as an empty block.
    if (bonds < 0) bonds = 0;
    if (!CountFitsData(lines, bonds, 1)) return ReportCountTooLarge(kBonds, lines);
    // Counting restarts at zero instead of taking the declared number, since bonds with an unknown
    // end are left out below.
    record.bondCount = 0;
    for (std::int32_t b = 0; b < bonds; ++b) {
        if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportBondAtEnd(b + 1, lines) : err;
        if (lines.IsBlank()) return ReportLineBondError(b + 1, kText, kBlankLine, lines);
        lines.ReplaceSeparators();
        // An end stays -1 when its serial number belongs to no atom read.
        std::int32_t serials[2] = {0, 0}, ends[2] = {-1, -1};
        for (int e = 0; e < 2; ++e) {
            if (int code = ReadColumnToken(lines.line, 5 + 4 * static_cast<std::size_t>(e), 4, serials[e]))
                return ReportLineBondError(b + 1, kFirstAtom + e, code, lines);
            if (const auto found = serialIndex.find(serials[e]); found != serialIndex.end())
                ends[e] = found->second;
        }
        // The test for a found end matters: two unknown ends are both -1 and would otherwise pass
        // for the same atom.
        if (ends[0] >= 0 && ends[0] == ends[1])
            return ReportLineBondError(b + 1, kFirstAtom + 1, kSameAtom, lines);
        std::int32_t order = 0;
        if (int code = ReadColumnToken(lines.line, 13, 13, order))
            return ReportLineBondError(b + 1, kBondOrder, code, lines);
        // The last argument is the missing serial number, the first one when both are missing. The
        // bond is noted and the read goes on.
        if (ends[0] < 0 || ends[1] < 0) {
            NoteLeftOutBond(record, lines.Number(), serials[0], serials[1], serials[ends[0] < 0 ? 0 : 1]);
            continue;
        }
        // Orders outside 1 to 5 become single bonds. The 8 that WriteRecord prints for a bond
        // without an order thus comes back as 1.
        if (order < 1 || order > 5) order = 1;
        AddRecordBond(record, ends[0], ends[1], static_cast<std::uint8_t>(order));
    }

    std::int32_t ignored = 0;
    if (ErrCode err = ReadBlockCount(lines, kIgnoredLines, ignored)) return err;
    if (!CountFitsData(lines, ignored, 1)) return ReportCountTooLarge(kIgnoredLines, lines);
    // These lines must be present and not blank, though their content goes unused.
    for (std::int32_t k = 0; k < ignored; ++k) {
        if (ErrCode err = lines.Next())
            return IsErrEndOfData(err) ? ReportItemAtEnd(kIgnoredLines, kText, lines) : err;
        if (lines.IsBlank()) return ReportLineReadError(kIgnoredLines, kText, kBlankLine, lines);
    }
    // Charges are derived from the bonds, so the bond orders have to be final before that step.
    record.KekulizeBonds();
    record.FormalChargesFromBonds();
    return 0;
}

// The one-element sizes pick the arrays this format works with; they are not atom counts.
// WriteRecord prints from all of them but the serial numbers, as it numbers atoms by position.
ErrCode SYBYLMolFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 0;
    record.keepLonePairs = 0;
    record.bondOrderByType = 1;
    record.positions.resize(1);
    record.serialNumbers.resize(1);
    record.symbols.resize(1);
    record.typeTexts.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    return 0;
}

ErrCode SYBYLMolFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    // Uses the width and decimals of the coordinate fields below, and runs before the first line
    // goes out, so a refusal leaves the stream unwritten.
    if (ErrCode err = CheckWritablePositions(record, 9, 4)) return err;
    const std::int32_t n = record.atomCount;
    // The title ends in column 48 (8 characters of count and " MOL" before it).
    const std::string title = SingleLineTitle(record.fileName);
    std::string header = FormatIntPadded(n, 4) + " MOL";
    // A 10-character title after the 8-character start gets 48 - 8 - 10 = 30 blanks. A title
    // longer than 40 characters gets none and runs past column 48.
    if (header.size() + title.size() < 48) header.append(48 - header.size() - title.size(), ' ');
    if (ErrCode err = WriteRecordLine(stream, header + title + FormatIntPadded(0, 15))) return err;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The number printed is the position plus one, whatever serial number the record holds.
        // The bond lines below add one to their atom positions in the same way, and the two must
        // stay in step.
        std::string line = FormatIntPadded(i + 1, 4) + PadLeft(record.typeTexts[k], 4);
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            line += FormatFixedPadded(v, 9, 4, false);
        if (ErrCode err = WriteRecordLine(stream, line + record.symbols[k])) return err;
    }
    if (ErrCode err = WriteRecordLine(stream, FormatIntPadded(record.bondCount, 4) + " MOL")) return err;
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        // A missing entry in the order array counts as 0, which the line below prints as 8.
        const std::uint8_t order = k < record.bondOrders.size() ? record.bondOrders[k] : 0;
        const std::string line = FormatIntPadded(b + 1, 4) + FormatIntPadded(record.bondAtoms1[k] + 1, 4) +
                                 FormatIntPadded(record.bondAtoms2[k] + 1, 4) +
                                 FormatIntPadded(order == 0 ? 8 : order, 13);
        if (ErrCode err = WriteRecordLine(stream, line)) return err;
    }
    // The third block is written empty, since the reader expects its count even when no lines
    // follow.
    return WriteRecordLine(stream, "   0 MOL");
}

ErrCode SYBYLMolFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, sybyl_mol_io::kTableList, sybyl_mol_io::kTableItem);
}

// The table file handed in is ignored; the format's own table name is passed on.
ErrCode SYBYLMolFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                  HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile,
                                    IndexedString(sybyl_mol_io::kTableList, sybyl_mol_io::kTableItem));
}
