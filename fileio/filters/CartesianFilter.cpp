#include "fileio/filters/CartesianFilter.h"

#include "hvutil/PeriodicTable.h"

#include <unordered_map>
#include <vector>

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/FilterOptions.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace cartesian_io {

constexpr int kTableList = 529;
constexpr int kMaxBondsPerAtom = 12;

// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kSerial = 17, kX = 18, kBondedAtom = 28;
constexpr int kDuplicate = 7, kNotBondedBack = 17;

constexpr FilterOptionSlot<CartesianFilter> kOptions[] = {
    {u"Conn By SN", 1169, &CartesianFilter::connBySerialNumber},
    {u"Conn By Position", 1170, &CartesianFilter::connByPosition},
    {u"Conn Missing", 1174, &CartesianFilter::connMissing},
    {u"SN", 1172, &CartesianFilter::expectSerialNumber},
    {u"Text Number", 1173, &CartesianFilter::expectTypeNumber},
    {u"All Frames", 1175, &CartesianFilter::saveAllFrames},
};

// The per-atom columns the reader fills, grown by one atom.
void AddAtom(ModelFileRecord& record, bool typeTexts) {
    record.positions.emplace_back();
    record.symbols.emplace_back();
    record.charges.push_back(0);
    record.serialNumbers.push_back(0);
    if (typeTexts) record.typeTexts.emplace_back();
    ++record.atomCount;
}

void AddBond(ModelFileRecord& record, std::int32_t first, std::int32_t second) {
    record.bondAtoms1.push_back(first);
    record.bondAtoms2.push_back(second);
    ++record.bondCount;
}

} // namespace cartesian_io

CartesianFilter::CartesianFilter(int variant) : variant_(variant) {}

Cart1Filter::Cart1Filter() : CartesianFilter(2) {
    Register(FilterRowOf<Cart1Filter>());
}

Cart2Filter::Cart2Filter() : CartesianFilter(3) {
    Register(FilterRowOf<Cart2Filter>());
}

std::u16string CartesianFilter::TableName() const {
    return IndexedString(cartesian_io::kTableList, variant_);
}

void CartesianFilter::SerializeOptions(RegistryTool& store, bool load) {
    SerializeOptionSlots(*this, cartesian_io::kOptions, store, load);
}

void CartesianFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    ExchangeOptionSlots(*this, cartesian_io::kOptions, exchange);
}

void CartesianFilter::InitOptionControls(compat::ui::Dialog& dialog, bool forRead) {
    if (compat::ui::Control* box = dialog.FindControl(1175)) box->enabled = !forRead;
}

namespace {

// Clears the double, triple and delocalised counts of a carbon, nitrogen or oxygen whose type asks for more
// bonds than its element has beside the atom's bonds (its charge's one more for a cation).
void LeaveOutMultipleBondsBeyondValence(ModelFileRecord& record) {
    const auto n = static_cast<std::size_t>(std::max(record.atomCount, 0));
    std::vector<int> degree(n, 0);
    for (std::size_t k = 0; k < record.bondAtoms1.size() && k < record.bondAtoms2.size(); ++k)
        for (const std::int32_t a : {record.bondAtoms1[k], record.bondAtoms2[k]})
            if (a >= 0 && static_cast<std::size_t>(a) < n) ++degree[static_cast<std::size_t>(a)];
    auto count = [&](const std::vector<std::uint8_t>& list, std::size_t k) -> int {
        return k < list.size() ? list[k] : 0;
    };
    for (std::size_t k = 0; k < n && k < record.symbols.size(); ++k) {
        const std::string& s = record.symbols[k];
        const int valence = s == "C" ? 4 : s == "N" ? 3 : s == "O" ? 2 : 0;
        if (valence == 0) continue;
        const double charge = k < record.charges.size() ? record.charges[k] : 0;
        const int demand = degree[k] + count(record.doubleCounts, k) + 2 * count(record.tripleCounts, k) +
                           (count(record.delocalizedCounts, k) + 1) / 2;
        if (demand <= valence + (charge > 0 ? 1 : 0)) continue;
        for (auto* counts : {&record.doubleCounts, &record.tripleCounts, &record.delocalizedCounts})
            if (k < counts->size()) (*counts)[k] = 0;
    }
}

} // namespace

