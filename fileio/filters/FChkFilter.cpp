/*
 * Scans a formatted checkpoint text for four labelled sections and turns them into atoms, then
 * attaches a calculation result built from the same text. ReadRecord goes through the lines once,
 * and the first section that gives an atom count sizes the record's arrays, so the sections may
 * come in any order. OpenStream needs the data twice: it takes the whole text first, rewinds, lets
 * the base class load the molecule, and only then creates the result, which needs the loaded
 * model.
 */
#include "fileio/filters/FChkFilter.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ModelFileRecord.h"
#include "platform/BackEndStore.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace fchk_io {

// Nouns of list 512.
constexpr int kNumber = 4, kAtoms = 6, kX = 18, kTypeNumber = 21, kCharge = 29;
// Count lines and array headings both carry their integer from this column on: the atom count
// itself on the one, the number of values that follow on the other.
constexpr std::size_t kValueColumn = 50;

enum Section { kCount, kNumbers, kCharges, kCoordinates, kOther };

Section SectionOf(const std::string& line) {
    struct Label {
        const char* text;
        Section section;
    };
    // Case as written: "Number of atoms", as some programs write it, is not the count label.
    static const Label labels[] = {{"Number of Atoms", kCount},
                                   {"Atomic numbers", kNumbers},
                                   {"Nuclear Charges", kCharges},
                                   {"Current cartesian coordinates", kCoordinates}};
    // Only the start of the line has to match, so the type and count after the label don't matter.
    // A line shorter than the label compares unequal.
    for (const Label& l : labels)
        if (line.compare(0, std::char_traits<char>::length(l.text), l.text) == 0) return l.section;
    return kOther;
}

// The values of an array section, over as many lines as they take.
class ValueReader {
public:
    // Both cursors start null, so the first Next moves on from the section's heading to the line
    // below it. The cursors point into the current line of `lines`, so nothing else may advance
    // `lines` while a section is being read.
    explicit ValueReader(RecordTextLines& lines) : lines_(lines) {}
    // The next value: 0, a stream error, or the token reader's code (kScanEndOfRange at the end of the data).
    template <class Value> ErrCode Next(Value& value, int& code) {
        code = 0;
        for (;;) {
            // Blanks are skipped before the test for the end of the line, so trailing blanks and
            // empty lines lead to the next line and not to a failed token.
            while (cursor_ < end_ && (*cursor_ == ' ' || *cursor_ == '\t'))
                ++cursor_;
            if (cursor_ < end_) break;
            // End of data comes back as a token code with a 0 result, which lets the caller report
            // the atom and field it was waiting for. Other stream errors pass through unchanged.
            if (ErrCode err = lines_.Next()) {
                if (!IsErrEndOfData(err)) return err;
                code = kScanEndOfRange;
                return 0;
            }
            lines_.ReplaceSeparators();
            cursor_ = lines_.Begin();
            end_ = lines_.End();
        }
        if constexpr (std::is_same_v<Value, double>)
            code = ReadDoubleToken(cursor_, end_, value);
        else
            code = ReadIntToken(cursor_, end_, value);
        return 0;
    }

private:
    RecordTextLines& lines_;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
};

} // namespace fchk_io

FChkFilter::FChkFilter() {
    Register(FilterRowOf<FChkFilter>());
}

