/*
 * Reads a graph file in either its binary or its text form through a single text parser.
 * ReadRecord first tries to convert the stream from binary; if that works it parses the converted
 * text from memory, otherwise it rewinds and parses the stream itself. The order is fixed: counts,
 * coordinates, orbital ranges, exponents with atomic numbers, then two square matrices. Atoms go
 * into the record's arrays, and the exponents, atomic numbers, matrices and electron count into
 * tagged chunks of its compound. A change to the text layout must therefore be made in both the
 * converter and the parser.
 */
#include "fileio/filters/GPTFilter.h"

#include <charconv>
#include <vector>

#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/RealMatrix.h"
#include "platform/StorageRecord.h"

namespace gpt_io {

// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kText = 3, kNumber = 4, kAtoms = 6, kX = 18, kTypeNumber = 21, kOrbitals = 37, kElectrons = 40,
              kSExponent = 41, kEigenvectors = 44, kOverlaps = 45;
constexpr int kBelowOne = 8, kNotRecognized = 19, kBelowZero = 33;
// Besides refusing absurd counts, this limit keeps the matrix size in range: 10240 * 10240 is
// 104857600, which still fits the 32-bit count passed to the array readers.
constexpr std::uint32_t kMaxBinaryCount = 10240;
// The compound keeps the atom count in 16 bits.
constexpr std::int32_t kMaxAtoms = 32767;

std::string Number(double v) {
    // The shortest text that reads back as the same value: the text is only a step between file and record.
    char buffer[40];
    // to_chars ignores the locale, so the decimal sign is a point whatever the user's settings.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string ElementOf(std::int32_t z) {
    // The word only fills the symbol's place on the line when the number is below 1: ReadRecord
    // goes by the number and refuses such an atom.
    if (z < 1 || !hv::gPeriodicTable) return "Du";
    const std::string& symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z));
    return symbol.empty() ? "Du" : symbol;
}

// Reads `count` doubles when the stream holds them.
bool ReadDoubles(HVWStorageRecord& stream, std::vector<double>& values, std::uint64_t count) {
    // The data left is checked before the vector is sized, so a false count can't cause a huge
    // allocation. Dividing the remaining bytes by 8, instead of multiplying the count, avoids
    // overflow.
    std::int64_t remaining = 0;
    if (stream.GetRemaining(remaining) != 0 || remaining < 0 ||
        count > static_cast<std::uint64_t>(remaining) / 8)
        return false;
    values.assign(static_cast<std::size_t>(count), 0);
    return count == 0 || ReadDoubleArray(values.data(), static_cast<std::uint32_t>(count), stream) == 0;
}

// The same check as in ReadDoubles, with 4 bytes for each value.
bool ReadInts(HVWStorageRecord& stream, std::vector<std::int32_t>& values, std::uint64_t count) {
    std::int64_t remaining = 0;
    if (stream.GetRemaining(remaining) != 0 || remaining < 0 ||
        count > static_cast<std::uint64_t>(remaining) / 4)
        return false;
    values.assign(static_cast<std::size_t>(count), 0);
    return count == 0 || ReadLongArray(values.data(), static_cast<std::uint32_t>(count), stream) == 0;
}

// The trailing marker of a record equals its leading one; then the next record's leading marker.
bool NextRecord(HVWStorageRecord& stream, std::int32_t& marker, bool last = false) {
    // `marker` holds the leading marker of the current record on entry and that of the next one on
    // return. The two ends are compared only with each other, not with the number of bytes read
    // between them. With `last` set nothing is read past the trailing marker.
    std::int32_t trailing = 0;
    if (ReadLong(trailing, stream) != 0 || trailing != marker) return false;
    return last || ReadLong(marker, stream) == 0;
}

} // namespace gpt_io

