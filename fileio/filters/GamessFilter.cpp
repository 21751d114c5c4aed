#include "fileio/filters/GamessFilter.h"

#include <cmath>

#include "fileio/FilterRows.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace gamess_io {

constexpr int kCharge = 29, kX = 18;

bool StartsWithWord(const std::string& line, const char* word) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, std::char_traits<char>::length(word), word) == 0;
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
    RecordTextLines lines(stream);
    do {
        if (ErrCode err = lines.Next()) return err;
    } while (!StartsWithWord(lines.line, "$DATA"));
    for (int k = 0; k < 2; ++k) // the title and the point group
        if (ErrCode err = lines.Next()) return err;
    for (;;) {
        if (ErrCode err = lines.Next()) return err;
        if (lines.IsBlank()) continue;
        if (StartsWithWord(lines.line, "$END")) return 0;
        const char* cursor = lines.Begin();
        const char* end = lines.End();
        std::string label;
        ReadWordToken(cursor, end, label);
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
    }
}

ErrCode GamessFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.positions.resize(1);
    record.charges.resize(1);
    return 0;
}

ErrCode GamessFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    std::string text = " $DATA\r\n" + SingleLineTitle(record.fileName) + "\r\nC1";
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
