#include "fileio/filters/CCDBFilter.h"

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/FilterOptions.h"
#include "fileio/filters/RecordText.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace ccdb_io {

// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kSymbol = 5, kAtoms = 6, kFirstAtom = 15, kSerial = 17, kX = 18, kRadius = 24;
constexpr int kLineEnds = 5, kNotRecognized = 19, kRadiusMissing = 20, kSymmetryValue = 21, kBelowZero = 33;
// The most atoms the copies of a file may make: a hostile count of operators times atoms ends in an error
// instead of an allocation no file of this kind needs.
constexpr std::int64_t kMaxCopiedAtoms = 1000000;

constexpr FilterOptionSlot<CCDBFilter> kOptions[] = {
    {u"Show Single Molecule", 1175, &CCDBFilter::showSingleMolecule},
    {u"Show All Symmetries", 1176, &CCDBFilter::showAllSymmetries},
    {u"Show Unit Cell", 1177, &CCDBFilter::showUnitCell},
};

struct SymmetryOperation {
    std::int32_t rotation[9] = {};
    double translation[3] = {};
    Point3D Apply(const Point3D& p) const {
        const double v[3] = {p.x, p.y, p.z};
        double out[3];
        for (int r = 0; r < 3; ++r)
            out[r] = rotation[3 * r] * v[0] + rotation[3 * r + 1] * v[1] + rotation[3 * r + 2] * v[2] +
                     translation[r];
        return Point3D(out[0], out[1], out[2]);
    }
    bool operator<(const SymmetryOperation& o) const {
        for (int k = 0; k < 9; ++k)
            if (rotation[k] != o.rotation[k]) return rotation[k] < o.rotation[k];
        for (int k = 0; k < 3; ++k)
            if (translation[k] != o.translation[k]) return translation[k] < o.translation[k];
        return false;
    }
};

// The records of the file, read line by line with the record number that a missing line names.
class CcdbLines {
public:
    explicit CcdbLines(RecordTextLines& lines) : lines_(lines) {}

    // The line read stands as record n.
    void SetRecord(int n) { record_ = n; }

    // The next line of record n, separators made blanks; at the end of the data the missing record n.
    ErrCode Next(int n) {
        record_ = n;
        if (ErrCode err = lines_.Next()) return IsErrEndOfData(err) ? Missing(n) : err;
        lines_.ReplaceSeparators();
        return 0;
    }
    ErrCode Missing(int n) {
        return FormatReadError(IndexedStringA(7610, 0) + std::to_string(n) + IndexedStringA(7611, 0), "", "",
                               nullptr, lines_.Number() + 1);
    }
    // A field of the line that does not read: its columns, the record and the reason.
    ErrCode ColumnError(std::size_t first, std::size_t width, int code) {
        return FormatReadError("characters " + std::to_string(first) + " through " +
                                   std::to_string(first + width - 1),
                               "record " + std::to_string(record_), IndexedStringA(513, code - 3),
                               lines_.Quoted(), lines_.Number());
    }
    // An integer of the columns (1-based first column); a blank field is an error.
    ErrCode Int(std::size_t first, std::size_t width, std::int32_t& value) {
        if (int code = ReadColumnToken(lines_.line, first, width, value))
            return ColumnError(first, width, code);
        return 0;
    }
    // One digit in one column.
    ErrCode Digit(std::size_t column, std::int32_t& value) {
        const std::string_view c = ColumnText(lines_.line, column, 1);
        if (c.empty() || !std::isdigit(static_cast<unsigned char>(c[0])))
            return ColumnError(column, 1, c.empty() ? kLineEnds : 13);
        value = c[0] - '0';
        return 0;
    }
    // A count of the header: a negative one cannot be.
    ErrCode Count(std::size_t first, std::size_t width, std::int32_t& value) {
        if (ErrCode err = Int(first, width, value)) return err;
        if (value < 0) return ColumnError(first, width, kBelowZero);
        return 0;
    }
    RecordTextLines& Lines() { return lines_; }
    const std::string& Line() const { return lines_.line; }

private:
    RecordTextLines& lines_;
    int record_ = 0;
};

// The letters at the 1-based column (at most two; the second in lower case), as an element symbol.
std::string ElementSymbolAt(const std::string& line, std::size_t column) {
    std::string symbol;
    for (std::size_t c = column; c < column + 2 && c <= line.size(); ++c) {
        const char ch = line[c - 1];
        if (!std::isalpha(static_cast<unsigned char>(ch))) break;
        symbol += symbol.empty() ? ch : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return symbol;
}

} // namespace ccdb_io

CCDBFilter::CCDBFilter() {
    Register(FilterRowOf<CCDBFilter>());
}