ErrCode CartesianFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace cartesian_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(TableName(), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    std::int32_t count = 0;
    const char* cursor = nullptr;
    // Each atom takes a line: a count beyond the bytes left is no real count.
    if (ErrCode err = ReadAtomCountLine(lines, count, cursor)) return err;
    const char* end = lines.End();

    // Six cell values and the decimals of the coordinate scale: the coordinates are then scaled fractions.
    double cell[6] = {};
    int values = 0;
    while (values < 6 && ReadRealToken(cursor, end, cell[values]) == 0)
        ++values;
    record.cell = UnitCell{};
    if (values == 6) {
        record.cell.a = cell[0];
        record.cell.b = cell[1];
        record.cell.c = cell[2];
        record.cell.alpha = cell[3];
        record.cell.beta = cell[4];
        record.cell.gamma = cell[5];
        std::int32_t digits = 0;
        if (ReadIntToken(cursor, end, digits) != 0 || digits < 0) digits = 0;
        record.cell.digits = digits;
        record.cell.present = 1;
    }

    const bool typeNumbers = expectTypeNumber != 0;
    const bool bySerial = connBySerialNumber != 0 && !connByPosition;
    std::unordered_map<std::int32_t, std::int32_t> serialIndex; // serial -> index, earlier atoms only
    PendingConnections pending;
    for (std::int32_t i = 0; i < count; ++i) {
        if (ErrCode err = lines.NextNonBlank())
            return IsErrEndOfData(err) ? ReportAtomAtEnd(i + 1, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        end = lines.End();
        AddAtom(record, typeNumbers);
        const auto k = static_cast<std::size_t>(i);
        ReadSymbolAndCharge(cursor, end, record.symbols[k], &record.charges[k]);
        std::int32_t serial = i + 1;
        if (expectSerialNumber) {
            if (int code = ReadIntToken(cursor, end, serial))
                return ReportLineAtomError(i + 1, kSerial, code, lines);
            if (bySerial && serialIndex.count(serial))
                return ReportLineAtomError(i + 1, kSerial, kDuplicate, lines);
        }
        record.serialNumbers[k] = serial;
        record.serialToIndex[serial] = i;
        for (int axis = 0; axis < 3; ++axis) {
            double v = 0;
            if (int code = ReadRealToken(cursor, end, v))
                return ReportLineAtomError(i + 1, kX + axis, code, lines);
            (axis == 0   ? record.positions[k].x
             : axis == 1 ? record.positions[k].y
                         : record.positions[k].z) = v;
        }
        if (typeNumbers) ReadWordToken(cursor, end, record.typeTexts[k]);
        if (connMissing) {
            record.bondByProximity = 1;
        } else {
            int made = 0;
            std::int32_t v = 0;
            while (made < kMaxBondsPerAtom && ReadIntToken(cursor, end, v) == 0) {
                if (!bySerial) {
                    if (v == 0 || LeaveOutBondToMissingAtom(record, lines, i + 1, v, count)) continue;
                    if (v > i) {
                        pending.Add(i + 1, v, lines.Number());
                    } else {
                        if (!pending.Take(v, i + 1))
                            return ReportLineAtomError(i + 1, kBondedAtom, kNotBondedBack, lines);
                        AddBond(record, v - 1, i);
                        ++made;
                    }
                } else if (auto found = serialIndex.find(v); found != serialIndex.end()) {
                    if (!pending.Take(v, serial))
                        return ReportLineAtomError(serial, kBondedAtom, kNotBondedBack, lines);
                    AddBond(record, found->second, i);
                    ++made;
                } else if (v != 0) {
                    pending.Add(serial, v, lines.Number());
                }
            }
        }
        serialIndex.emplace(serial, i);
    }
    if (bySerial) pending.LeaveOutMissingPartners(record);

    if (typeNumbers) {
        // A type number the table does not know leaves the atom the symbol its line gave.
        const std::vector<std::string> fileSymbols = record.symbols;
        SizeTranslatedColumns(record);
        // The types' charges serve the check below; the charges read come from the bond orders in the end.
        if (table.TranslateAtomTypes(record, 0, -1, true) != 0) {
            for (std::size_t k = 0; k < record.symbols.size(); ++k)
                if (record.symbols[k].empty()) record.symbols[k] = fileSymbols[k];
            record.SymbolsFromTypeTexts(0, -1);
        }
        // Where the type number names another element than the atom's symbol (Open Babel numbers a hydrogen
        // 11, a fluorine here), the symbol decides, and the type gives the atom no multiple bonds.
        for (std::size_t k = 0; k < record.symbols.size() && k < fileSymbols.size(); ++k) {
            if (fileSymbols[k].empty() || fileSymbols[k] == record.symbols[k] || !hv::gPeriodicTable)
                continue;
            hv::gPeriodicTable->EnsureLoaded();
            if (hv::gPeriodicTable->GetAtomicNumber(fileSymbols[k]) <= 0) continue;
            record.symbols[k] = fileSymbols[k];
            for (auto* counts : {&record.doubleCounts, &record.tripleCounts, &record.delocalizedCounts})
                if (k < counts->size()) (*counts)[k] = 0;
        }
        // A type whose multiple bonds the atom cannot have beside its bonds (Open Babel writes one number for
        // an imine's and a nitro group's nitrogen) gives it none; its orders follow from the valences.
        LeaveOutMultipleBondsBeyondValence(record);
        // The types' multiple-bond counts give the bond orders, and the orders the formal charges. Without
        // type numbers the file tells no orders: they come from the bond lengths when the model is built.
        record.bondOrders.assign(static_cast<std::size_t>(record.bondCount), 0);
        record.BondOrdersFromAtomTypes();
        record.KekulizeBonds();
        record.DoubleBondsForOpenValences();
        record.FormalChargesFromBonds();
    }
    if (!pending.Empty()) return ReportConnectionNotNamedBack(pending);
    return ReadFrames(record, lines);
}

ErrCode CartesianFilter::ReadFrames(ModelFileRecord& record, RecordTextLines& lines) {
    const std::int32_t count = record.atomCount;
    for (;;) {
        if (ErrCode err = lines.NextNonBlank()) return IsErrEndOfData(err) ? 0 : err;
        // A line holding just the atom count introduces the frame; any other line is its first atom line.
        const char* cursor = lines.Begin();
        std::int32_t first = 0;
        if (ReadIntToken(cursor, lines.End(), first) == 0 && first == count) {
            if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportAtomAtEnd(1, lines) : err;
        }
        const std::int32_t frame = record.frameCount++;
        record.positions.resize(static_cast<std::size_t>(record.frameCount) *
                                static_cast<std::size_t>(count));
        for (std::int32_t f = 0; f < count; ++f) {
            if (f > 0)
                if (ErrCode err = lines.Next())
                    return IsErrEndOfData(err) ? ReportAtomAtEnd(f + 1, lines) : err;
            if (ErrCode err = ReadFrameLine(record, lines, frame, f)) return err;
        }
    }
}

ErrCode CartesianFilter::ReadFrameLine(ModelFileRecord& record, RecordTextLines& lines, std::int32_t frame,
                                       std::int32_t atom) {
    using namespace cartesian_io;
    const char* cursor = lines.Begin();
    const char* end = lines.End();
    const char* probe = cursor;
    double value = 0;
    if (ReadRealToken(probe, end, value) == kScanNoNumber) {
        std::string word;
        ReadWordToken(cursor, end, word);
        if (expectSerialNumber) {
            std::int32_t serial = 0;
            if (int code = ReadIntToken(cursor, end, serial))
                return ReportLineAtomError(atom + 1, kSerial, code, lines);
            if (connBySerialNumber && !connByPosition) {
                const auto it = record.serialToIndex.find(serial);
                if (it != record.serialToIndex.end() && it->second != atom)
                    return ReportLineAtomError(atom + 1, kSerial, kDuplicate, lines);
            }
        }
    }
    Point3D& p =
        record.positions[static_cast<std::size_t>(frame) * static_cast<std::size_t>(record.atomCount) +
                         static_cast<std::size_t>(atom)];
    double* axes[3] = {&p.x, &p.y, &p.z};
    for (int axis = 0; axis < 3; ++axis)
        if (int code = ReadRealToken(cursor, end, *axes[axis]))
            return ReportLineAtomError(atom + 1, kX + axis, code, lines);
    return 0;
}

ErrCode CartesianFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 0;
    record.positions.resize(1);
    record.serialNumbers.resize(1);
    record.symbols.resize(1);
    record.typeTexts.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    return 0;
}

