#include "fileio/filters/GamessFilter.h"

#include <cctype>
#include <cmath>
#include <string>

#include "fileio/FilterRows.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace gamess_io {

constexpr int kCharge = 29, kX = 18;

// Group names are matched regardless of case: programs write "$data" and "$end" as often as "$DATA".
bool StartsWithWord(const std::string& line, const char* word) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::size_t n = std::char_traits<char>::length(word);
    if (line.size() - first < n) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(line[first + k])) !=
            std::toupper(static_cast<unsigned char>(word[k])))
            return false;
    return true;
}

// The first line of a shell of a basis given inside "$DATA" after its atom: a shell type, the number of
// primitives and at most a scale factor ("S 3", "L 2 1.0"); an atom line has three coordinates as well.
bool IsShellLine(const std::string& label, const char* cursor, const char* end) {
    static const std::string kShells = "SPDFGL";
    if (label.size() != 1 || kShells.find(static_cast<char>(
                                 std::toupper(static_cast<unsigned char>(label[0])))) == std::string::npos)
        return false;
    double count = 0, scale = 0, more = 0;
    if (ReadDoubleToken(cursor, end, count) || count < 1 || count != std::trunc(count)) return false;
    const int code = ReadDoubleToken(cursor, end, scale);
    if (code == kScanEndOfRange) return true;
    return code == 0 && ReadDoubleToken(cursor, end, more) == kScanEndOfRange;
}

} // namespace gamess_io

GamessFilter::GamessFilter() {
    Register(FilterRowOf<GamessFilter>());
}

ErrCode GamessFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace gamess_io;
    record.atomCount = 0;
    record.bondByProximity = 1;
    record.computeAtomTypes = 1;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    RecordTextLines lines(stream);
    // The structure's charge is ICHARG=n of the groups before "$DATA" ($CONTRL); without it, neutral.
    record.totalCharge = 0;
    for (;;) {
        if (ErrCode err = lines.Next()) return err;
        if (StartsWithWord(lines.line, "$DATA")) break;
        std::int32_t charge = 0;
        if (FindKeywordInteger(lines.line, "ICHARG", charge)) record.totalCharge = charge;
    }
    for (int k = 0; k < 2; ++k) // the title and the point group
        if (ErrCode err = lines.Next()) return err;
    // An atom may be followed by its basis, shell by shell, up to a blank line.
    bool afterAtom = false, inBasis = false;
    for (;;) {
        if (ErrCode err = lines.Next()) return err;
        if (lines.IsBlank()) {
            afterAtom = inBasis = false;
            continue;
        }
        if (StartsWithWord(lines.line, "$END")) return 0;
        if (inBasis) continue;
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        std::string label;
        ReadWordToken(cursor, end, label);
        if (afterAtom && IsShellLine(label, cursor, end)) {
            inBasis = true;
            continue;
        }
        const std::int32_t n = record.atomCount + 1;
        double charge = 0;
        bool chargeGiven = true;
        if (int code = ReadDoubleToken(cursor, end, charge)) {
            if (code != kScanEndOfRange) return ReportLineAtomError(n, kCharge, code, lines);
            chargeGiven = false;
        }
        Point3D p;
        double* axes[3] = {&p.x, &p.y, &p.z};
        for (int axis = 0; axis < 3; ++axis) {
            const int code = ReadDoubleToken(cursor, end, *axes[axis]);
            if (code == kScanEndOfRange && axis != 1) break; // no x: the origin; no z: 0
            if (code) return ReportLineAtomError(n, kX + axis, code, lines);
        }
        // The element of the nuclear charge; a charge of 0 is a dummy atom (as dummies are written), a line
        // without one a carbon.
        // A charge no element has is taken as negative, so that a huge value is not converted out of range.
        const double whole = std::trunc(charge);
        const auto z = whole >= 0 && whole <= 1000 ? static_cast<std::int32_t>(whole) : -1;
        std::string symbol;
        if (!chargeGiven)
            symbol = "C";
        else if (z == 0)
            symbol = "Du";
        else if (z > 0 && hv::gPeriodicTable)
            symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z));
        record.positions.push_back(p);
        record.symbols.push_back(symbol);
        ++record.atomCount;
        afterAtom = true;
    }
}

ErrCode GamessFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.positions.resize(1);
    record.charges.resize(1);
    return 0;
}

ErrCode GamessFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    // A charged structure states its charge before the group, where GAMESS and the reader take it.
    const std::int32_t charge = RecordTotalCharge(record);
    std::string text = charge ? " $CONTRL ICHARG=" + FormatIntPadded(charge, 0) + " $END\r\n" : std::string();
    text += " $DATA\r\n" + SingleLineTitle(record.fileName) + "\r\nC1";
    for (std::int32_t i = 0; i < record.atomCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (record.symbols[k] == "Du") record.symbols[k] = "X";
        const std::int32_t z = hv::gPeriodicTable ? hv::gPeriodicTable->LookupSymbol(record.symbols[k]) : 0;
        text += "\r\n" + record.symbols[k] + FormatFixedPadded(z, 6, 1, false);
        for (double v : {record.positions[k].x, record.positions[k].y, record.positions[k].z})
            text += FormatFixedPadded(v, 12, 6, false);
    }
    return WriteStringBytes(stream, text + "\r\n $END\r\n");
}

ErrCode GamessFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile, {});
}
