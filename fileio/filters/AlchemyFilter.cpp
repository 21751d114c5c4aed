#include "fileio/filters/AlchemyFilter.h"

#include <cctype>
#include <unordered_set>
#include <vector>

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace alchemy_io {

constexpr int kTableList = 529;
constexpr int kTableItem = 1;
constexpr int kWordList = 601;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kText = 3, kNumber = 4, kAtoms = 6, kBonds = 7, kFirstAtom = 15, kSerial = 17, kX = 18,
              kBondOrder = 22;
constexpr int kBlankLine = 6, kDuplicate = 7, kBelowOne = 8, kOrderRange = 18, kBelowZero = 33;

// The columns of the fields (1-based first column, width): serial 1-6, type 7-10; the coordinates follow as
// three numbers from column 11 (read as tokens: writers differ in their columns, and a value of -100 or
// below fills a field of nine); bonds: first atom 7-11, second 12-17, the bond type word from column 20.
constexpr std::size_t kSerialColumns[2] = {1, 6}, kTypeColumn = 7, kCoordinateColumn = 11;
constexpr std::size_t kBondAtomColumns[2][2] = {{7, 5}, {12, 6}}, kBondWordColumn = 21;

// The type written for an atom of a delocalised system, which goes with its bonds' Kekule orders: other
// readers of the format know no CAR or NAR (the reader's table keeps them for older files), so an aromatic
// carbon is written C2, a nitrogen of two neighbours N2 and one of three NPL3.
std::string KekuleType(const std::string& type, int neighbours) {
    if (type == "CAR") return "C2";
    if (type == "NAR") return neighbours >= 3 ? "NPL3" : "N2";
    return type;
}

ErrCode ReadAtomLine(RecordTextLines& lines, ModelFileRecord& record, std::int32_t a,
                     std::unordered_set<std::int32_t>& serials) {
    const auto k = static_cast<std::size_t>(a);
    std::int32_t serial = 0;
    if (int code = ReadColumnToken(lines.line, kSerialColumns[0], kSerialColumns[1], serial))
        return ReportLineAtomError(a + 1, kSerial, code, lines);
    if (!serials.insert(serial).second) return ReportLineAtomError(a + 1, kSerial, kDuplicate, lines);
    record.serialNumbers[k] = serial;
    record.serialToIndex[serial] = a;
    // The type: up to three leading blanks skipped, then the characters up to a blank, within columns 7-10.
    std::string_view field = ColumnText(lines.line, kTypeColumn, 4);
    std::size_t start = 0;
    while (start < 3 && start < field.size() && field[start] == ' ')
        ++start;
    std::string type;
    for (std::size_t c = start; c < field.size() && field[c] != ' '; ++c)
        type += static_cast<char>(std::toupper(static_cast<unsigned char>(field[c])));
    record.typeTexts[k] = type;
    // A coordinate that cannot be read fails the line: taking it as 0 would place the atom wrongly.
    const std::string_view rest = ColumnText(lines.line, kCoordinateColumn, lines.line.size());
    const char* cursor = rest.data();
    double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
    for (int axis = 0; axis < 3; ++axis)
        if (int code = ReadRealToken(cursor, rest.data() + rest.size(), *axes[axis]))
            return ReportLineAtomError(a + 1, kX + axis, code, lines);
    return 0;
}

ErrCode ReadBondLine(RecordTextLines& lines, ModelFileRecord& record, std::int32_t p) {
    std::int32_t atoms[2] = {0, 0};
    for (int end = 0; end < 2; ++end) {
        if (int code =
                ReadColumnToken(lines.line, kBondAtomColumns[end][0], kBondAtomColumns[end][1], atoms[end]))
            return ReportLineBondError(p + 1, kFirstAtom + end, code, lines);
    }
    // The type word's 2nd and 3rd characters decide: SINGLE, DOUBLE, TRIPLE, AMIDE (read as single),
    // AROMATIC.
    const std::string_view word = ColumnText(lines.line, kBondWordColumn, 2);
    std::uint8_t order = 0;
    for (int item = 1; item <= 5 && !order; ++item)
        if (word.size() == 2 && IndexedStringA(kWordList, item).substr(1, 2) == word)
            order = static_cast<std::uint8_t>(item == 4 ? 1 : item);
    if (!order) return ReportLineBondError(p + 1, kBondOrder, kOrderRange, lines);
    if (LeaveOutBondToMissingAtom(record, lines, atoms[0], atoms[1], record.atomCount)) return 0;
    AddRecordBond(record, atoms[0] - 1, atoms[1] - 1, order);
    return 0;
}

} // namespace alchemy_io

AlchemyFilter::AlchemyFilter() {
    Register(FilterRowOf<AlchemyFilter>());
}

