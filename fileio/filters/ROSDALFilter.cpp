/*
 * Writes the bonds of a record as chains of atom numbers joined by bond signs. BeginWrite requests
 * the columns, and after the record is filled WriteRecord copies the bonds into entries, sorts
 * them by serial number and prints them, so that a bond starting at the atom just printed
 * continues the chain. Saving to a file goes through the shared helper that builds the output in
 * memory first.
 */
#include "fileio/filters/ROSDALFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fileio/FilterRows.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace rosdal_io {

// One bond for sorting: its atoms as record positions and serial numbers, lower serial first. The fields
// are as wide as the record's, so that models of any size keep their numbers.
struct BondEntry {
    // Positions index the record's columns and tell whether two bonds share an atom; serial
    // numbers are used for sorting and are what gets printed.
    std::int32_t lowerAtom, higherAtom;
    std::int32_t lowerSerial, higherSerial;
    std::uint8_t order;
};

} // namespace rosdal_io

ROSDALFilter::ROSDALFilter() {
    Register(FilterRowOf<ROSDALFilter>());
}

ErrCode ROSDALFilter::BeginWrite(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.keepLonePairs = 0;
    record.bondOrderByType = 1;
    // One entry marks a column as wanted and is not data. WriteRecord indexes these columns by
    // atom and bond, so they must be filled to full length before it runs.
    record.positions.resize(1);
    record.charges.resize(1);
    record.symbols.resize(1);
    record.serialNumbers.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    record.bondOrders.resize(1);
    return 0;
}

ErrCode ROSDALFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using rosdal_io::BondEntry;
    const auto n = static_cast<std::size_t>(std::max(record.atomCount, 0));
    std::vector<bool> written(n, false);
    std::vector<BondEntry> entries;
    entries.reserve(static_cast<std::size_t>(std::max(record.bondCount, 0)));
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const auto k = static_cast<std::size_t>(b);
        std::int32_t u = record.bondAtoms1[k], v = record.bondAtoms2[k];
        if (record.serialNumbers[static_cast<std::size_t>(v)] <
            record.serialNumbers[static_cast<std::size_t>(u)])
            std::swap(u, v);
        // A bond beyond the end of the order column gets order 0, which is printed as "?".
        entries.push_back({u, v, record.serialNumbers[static_cast<std::size_t>(u)],
                           record.serialNumbers[static_cast<std::size_t>(v)],
                           k < record.bondOrders.size() ? record.bondOrders[k] : std::uint8_t(0)});
    }
    // Bonds to the same higher atom run from the highest lower atom down, so the one most likely
    // to continue the chain comes first. Bonds 1-2, 1-3, 2-3 and 3-4 between carbons sort to 1-2,
    // 2-3, 1-3, 3-4 and, as single bonds, print as 1-2-3,1-3-4.
    std::stable_sort(entries.begin(), entries.end(), [](const BondEntry& a, const BondEntry& b) {
        return a.higherSerial != b.higherSerial ? a.higherSerial < b.higherSerial
                                                : a.lowerSerial > b.lowerSerial;
    });
    // An atom's number; at its first mention also its element (carbon left out) and a charge other than 0.
    auto atomText = [&](std::int32_t atom) {
        const auto k = static_cast<std::size_t>(atom);
        std::string text = std::to_string(record.serialNumbers[k]);
        // A repeated atom is given by its number alone, so the order of the calls decides where
        // element and charge appear.
        if (written[k]) return text;
        written[k] = true;
        if (record.symbols[k] != "C") text += record.symbols[k];
        const double charge = k < record.charges.size() ? record.charges[k] : 0;
        // The sign is written separately, hence the absolute value for the digits.
        if (charge != 0)
            text += std::string("(") + (charge > 0 ? "+" : "-") + FormatFixed(std::fabs(charge), 4) + ")";
        return text;
    };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const BondEntry& entry = entries[e];
        std::string text;
        // A bond that does not start at the last printed atom opens a new chain: a comma, except
        // at the very start, and its lower atom again.
        if (e == 0 || entry.lowerAtom != entries[e - 1].higherAtom)
            text += (e == 0 ? "" : ",") + atomText(entry.lowerAtom);
        text += entry.order == 1 ? "-" : entry.order == 2 ? "=" : entry.order == 3 ? "#" : "?";
        text += atomText(entry.higherAtom);
        if (ErrCode err = WriteStringBytes(stream, text)) return err;
    }
    return WriteStringBytes(stream, ".@");
}

ErrCode ROSDALFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, 529, 14);
}

ErrCode ROSDALFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile, {});
}