// A false result means the stream is not in this binary form. By then the stream has moved and
// `text` may be half built, so the caller must rewind and ignore the text.
bool ConvertBinaryGraphToText(HVWStorageRecord& stream, std::string& text) {
    using namespace gpt_io;
    std::int32_t marker = 0, counts[3] = {};
    if (ReadLong(marker, stream) != 0) return false;
    for (std::int32_t& c : counts)
        if (ReadLong(c, stream) != 0) return false;
    // The cast makes negative counts very large, so one comparison covers both ends: -1 becomes
    // 4294967295. It also turns away text files early, since four blanks read as an integer give
    // 538976288.
    for (std::int32_t c : counts)
        if (static_cast<std::uint32_t>(c) > kMaxBinaryCount) return false;
    const auto n = static_cast<std::uint64_t>(counts[0]), m = static_cast<std::uint64_t>(counts[1]);
    text = " " + std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " +
           std::to_string(counts[2]) + "\n";
    std::vector<double> values;
    if (!ReadDoubles(stream, values, 3 * n)) return false;
    // The file holds all x values, then all y, then all z. With two atoms, the first takes values
    // 0, 2 and 4 and the second 1, 3 and 5.
    for (std::uint64_t i = 0; i < n; ++i)
        text +=
            " " + Number(values[i]) + " " + Number(values[n + i]) + " " + Number(values[2 * n + i]) + "\n";
    std::vector<std::int32_t> ints;
    if (!NextRecord(stream, marker) || !ReadInts(stream, ints, 2 * n)) return false;
    // One line for each atom, matching the n lines that ReadRecord passes over between coordinates
    // and exponents.
    for (std::uint64_t i = 0; i < n; ++i)
        text += " " + std::to_string(ints[2 * i]) + " " + std::to_string(ints[2 * i + 1]) + "\n";
    // The exponents and the atomic numbers share one record, so no marker is read between them.
    if (!NextRecord(stream, marker) || !ReadDoubles(stream, values, 3 * n) || !ReadInts(stream, ints, n))
        return false;
    // Each exponent line begins with its element, as the text form has it.
    for (std::uint64_t i = 0; i < n; ++i)
        text += ElementOf(ints[i]) + " " + Number(values[i]) + " " + Number(values[n + i]) + " " +
                Number(values[2 * n + i]) + " " + std::to_string(ints[i]) + "\n";
    // Each matrix is a record of its own and is written one value to a line in file order, as
    // ReadRecord expects. With m at 0 the blocks are empty, but their markers must still be there.
    for (int block = 0; block < 2; ++block) {
        if (!NextRecord(stream, marker) || !ReadDoubles(stream, values, m * m)) return false;
        for (double v : values)
            text += " " + Number(v) + "\n";
    }
    return NextRecord(stream, marker, true);
}

GPTFilter::GPTFilter() {
    Register(FilterRowOf<GPTFilter>());
}