ErrCode FChkFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace fchk_io;
    record.bondByProximity = 1;
    record.computeAtomTypes = 1;
    record.rectify = 0;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    RecordTextLines lines(stream);
    for (int k = 0; k < 2; ++k) // the title and the type, method and basis line
        if (ErrCode err = lines.Next()) return err;

    bool counted = false, chargesRead = false;
    std::vector<std::int32_t> numbers;
    // The atom count: set by the first section that gives it, and every other one must agree.
    auto takeCount = [&](std::int64_t count) -> ErrCode {
        // The arrays are sized once. A later section with another count is refused, which keeps
        // the atom indexes of all sections inside them.
        if (counted) return count == record.atomCount ? 0 : ReportLineReadError(kAtoms, kNumber, 0, lines);
        if (count < 0) return ReportLineReadError(kAtoms, kNumber, 33, lines);
        // Every value takes at least two bytes of the text.
        if (!CountFitsData(lines, count, 2) || count > 1000000) return ReportCountTooLarge(kAtoms, lines);
        counted = true;
        record.atomCount = static_cast<std::int32_t>(count);
        const auto n = static_cast<std::size_t>(count);
        record.positions.assign(n, Point3D());
        record.charges.assign(n, 0);
        record.symbols.assign(n, "Du");
        numbers.assign(n, 0);
        return 0;
    };
    for (;;) {
        // Running out of lines between sections is the normal end of the scan. Inside a section
        // ValueReader reports it as an error.
        if (ErrCode err = lines.Next()) {
            if (!IsErrEndOfData(err)) return err;
            break;
        }
        // Only lines that begin with a letter can be headings, so rows of numbers skip the label
        // search. The cast matters because isalpha is undefined for negative char values.
        const Section section = lines.line.empty() || !std::isalpha(static_cast<unsigned char>(lines.line[0]))
                                    ? kOther
                                    : SectionOf(lines.line);
        if (section == kOther) continue;
        lines.ReplaceSeparators();
        std::int32_t value = 0;
        if (int code = ReadColumnToken(lines.line, kValueColumn, lines.line.size(), value))
            return ReportLineReadError(kAtoms, kNumber, code, lines);
        if (section == kCount) {
            if (ErrCode err = takeCount(value)) return err;
            continue;
        }
        // Coordinates come as three values for each atom: 36 values mean 12 atoms, while 37 are
        // refused.
        if (section == kCoordinates ? value % 3 != 0 : false)
            return ReportLineReadError(kAtoms, kNumber, 0, lines);
        if (ErrCode err = takeCount(section == kCoordinates ? value / 3 : value)) return err;
        ValueReader values(lines);
        for (std::int32_t v = 0; v < value; ++v) {
            int code = 0;
            // With coordinates, value 7 belongs to atom index 2 (7 / 3), reported as atom 3, and 7
            // % 3 = 1 makes it the y value. In the other sections the value index is the atom
            // index.
            const auto atom = static_cast<std::size_t>(section == kCoordinates ? v / 3 : v);
            const std::int32_t number = static_cast<std::int32_t>(atom) + 1;
            if (section == kNumbers) {
                if (ErrCode err = values.Next(numbers[atom], code)) return err;
                if (code) return ReportLineAtomError(number, kTypeNumber, code, lines);
                const std::int32_t z = numbers[atom];
                // One branch is a temporary, so the whole expression is a temporary string, and
                // binding it to the reference keeps it alive to the end of the block.
                const std::string& symbol = hv::gPeriodicTable && z >= 1 && z <= 999
                                                ? hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z))
                                                : std::string();
                record.symbols[atom] = symbol.empty() ? "Du" : symbol;
            } else if (section == kCharges) {
                // This holds the raw nuclear charge for now; the atomic number is taken off after
                // the scan, when both sections have been seen whatever their order.
                if (ErrCode err = values.Next(record.charges[atom], code)) return err;
                if (code) return ReportLineAtomError(number, kCharge, code, lines);
                chargesRead = true;
            } else {
                double c = 0;
                if (ErrCode err = values.Next(c, code)) return err;
                if (code) return ReportLineAtomError(number, kX + v % 3, code, lines);
                Point3D& p = record.positions[atom];
                (v % 3 == 0 ? p.x : v % 3 == 1 ? p.y : p.z) = c * ESCalcResults::kBohrToAngstrom;
            }
        }
    }
    // The charges are the nuclear charges less the atomic numbers when they balance (all-electron files),
    // else none.
    if (chargesRead) {
        // Differences are cut to whole numbers before they are added. A carbon with charge 6 gives
        // 6 - 6 = 0 and balances; an atom numbered 53 with charge 25 gives -28, and if nothing
        // offsets it every charge becomes 0. Without an atomic number section the numbers stay 0,
        // so positive nuclear charges don't balance either.
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < record.charges.size(); ++k)
            sum += static_cast<std::int64_t>(std::trunc(record.charges[k] - numbers[k]));
        for (std::size_t k = 0; k < record.charges.size(); ++k)
            record.charges[k] = sum == 0 ? record.charges[k] - numbers[k] : 0;
    }
    return 0;
}

ErrCode FChkFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    // The whole text: the atoms are read from it, and the result keeps it for its orbitals. A store holds
    // at most kBackEndStoreMaxBytes.
    std::int64_t size = 0;
    // The size is checked before anything is read or loaded, so a file that is too large leaves
    // the document untouched.
    if (ErrCode err = stream.GetRemaining(size)) return err;
    if (size < 0 || static_cast<std::uint64_t>(size) > kBackEndStoreMaxBytes)
        return SetErrorText(kErrCodeCustomMessage, "the checkpoint file is larger than the " +
                                                       std::to_string(kBackEndStoreMaxBytes >> 20) +
                                                       " MB a calculation result can hold");
    std::string text;
    if (size > 0)
        if (ErrCode err = ReadBytes(stream, text, static_cast<std::uint32_t>(size))) return err;
    // The atoms from the stream read again.
    if (ErrCode err = stream.Rewind()) return err;
    if (ErrCode err = HVWFilter::OpenStream(document, stream)) return err;
    // The result's name: the method (from column 11) and, when given, "/" and the basis (from column 41) of
    // the second line.
    std::string name;
    {
        // Only the first two lines go to the header reader. With fewer than two line ends `second`
        // is npos and substr takes the whole text.
        const std::size_t first = text.find('\n');
        const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        HVWMemIO header;
        header.BeginRead(std::string_view(text).substr(0, second));
        RecordTextLines lines(*header.GetStorage());
        if (lines.Next() == 0 && lines.Next() == 0) {
            auto wordFrom = [&](std::size_t column) {
                std::string word;
                const std::string_view rest = ColumnText(lines.line, column, lines.line.size());
                const char* cursor = rest.data();
                ReadWordToken(cursor, rest.data() + rest.size(), word);
                return word;
            };
            // A second line with RHF at column 11 and 6-31G(d) at column 41 gives "RHF/6-31G(d)";
            // without a basis the name is just "RHF".
            name = wordFrom(11);
            const std::string basis = wordFrom(41);
            if (!basis.empty()) name += "/" + basis;
        }
    }
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    auto result = std::make_unique<ESCalcResults>(model, name, text, true);
    // The store is checked before the result joins the list, so on failure the unique_ptr frees it
    // and the list stays unchanged, though the molecule is already loaded.
    if (ErrCode err = result->GetStoreStatus()) return err;
    ESCalcResultsList& list = model->GetCalculationResults();
    list.SetCurrent(list.Insert(-1, std::move(result)));
    return 0;
}
