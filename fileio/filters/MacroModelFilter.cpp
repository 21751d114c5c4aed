/*
 * Turns the text into a ModelFileRecord and back, with each bond standing on the lines of both its
 * atoms. The reading holds a connection as pending on the lower atom's line and makes the bond
 * when the higher atom's line names it back, so lines have to be taken in atom order. Types,
 * Kekulé form and formal charges are settled only after the last atom line. For writing,
 * BeginWrite prepares the record, and WriteRecord rebuilds the neighbour lists from the filled
 * bond arrays and does its checks before the first line goes out.
 */
#include "fileio/filters/MacroModelFilter.h"

#include <vector>

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace macromodel_io {

// Both directions take the type table from this one indexed string, so that the numbers written
// are the numbers the reading translates.
constexpr int kTableList = 529;
constexpr int kTableItem = 8;
// Reading and writing share this count, but the error text in WriteRecord spells out its own 6 and
// has to be changed along with it.
constexpr int kConnections = 6;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kX = 18, kBondedAtom = 28;
constexpr int kNotBondedBack = 17;

} // namespace macromodel_io

MacroModelFilter::MacroModelFilter() {
    Register(FilterRowOf<MacroModelFilter>());
}

ErrCode MacroModelFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace macromodel_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, kTableItem), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    std::int32_t count = 0;
    const char* cursor = nullptr;
    if (ErrCode err = ReadAtomCountLine(lines, count, cursor)) return err;
    // The arrays get their size here, before the loop, which fills them by index.
    SizeRecordAtoms(record, count, false, true);

    PendingConnections pending;
    for (std::int32_t p = 0; p < count; ++p) {
        const std::int32_t self = p + 1;
        // Blank lines between atoms are passed over. Data ending here is an error that names the
        // atom, since the header promised more lines.
        if (ErrCode err = lines.NextNonBlank())
            return IsErrEndOfData(err) ? ReportAtomAtEnd(self, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        const char* end = lines.End();
        const auto k = static_cast<std::size_t>(p);
        ReadWordToken(cursor, end, record.typeTexts[k]);
        for (int c = 0; c < kConnections; ++c) {
            std::int32_t other = 0, order = 0;
            if (int code = ReadIntToken(cursor, end, other))
                return ReportLineAtomError(self, kBondedAtom, code, lines);
            if (int code = ReadIntToken(cursor, end, order))
                return ReportLineAtomError(self, kBondedAtom, code, lines);
            // Atom 0 marks an empty slot. Its order has been read by now, so the cursor already
            // stands at the next pair, or at x after the sixth.
            if (other == 0 || LeaveOutBondToMissingAtom(record, lines, self, other, count)) continue;
            if (other >= self) {
                pending.Add(self, other, lines.Number());
                continue;
            }
            // A higher atom may name only a lower one that named it first; this keeps the bond
            // from being added twice.
            if (!pending.Take(other, self))
                return ReportLineAtomError(self, kBondedAtom, kNotBondedBack, lines);
            // The later atom's line gives the order; an order the record cannot hold is single.
            const std::uint8_t code = order >= 1 && order <= 5 ? static_cast<std::uint8_t>(order) : 1;
            AddRecordBond(record, other - 1, p, code);
            // The bond counts on both ends, as the lower atom's line added nothing when it was
            // read.
            if (code == 2 || code == 3) {
                auto& counts = code == 2 ? record.doubleCounts : record.tripleCounts;
                ++counts[static_cast<std::size_t>(other - 1)];
                ++counts[k];
            }
        }
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        // The nouns for y and z must follow kX directly: a bad z is reported with noun 20.
        for (int axis = 0; axis < 3; ++axis)
            if (int code = ReadRealToken(cursor, end, *axes[axis]))
                return ReportLineAtomError(self, kX + axis, code, lines);
    }
    // The bond counts come from the file's bond orders whatever the table says of the types.
    const auto doubles = record.doubleCounts, triples = record.tripleCounts,
               delocalised = record.delocalizedCounts;
    // When the translation fails, the symbols are taken from the type texts and the reading goes
    // on.
    if (table.TranslateAtomTypes(record, 0, -1, true) != 0) record.SymbolsFromTypeTexts(0, -1);
    record.doubleCounts = doubles;
    record.tripleCounts = triples;
    record.delocalizedCounts = delocalised;
    // Whatever is left was named by the lower atom alone. This can be told only after the last
    // line, since the partner may come anywhere below.
    if (!pending.Empty()) return ReportConnectionNotNamedBack(pending);
    record.KekulizeBonds();
    record.FormalChargesFromBonds();
    return 0;
}

// One entry is not the final size: WriteRecord indexes these arrays up to the atom and bond
// counts, so they must be filled between the two calls.
ErrCode MacroModelFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 0;
    record.bondOrderByType = 1;
    record.positions.resize(1);
    record.typeTexts.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    return 0;
}

ErrCode MacroModelFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace macromodel_io;
    const std::int32_t n = record.atomCount;
    // Width 11 and 6 decimals must stay the same as in the coordinate output below, or the check
    // would pass values for another layout.
    if (ErrCode err = CheckWritablePositions(record, 11, 6)) return err;
    KekuleBondOrdersForWriting(record);
    // Each bond stands on both atoms' lines, which list six neighbours: an atom of more bonds cannot be
    // written (cutting its list would leave connections that only one atom names, which the reading refuses).
    std::vector<std::vector<std::pair<std::int32_t, std::uint8_t>>> neighbours(static_cast<std::size_t>(n));
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        const std::int32_t u = record.bondAtoms1[k], v = record.bondAtoms2[k];
        // A bond without a stored order is written as single.
        const std::uint8_t order = k < record.bondOrders.size() ? record.bondOrders[k] : 1;
        neighbours[static_cast<std::size_t>(u)].emplace_back(v, order);
        neighbours[static_cast<std::size_t>(v)].emplace_back(u, order);
    }
    for (std::int32_t i = 0; i < n; ++i)
        if (neighbours[static_cast<std::size_t>(i)].size() > kConnections)
            return SetErrorText(kErrCodeCustomMessage,
                                "this model can not be saved in this format because atom " +
                                    FormatIntPadded(i + 1, 0) +
                                    " has more than 6 bonds, the most an atom line lists");
    if (ErrCode err =
            WriteRecordLine(stream, " " + FormatIntPadded(n, 5) + "  " + SingleLineTitle(record.fileName)))
        return err;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::string line = " " + PadLeft(record.typeTexts[k].substr(0, 3), 3);
        // Each slot takes 8 columns, used or not: a double bond to atom 12 gives "    12 2", an
        // empty one "     0 0". The coordinates therefore start in the same column on each line.
        for (int c = 0; c < kConnections; ++c) {
            const auto& list = neighbours[k];
            if (static_cast<std::size_t>(c) < list.size())
                line += " " + FormatIntPadded(list[static_cast<std::size_t>(c)].first + 1, 5) + " " +
                        FormatIntPadded(list[static_cast<std::size_t>(c)].second, 0);
            else
                line += "     0 0";
        }
        line += " ";
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            line += FormatFixedPadded(v, 11, 6, false);
        // ReadRecord stops after z, so this closing zero field plays no part when the text is read
        // back.
        if (ErrCode err = WriteRecordLine(stream, line + FormatIntPadded(0, 5) + "    ")) return err;
    }
    return 0;
}

ErrCode MacroModelFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, macromodel_io::kTableList, macromodel_io::kTableItem);
}

ErrCode MacroModelFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                    HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile,
                                    IndexedString(macromodel_io::kTableList, macromodel_io::kTableItem));
}