ErrCode CartesianFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace cartesian_io;
    const std::int32_t n = record.atomCount;
    const bool bySerial = connBySerialNumber != 0 && !connByPosition;
    if (bySerial && n >= 2)
        for (std::int32_t i = 1; i < n && static_cast<std::size_t>(i) < record.serialNumbers.size(); ++i)
            if (record.serialNumbers[static_cast<std::size_t>(i)] ==
                record.serialNumbers[static_cast<std::size_t>(i) - 1])
                return SetErrorText(kErrCodeCustomMessage, IndexedStringA(7620, 0));
    // Each bond stands on both atoms' lines; an atom line holds at most 12, so a model with an atom of more
    // bonds cannot be written in this layout (cutting the list would leave connections only one atom names).
    std::vector<std::vector<std::int32_t>> neighbours(static_cast<std::size_t>(n));
    if (!connMissing) {
        for (std::int32_t b = 0; b < record.bondCount; ++b) {
            const std::int32_t u = record.bondAtoms1[static_cast<std::size_t>(b)];
            const std::int32_t v = record.bondAtoms2[static_cast<std::size_t>(b)];
            neighbours[static_cast<std::size_t>(u)].push_back(v);
            neighbours[static_cast<std::size_t>(v)].push_back(u);
        }
        for (std::int32_t i = 0; i < n; ++i)
            if (neighbours[static_cast<std::size_t>(i)].size() > kMaxBondsPerAtom)
                return SetErrorText(kErrCodeCustomMessage,
                                    "this model can not be saved in this format because atom " +
                                        FormatIntPadded(i + 1, 0) +
                                        " has more than 12 bonds, the most an atom line lists");
    }
    const std::int32_t frames = saveAllFrames ? std::max(record.frameCount, 1) : 1;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        if (static_cast<std::size_t>(frame + 1) * static_cast<std::size_t>(n) > record.positions.size())
            break;
        if (ErrCode err = WriteRecordLine(stream, FormatIntPadded(n, 3))) return err;
        for (std::int32_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The reader splits at spaces: a value as wide as its columns (a serial of five digits, a
            // coordinate of 10,000 A) takes a space before it, so that it does not run into the field before.
            auto field = [](std::string text) { return !text.empty() && text[0] != ' ' ? " " + text : text; };
            std::string line = PadLeft(record.symbols[k], 3);
            if (expectSerialNumber) line += field(FormatIntPadded(record.serialNumbers[k], 5));
            const Point3D& p =
                record.positions[static_cast<std::size_t>(frame) * static_cast<std::size_t>(n) + k];
            for (double v : {p.x, p.y, p.z})
                line += field(FormatFixedPadded(v, 12, 6, false));
            if (expectTypeNumber)
                line +=
                    field(PadLeft(k < record.typeTexts.size() ? record.typeTexts[k].substr(0, 5) : "", 5));
            for (std::int32_t other : neighbours[k])
                line += field(FormatIntPadded(
                    bySerial ? record.serialNumbers[static_cast<std::size_t>(other)] : other + 1, 5));
            if (ErrCode err = WriteRecordLine(stream, line)) return err;
        }
    }
    return 0;
}

ErrCode CartesianFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, cartesian_io::kTableList, static_cast<std::int16_t>(variant_));
}

ErrCode CartesianFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                   HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile, TableName());
}