void CCDBFilter::SerializeOptions(RegistryTool& store, bool load) {
    SerializeOptionSlots(*this, ccdb_io::kOptions, store, load);
}

void CCDBFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    ExchangeOptionSlots(*this, ccdb_io::kOptions, exchange);
}

ErrCode CCDBFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace ccdb_io;
    RecordTextLines text(stream);
    CcdbLines in(text);

    // Record 1: counts and flags, on the first line that begins with "#".
    do {
        if (ErrCode err = text.Next()) return err;
    } while (text.line.empty() || text.line[0] != '#');
    text.ReplaceSeparators();
    in.SetRecord(1);
    if (text.line.size() < 80) return in.Missing(1);
    std::int32_t unused = 0, textLengths[4] = {}, operatorCount = 0, radiusCount = 0, atomCount = 0,
                 extraAtoms = 0, bondCount = 0, connectivityCount = 0;
    if (ErrCode err = in.Int(24, 3, unused)) return err;
    for (std::size_t k = 0; k < 4; ++k)
        if (ErrCode err = in.Count(27 + 3 * k, 3, textLengths[k])) return err;
    std::int32_t* counts[] = {&operatorCount, &radiusCount, &atomCount,
                              &extraAtoms,    &bondCount,   &connectivityCount};
    for (std::size_t k = 0; k < 6; ++k)
        if (ErrCode err = in.Count(39 + 3 * k, 3, *counts[k])) return err;
    std::int32_t cellPresent = 0, layout = 0, centrosymmetric = 0;
    if (ErrCode err = in.Digit(57, cellPresent)) return err;
    if (ErrCode err = in.Digit(59, layout)) return err;
    if (ErrCode err = in.Digit(60, centrosymmetric)) return err;
    for (std::size_t column : {58, 61, 62, 63, 64, 65, 66, 67, 68, 70, 71, 72, 73, 74})
        if (ErrCode err = in.Digit(column, unused)) return err;
    if (atomCount == 0) return 0;
    // Every atom is read from a line of the layout: another layout gives no atoms to read.
    if (layout != 1 && layout != 2) return in.ColumnError(59, 1, kNotRecognized);

    // Record 2: the cell, each value scaled by its own power of ten.
    record.cell = UnitCell{};
    if (cellPresent) {
        if (ErrCode err = in.Next(2)) return err;
        double* values[6] = {&record.cell.a,     &record.cell.b,    &record.cell.c,
                             &record.cell.alpha, &record.cell.beta, &record.cell.gamma};
        for (std::size_t k = 0; k < 6; ++k) {
            std::int32_t value = 0, digits = 0;
            if (ErrCode err = in.Int(1 + 6 * k, 6, value)) return err;
            if (ErrCode err = in.Digit(37 + k, digits)) return err;
            *values[k] = value / IntPower(10.0, digits);
        }
        if (ErrCode err = in.Int(75, 2, unused)) return err;
        record.cell.present = 1;
    }
    const std::int32_t decimals = layout == 1 ? 4 : 5;

    // Record 3: the texts, 80 characters to a line.
    const std::int64_t textLines =
        (std::int64_t(textLengths[0]) + textLengths[1] + textLengths[2] + textLengths[3] + 79) / 80;
    for (std::int64_t k = 0; k < textLines; ++k)
        if (ErrCode err = in.Next(3)) return err;

    // Record 4: symmetry operators, five to a line; a centrosymmetric group adds each one's inversion.
    std::vector<SymmetryOperation> operators;
    for (std::int32_t k = 0; k < operatorCount; ++k) {
        if (k % 5 == 0)
            if (ErrCode err = in.Next(4)) return err;
        const std::size_t field = 15 * static_cast<std::size_t>(k % 5) + 1;
        SymmetryOperation op;
        for (std::size_t row = 0; row < 3; ++row) {
            for (std::size_t c = 0; c < 3; ++c) {
                std::int32_t digit = 0;
                if (ErrCode err = in.Digit(field + 5 * row + c, digit)) return err;
                if (digit > 2) return in.ColumnError(field + 5 * row + c, 1, kSymmetryValue);
                op.rotation[3 * row + c] = digit - 1;
            }
            std::int32_t twelfths = 0;
            if (ErrCode err = in.Int(field + 5 * row + 3, 2, twelfths)) return err;
            op.translation[row] = twelfths / 12.0;
        }
        operators.push_back(op);
        if (centrosymmetric == 1) {
            SymmetryOperation inverse = op;
            for (std::int32_t& r : inverse.rotation)
                r = -r;
            operators.push_back(inverse);
        }
    }
    if (showSingleMolecule) operators.clear();

    // Record 5: covalent radii by element, sixteen to a line; the first entry of an element holds.
    std::map<std::string, double> radii;
    for (std::int32_t k = 0; k < radiusCount; ++k) {
        if (k % 16 == 0)
            if (ErrCode err = in.Next(5)) return err;
        const std::size_t field = 5 * static_cast<std::size_t>(k % 16) + 1;
        const std::string symbol = ElementSymbolAt(in.Line(), field);
        if (symbol.empty())
            return FormatReadError(IndexedStringA(512, kRadius), IndexedStringA(512, kSymbol),
                                   IndexedStringA(513, kLineEnds - 3), text.Quoted(), text.Number());
        std::int32_t hundredths = 0;
        if (ErrCode err = in.Int(field + 2, 3, hundredths)) return err;
        radii.emplace(symbol, hundredths / 100.0);
    }

    // Record 6: the atoms, four (layout 1) or three (layout 2) to a line.
    const std::int32_t atoms = atomCount + extraAtoms;
    const std::size_t perLine = layout == 1 ? 4 : 3, width = layout == 1 ? 20 : 27,
                      window = layout == 1 ? 5 : 7;
    if (!CountFitsData(
            text, (atoms + static_cast<std::int64_t>(perLine) - 1) / static_cast<std::int64_t>(perLine), 1))
        return ReportCountTooLarge(kAtoms, text);
    const auto n = static_cast<std::size_t>(atoms);
    record.atomCount = atoms;
    record.positions.assign(n, Point3D());
    record.symbols.assign(n, std::string());
    record.serialNumbers.assign(n, 0);
    record.covalentRadii.assign(n, 0);
    for (std::int32_t a = 0; a < atoms; ++a) {
        if (static_cast<std::size_t>(a) % perLine == 0)
            if (ErrCode err = in.Next(6)) return err;
        const auto k = static_cast<std::size_t>(a);
        const std::size_t field = width * (k % perLine) + 1;
        record.symbols[k] = ElementSymbolAt(in.Line(), field);
        if (record.symbols[k].empty()) return ReportLineAtomError(a + 1, kSymbol, kLineEnds, text);
        const std::string_view label =
            ColumnText(in.Line(), field + record.symbols[k].size(), 5 - record.symbols[k].size());
        const char* cursor = label.data();
        if (int code = ReadSerialNumberToken(cursor, label.data() + label.size(), a, record))
            return ReportLineAtomError(a + 1, kSerial, code, text);
        // A coordinate that cannot be read fails the atom: taking it as 0 would put the atom in a wrong
        // place.
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (int code = ReadColumnToken(in.Line(), field + 5 + window * axis, window, *axes[axis]))
                return ReportLineAtomError(a + 1, kX + static_cast<int>(axis), code, text);
    }
    for (std::int32_t a = atoms - 1; a >= 0; --a) {
        const auto found = radii.find(record.symbols[static_cast<std::size_t>(a)]);
        if (found == radii.end()) return ReportAtomReadError(a + 1, kRadius, kRadiusMissing, nullptr, 0);
        record.covalentRadii[static_cast<std::size_t>(a)] = found->second;
    }
    // The coordinates become fractions of the cell edges.
    if (record.cell.present) {
        const double scale = IntPower(10.0, decimals);
        for (Point3D& p : record.positions)
            p *= 1.0 / scale;
    }
    record.cell.digits = 0;

    // The operators that bring every atom into one unit cell.
    if (showUnitCell && !operators.empty()) {
        std::set<SymmetryOperation> seen;
        std::vector<SymmetryOperation> derived;
        for (auto op = operators.rbegin(); op != operators.rend(); ++op)
            for (std::int32_t a = atoms - 1; a >= 0; --a) {
                const Point3D p = op->Apply(record.positions[static_cast<std::size_t>(a)]);
                SymmetryOperation moved = *op;
                moved.translation[0] -= std::floor(p.x);
                moved.translation[1] -= std::floor(p.y);
                moved.translation[2] -= std::floor(p.z);
                if (seen.insert(moved).second) {
                    derived.push_back(moved);
                    if (std::int64_t(derived.size()) * atoms > kMaxCopiedAtoms)
                        return ReportCountTooLarge(kAtoms, text);
                }
            }
        operators = derived;
    }

    // One copy of the atoms per operator.
    const std::int64_t copies = operators.empty() ? 1 : static_cast<std::int64_t>(operators.size());
    if (copies * atoms > kMaxCopiedAtoms) return ReportCountTooLarge(kAtoms, text);
    if (copies > 1) {
        record.positions.resize(static_cast<std::size_t>(copies) * n);
        record.symbols.resize(static_cast<std::size_t>(copies) * n);
        record.serialNumbers.resize(static_cast<std::size_t>(copies) * n);
        record.covalentRadii.resize(static_cast<std::size_t>(copies) * n);
        for (std::size_t c = 1; c < static_cast<std::size_t>(copies); ++c)
            for (std::size_t k = 0; k < n; ++k) {
                record.positions[c * n + k] = record.positions[k];
                record.symbols[c * n + k] = record.symbols[k];
                record.serialNumbers[c * n + k] = record.serialNumbers[k];
                record.covalentRadii[c * n + k] = record.covalentRadii[k];
            }
        record.atomCount = static_cast<std::int32_t>(copies * atoms);
    }
    record.serialToIndex.clear();

    // Bonds of one copy, made in every copy; a pair already bonded is not bonded again.
    std::unordered_set<std::int64_t> bonded;
    auto addInCopies = [&](std::int32_t u, std::int32_t v) {
        const std::int64_t key = std::int64_t(std::min(u, v)) * atoms + std::max(u, v);
        if (!bonded.insert(key).second) return;
        for (std::int64_t c = 0; c < copies; ++c)
            AddRecordBond(record, static_cast<std::int32_t>(u + c * atoms),
                          static_cast<std::int32_t>(v + c * atoms), 0);
    };
    record.bondCount = 0;
    for (std::int32_t i = 0; i < bondCount; ++i) {
        if (i % 8 == 0)
            if (ErrCode err = in.Next(7)) return err;
        const std::size_t field = 10 * static_cast<std::size_t>(i % 8) + 1;
        std::int32_t ends[2] = {0, 0};
        for (std::size_t e = 0; e < 2; ++e) {
            const int noun = kFirstAtom + static_cast<int>(e);
            if (int code = ReadColumnToken(in.Line(), field + 3 * e, 3, ends[e]))
                return ReportLineBondError(i + 1, noun, code, text);
        }
        if (LeaveOutBondToMissingAtom(record, text, ends[0], ends[1], atoms)) continue;
        // Bonds listed twice stay twice, as the file gives them.
        const std::int64_t key =
            std::int64_t(std::min(ends[0], ends[1]) - 1) * atoms + std::max(ends[0], ends[1]) - 1;
        bonded.insert(key);
        for (std::int64_t c = 0; c < copies; ++c)
            AddRecordBond(record, static_cast<std::int32_t>(ends[0] - 1 + c * atoms),
                          static_cast<std::int32_t>(ends[1] - 1 + c * atoms), 0);
    }
    for (std::size_t c = 1; c < static_cast<std::size_t>(copies); ++c)
        for (std::size_t k = 0; k < n; ++k)
            record.positions[c * n + k] = operators[c].Apply(record.positions[c * n + k]);
    if (!operators.empty())
        for (std::size_t k = 0; k < n; ++k)
            record.positions[k] = operators[0].Apply(record.positions[k]);

    // Record 8: the connectivity, numbers of two columns (three when a copy has more than 99 atoms).
    const std::size_t numberWidth = atoms <= 99 ? 2 : 3, lastStart = atoms <= 99 ? 79 : 76;
    std::size_t column = lastStart + 1;
    std::int32_t used = 0;
    auto nextNumber = [&](std::int32_t& value) -> ErrCode {
        if (column > lastStart) {
            if (ErrCode err = in.Next(8)) return err;
            column = 1;
        }
        value = 0;
        const int code = ReadColumnToken(in.Line(), column, numberWidth, value);
        if (code == kScanEndOfRange)
            value = 0; // a blank field names no atom
        else if (code)
            return in.ColumnError(column, numberWidth, code);
        column += numberWidth;
        ++used;
        return 0;
    };
    // An atom's own number, 0 or a blank names no partner.
    for (std::int32_t a = 0; a < atoms && used < connectivityCount; ++a) {
        std::int32_t v = 0;
        if (ErrCode err = nextNumber(v)) return err;
        if (v == 0 || v - 1 == a || LeaveOutBondToMissingAtom(record, text, a + 1, v, atoms)) continue;
        addInCopies(a, v - 1);
    }
    while (used < connectivityCount - 1) {
        std::int32_t pair[2] = {0, 0};
        for (std::size_t e = 0; e < 2; ++e)
            if (ErrCode err = nextNumber(pair[e])) return err;
        if (LeaveOutBondToMissingAtom(record, text, pair[0], pair[1], atoms)) continue;
        if (pair[0] != pair[1]) addInCopies(pair[0] - 1, pair[1] - 1);
    }
    record.bondByProximity = 1;
    return 0;
}