ErrCode GPTFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace gpt_io;
    // Both objects live to the end of the function because `source` may point into `memory` for
    // the whole parse.
    std::string converted;
    HVWMemIO memory;
    HVWStorageRecord* source = &stream;
    if (ConvertBinaryGraphToText(stream, converted)) {
        memory.BeginRead(converted);
        memory.GetStorage()->name = stream.name;
        source = memory.GetStorage();
    } else if (ErrCode err = stream.Rewind()) {
        return err;
    }
    record.bondByProximity = 1;
    record.rectify = 0;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    record.computeAtomTypes = 1;

    RecordTextLines lines(*source);
    if (ErrCode err = lines.NextNonBlank()) return err;
    lines.ReplaceSeparators();
    const char* cursor = lines.Begin();
    const char* end = lines.End();
    std::int32_t n = 0, m = 0, electrons = 0;
    if (int code = ReadIntToken(cursor, end, n)) return ReportLineReadError(kAtoms, kNumber, code, lines);
    // At least one atom is required, while zero orbitals or electrons are accepted.
    if (n < 1) return ReportLineReadError(kAtoms, kNumber, kBelowOne, lines);
    if (int code = ReadIntToken(cursor, end, m)) return ReportLineReadError(kOrbitals, kNumber, code, lines);
    if (m < 0) return ReportLineReadError(kOrbitals, kNumber, kBelowZero, lines);
    if (int code = ReadIntToken(cursor, end, electrons))
        return ReportLineReadError(kElectrons, kNumber, code, lines);
    if (electrons < 0) return ReportLineReadError(kElectrons, kNumber, kBelowZero, lines);
    // Three lines for each atom and one for each value of the two matrices.
    if (n > kMaxAtoms || !CountFitsData(lines, 3 * std::int64_t(n) + 2 * std::int64_t(m) * m, 1))
        return ReportCountTooLarge(
            n > kMaxAtoms || !CountFitsData(lines, 3 * std::int64_t(n), 1) ? kAtoms : kOrbitals, lines);

    // From here n lies between 1 and 32767, so the 16-bit cast below keeps its value.
    const auto atoms = static_cast<std::size_t>(n);
    record.compound.Reset();
    record.atomCount = n;
    record.positions.assign(atoms, Point3D());
    record.charges.assign(atoms, 0);
    record.symbols.assign(atoms, std::string());
    record.compound.SetAtomCount(static_cast<std::int16_t>(n));

    for (std::int32_t i = 0; i < n; ++i) {
        if (ErrCode err = lines.NextNonBlank()) return IsErrEndOfData(err) ? ReportAtomAtEnd(i, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        end = lines.End();
        Point3D& p = record.positions[static_cast<std::size_t>(i)];
        double* axes[3] = {&p.x, &p.y, &p.z};
        // The cursor runs on from one axis to the next, and kX + axis names the coordinate that
        // failed.
        for (int axis = 0; axis < 3; ++axis)
            if (int code = ReadRealToken(cursor, end, *axes[axis]))
                return ReportLineAtomError(i, kX + axis, code, lines);
    }
    // Next is used here, not NextNonBlank, so a blank line counts as one of the n.
    for (std::int32_t i = 0; i < n; ++i) // the orbital ranges, not used
        if (ErrCode err = lines.Next()) return err;
    // The three exponents of an atom are held as the x, y and z of a point, so the list can be
    // written as a point array.
    HVWPointList exponents(atoms);
    std::vector<std::int32_t> numbers(atoms, 0);
    for (std::int32_t k = 0; k < n; ++k) {
        if (ErrCode err = lines.NextNonBlank()) return IsErrEndOfData(err) ? ReportAtomAtEnd(k, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        end = lines.End();
        const auto a = static_cast<std::size_t>(k);
        std::string word;
        // The word must be read even though the atomic number decides the element, because this
        // moves the cursor on to the first exponent. Any charge given with it goes to the record.
        ReadSymbolAndCharge(cursor, end, word, &record.charges[a]);
        double* values[3] = {&exponents[a].x, &exponents[a].y, &exponents[a].z};
        for (int e = 0; e < 3; ++e)
            if (int code = ReadRealToken(cursor, end, *values[e]))
                return ReportLineAtomError(k, kSExponent + e, code, lines);
        if (int code = ReadIntToken(cursor, end, numbers[a]))
            return ReportLineAtomError(k, kTypeNumber, code, lines);
        // The element comes from the atomic number, whatever the word says; a number no element has is
        // refused (the compound keeps it in 16 bits).
        const std::string& symbol =
            hv::gPeriodicTable && numbers[a] >= 1 && numbers[a] <= 32767
                ? hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(numbers[a]))
                : word;
        if (numbers[a] < 1 || numbers[a] > 32767 || symbol.empty())
            return ReportLineAtomError(k, kTypeNumber, kNotRecognized, lines);
        // With no periodic table loaded, this is the file's own word.
        record.symbols[a] = symbol;
    }
    // The chunk is built in memory first and handed to the compound only when the write succeeded,
    // so a failed write adds no partial chunk.
    auto putChunk = [&](std::uint32_t tag, auto write) -> ErrCode {
        HVWMemIO io;
        io.BeginWrite();
        if (ErrCode err = write(*io.GetStorage())) return err;
        record.compound.PutChunkIO(io, tag);
        return 0;
    };
    if (ErrCode err = putChunk(MakeFourCC("pZta"),
                               [&](HVWStorageRecord& out) { return WritePointArray(exponents, out); }))
        return err;
    if (ErrCode err = putChunk(MakeFourCC("pAt#"), [&](HVWStorageRecord& out) -> ErrCode {
            // The range check above guarantees that each number fits in 16 bits.
            for (std::int32_t z : numbers)
                if (ErrCode e = WriteShort(static_cast<std::int16_t>(z), out)) return e;
            return 0;
        }))
        return err;
    for (int block = 0; block < 2; ++block) {
        const int item = block == 0 ? kEigenvectors : kOverlaps;
        // The matrix lives for one pass only, so the eigenvectors are stored and released before
        // the overlaps are allocated.
        RealMatrix matrix(m, m);
        if (ErrCode err = matrix.Allocate()) return err;
        for (double& value : matrix.values) {
            // Blank lines count as values here too; skipping them would shift all later values of
            // the matrix by one place.
            if (ErrCode err = lines.Next())
                return IsErrEndOfData(err) ? ReportItemAtEnd(item, kText, lines) : err;
            if (lines.IsBlank()) continue; // a blank line leaves the value 0
            lines.ReplaceSeparators();
            cursor = lines.Begin();
            if (int code = ReadDoubleToken(cursor, lines.End(), value))
                return ReportLineReadError(item, kText, code, lines);
        }
        if (ErrCode err = putChunk(block == 0 ? MakeFourCC("pEgV") : MakeFourCC("pOvl"),
                                   [&](HVWStorageRecord& out) { return matrix.Write(out); }))
            return err;
    }
    // The electron count was read from the first line but is stored last, so it is added only when
    // everything before it was read and stored.
    return putChunk(MakeFourCC("p#- "), [&](HVWStorageRecord& out) { return WriteLong(electrons, out); });
}