ErrCode AlchemyFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace alchemy_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, kTableItem), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    if (ErrCode err = lines.NextNonBlank()) return err;
    lines.ReplaceSeparators();
    std::int32_t atoms = 0, bonds = 0;
    if (int code = ReadColumnToken(lines.line, 1, 5, atoms))
        return ReportLineReadError(kAtoms, kNumber, code, lines);
    if (atoms < 1) return ReportLineReadError(kAtoms, kNumber, kBelowOne, lines);
    if (int code = ReadColumnToken(lines.line, 14, 5, bonds))
        return ReportLineReadError(kBonds, kNumber, code, lines);
    if (bonds < 0) return ReportLineReadError(kBonds, kNumber, kBelowZero, lines);
    // Every atom and bond takes a line of its own.
    if (!CountFitsData(lines, std::int64_t(atoms) + bonds, 1)) return ReportCountTooLarge(kAtoms, lines);

    SizeRecordAtoms(record, atoms, true, true);
    record.bondAtoms1.reserve(static_cast<std::size_t>(bonds));
    record.bondAtoms2.reserve(static_cast<std::size_t>(bonds));
    record.bondOrders.reserve(static_cast<std::size_t>(bonds));

    std::unordered_set<std::int32_t> serials;
    for (std::int32_t v = 0; v < atoms; ++v) {
        if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportAtomAtEnd(v + 1, lines) : err;
        if (lines.IsBlank()) return ReportLineAtomError(v + 1, kText, kBlankLine, lines);
        lines.ReplaceSeparators();
        if (ErrCode err = ReadAtomLine(lines, record, v, serials)) return err;
    }
    // A type the table lacks takes its symbol from the type's letters.
    if (table.TranslateAtomTypes(record, 0, -1, false) != 0) record.SymbolsFromTypeTexts(0, -1);

    for (std::int32_t i = 0; i < bonds; ++i) {
        if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportBondAtEnd(i + 1, lines) : err;
        if (lines.IsBlank()) return ReportLineBondError(i + 1, kText, kBlankLine, lines);
        lines.ReplaceSeparators();
        if (ErrCode err = ReadBondLine(lines, record, i)) return err;
    }
    record.KekulizeBonds();
    record.FormalChargesFromBonds();

    // The lines after the bonds are the model's comment, each after a line end.
    std::string comment;
    for (;;) {
        const ErrCode err = lines.Next();
        if (IsErrEndOfData(err)) break;
        if (err) return err;
        comment += "\r\n" + lines.line;
    }
    if (!comment.empty()) {
        record.compound.Reset();
        record.compound.SetChunkData(MakeFourCC("comm"), comment);
    }
    return 0;
}

ErrCode AlchemyFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 0;
    record.keepLonePairs = 0;
    record.bondOrderByType = 1;
    record.writeBondFlags = 1;
    record.positions.resize(1);
    record.serialNumbers.resize(1);
    record.symbols.resize(1);
    record.typeTexts.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    return 0;
}

ErrCode AlchemyFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace alchemy_io;
    if (ErrCode err = CheckWritablePositions(record, 10, 4)) return err;
    const std::int32_t n = record.atomCount;
    if (ErrCode err =
            WriteRecordLine(stream, FormatIntPadded(n, 5) + IndexedStringA(kWordList, 6) +
                                        FormatIntPadded(record.bondCount, 5) + IndexedStringA(kWordList, 7)))
        return err;
    // Neighbours of each atom, for the aromatic types written by their Kekule form.
    std::vector<int> neighbours(static_cast<std::size_t>(n), 0);
    for (std::int32_t b = 0; b < record.bondCount; ++b)
        for (std::int32_t end :
             {record.bondAtoms1[static_cast<std::size_t>(b)], record.bondAtoms2[static_cast<std::size_t>(b)]})
            if (end >= 0 && end < n) ++neighbours[static_cast<std::size_t>(end)];
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The type field holds four characters (the reader takes columns 7-10).
        std::string line = FormatIntPadded(i + 1, 5) + " " +
                           PadRight(KekuleType(record.typeTexts[k], neighbours[k]).substr(0, 4), 4);
        // Each coordinate after a blank, as Alchemy files have them (x from column 12), so that values of
        // -100 and below stay apart from the field before.
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            line += " " + PadLeft(FormatFixed(v, 4), 8);
        if (ErrCode err = WriteRecordLine(stream, line)) return err;
    }
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const std::uint8_t order = k < record.bondOrders.size() ? record.bondOrders[k] : 1;
        // A delocalised bond is written by its order in the Kekule form, which every reader of the format
        // takes; AROMATIC only where no such order was given. A bond of no order the format knows is
        // written single.
        const int item = order == 4 || order == 5 ? 5 : order >= 1 && order <= 3 ? order : 1;
        const std::string line = FormatIntPadded(b + 1, 6) + FormatIntPadded(record.bondAtoms1[k] + 1, 5) +
                                 FormatIntPadded(record.bondAtoms2[k] + 1, 6) + "  " +
                                 IndexedStringA(kWordList, item);
        if (ErrCode err = WriteRecordLine(stream, line)) return err;
    }
    return 0;
}

ErrCode AlchemyFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, alchemy_io::kTableList, alchemy_io::kTableItem);
}

ErrCode AlchemyFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                 HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile,
                                    IndexedString(alchemy_io::kTableList, alchemy_io::kTableItem));
}
