/*
 * Opens a Gaussian cube file as atoms plus volume grids shown on calculation surfaces. OpenStream
 * takes the whole stream into memory, because the bytes are scanned three times: for the kind of
 * values, for the grids and for the atoms. CubeKindOfText decides the kind from header words or
 * from a negative atom count, and that choice selects the surface and the number of grids.
 * ReadRecord takes only the atoms and ignores the grid values. The new result joins the model's
 * list last, once the other steps have succeeded.
 */
#include "fileio/filters/CubeFilter.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/RecordText.h"
#include "grids/CubeFileReader.h"
#include "grids/DensityCube.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace cube_io {

// Nouns of list 512.
constexpr int kNumber = 4, kAtoms = 6, kX = 18, kTypeNumber = 21, kCharge = 29;
// Bounds the header search, so a file without a numeric line is not scanned to its end.
constexpr int kHeaderLines = 6;

// A line of numbers: a digit, sign or point first, then digits, blanks, tabs, signs, points and exponent
// letters. A blank line, or a comment of one word ("a"), does not count: the atom count never stands there.
bool IsNumericLine(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const char lead = line[first];
    // Exponent letters may follow but not lead. "-5 0.0 1.2E+01" passes, while "2p density" fails
    // at the p.
    if (!((lead >= '0' && lead <= '9') || lead == '-' || lead == '+' || lead == '.')) return false;
    for (std::size_t k = first + 1; k < line.size(); ++k) {
        const char c = line[k];
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '-' || c == '+' || c == '.' ||
              c == 'D' || c == 'E' || c == 'd' || c == 'e'))
            return false;
    }
    return true;
}

// The first numeric line among the first six, separators made blanks; the lines before it in `before`.
ErrCode ReadHeaderLine(RecordTextLines& lines, std::vector<std::string>* before) {
    for (int k = 0; k < kHeaderLines; ++k) {
        // On return the reader still stands on the header line, so callers parse it through Begin
        // and End without calling Next again.
        if (ErrCode err = lines.Next()) return err;
        lines.ReplaceSeparators();
        if (IsNumericLine(lines.line)) return 0;
        if (before) before->push_back(lines.line);
    }
    return 0; // the sixth line stands as the header: its count does not read
}

// Whether `word` begins with `kind` (written in capitals), in any case: programs write "Total SCF Density"
// as often as "TOTAL".
bool WordIs(const std::string& word, const char* kind) {
    const std::size_t n = std::char_traits<char>::length(kind);
    if (word.size() < n) return false;
    // The cast matters: toupper is undefined for negative char values, which bytes above 127 can
    // be. Only a prefix is compared, so "Potentials" also matches POTENTIAL.
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(word[k])) != kind[k]) return false;
    return true;
}

std::string ElementOf(std::int32_t z) {
    // Numbers outside the table's range, 0 included, become the dummy symbol "Du" rather than
    // failing the read.
    if (z < 1 || z > 999 || !hv::gPeriodicTable) return "Du";
    const std::string& symbol = hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z));
    return symbol.empty() ? "Du" : symbol;
}

ErrCode ReadStreamBytes(HVWStorageRecord& stream, std::string& bytes) {
    std::int64_t size = 0;
    ErrCode err = stream.GetRemaining(size);
    // The read call takes a 32-bit length, so a larger stream is refused rather than cut short by
    // the cast.
    if (!err && size > 0xFFFFFFFFll) err = ErrInvalidData();
    if (!err && size > 0) err = stream.Read(bytes, static_cast<std::uint32_t>(size));
    return err;
}

} // namespace cube_io

CubeFilter::CubeFilter() {
    Register(FilterRowOf<CubeFilter>());
}

ErrCode CubeFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace cube_io;
    // No bonds are read from a cube file, so they have to come from the distances between atoms.
    record.bondByProximity = 1;
    record.computeAtomTypes = 1;
    record.rectify = 0;
    record.fillValences = 0;
    record.hydrogensComplete = 1;
    RecordTextLines lines(stream);
    if (ErrCode err = ReadHeaderLine(lines, nullptr)) return err;
    const char* cursor = lines.Begin();
    std::int32_t count = 0;
    if (int code = ReadIntToken(cursor, lines.End(), count))
        return ReportLineReadError(kAtoms, kNumber, code, lines);
    // A negative count marks an orbital file, and here only its size matters. Widening before the
    // negation keeps -2147483648 from overflowing.
    const std::int64_t atoms = count < 0 ? -std::int64_t(count) : count;
    // Positions in bohr, unless the first axis says angstrom (a negative point count).
    double factor = kBohrToAngstrom;
    // All three axis lines must be consumed to reach the atoms, but only the first one's sign sets
    // the unit. A first axis of "-40" keeps positions as they are; "40", or a count that does not
    // read, leaves the bohr factor.
    for (int axis = 0; axis < 3; ++axis) {
        if (ErrCode err = lines.Next()) return IsErrEndOfData(err) ? ReportAtomAtEnd(1, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        std::int32_t points = 0;
        if (axis == 0 && ReadIntToken(cursor, lines.End(), points) == 0 && points < 0) factor = 1;
    }
    // Checked before the columns are sized, so a damaged count cannot cause a huge allocation.
    if (!CountFitsData(lines, atoms, 1)) return ReportCountTooLarge(kAtoms, lines);
    const auto n = static_cast<std::size_t>(atoms);
    SizeRecordAtoms(record, static_cast<std::int32_t>(atoms), false, false);
    // The compound's count is 16 bits wide and is capped: 40000 atoms are stored there as 32767,
    // while the record columns keep all 40000.
    record.compound.SetAtomCount(static_cast<std::int16_t>(std::min<std::int64_t>(atoms, 32767)));
    for (std::size_t k = 0; k < n; ++k) {
        const auto number = static_cast<std::int32_t>(k) + 1;
        if (ErrCode err = lines.NextNonBlank())
            return IsErrEndOfData(err) ? ReportAtomAtEnd(number, lines) : err;
        lines.ReplaceSeparators();
        cursor = lines.Begin();
        const char* end = lines.End();
        std::int32_t z = 0;
        double nuclear = 0;
        if (int code = ReadIntToken(cursor, end, z))
            return ReportLineAtomError(number, kTypeNumber, code, lines);
        if (int code = ReadRealToken(cursor, end, nuclear))
            return ReportLineAtomError(number, kCharge, code, lines);
        double* axes[3] = {&record.positions[k].x, &record.positions[k].y, &record.positions[k].z};
        for (int axis = 0; axis < 3; ++axis) {
            // The noun follows the axis, so a bad z value is reported with noun 18 + 2 = 20.
            if (int code = ReadRealToken(cursor, end, *axes[axis]))
                return ReportLineAtomError(number, kX + axis, code, lines);
            *axes[axis] *= factor;
        }
        // The charge is the atomic number less the file's nuclear charge, 0 when the two columns
        // agree.
        record.charges[k] = z - nuclear;
        record.symbols[k] = ElementOf(z);
    }
    return 0;
}

// Works on its own memory reader, so the caller's text can be parsed again from the start.
// Failures give kNoKind rather than an error code, and `orbitals` is 1 unless an orbital line is
// reached.
CubeFilter::Kind CubeKindOfText(const std::string& text, std::int32_t& orbitals) {
    using namespace cube_io;
    orbitals = 1;
    HVWMemIO io;
    io.BeginRead(text);
    RecordTextLines lines(*io.GetStorage());
    std::vector<std::string> before;
    if (ReadHeaderLine(lines, &before) != 0) return CubeFilter::kNoKind;
    bool spin = false, potential = false, total = false;
    // The first keyword is remembered because a header may hold several, and their order settles
    // the potential case below.
    int first = -1;
    for (const std::string& line : before) {
        const char* cursor = line.c_str();
        // An empty word ends the line; the comma expression reads the next word before testing it.
        for (std::string word; ReadWordToken(cursor, line.c_str() + line.size(), word), !word.empty();) {
            int kind = -1;
            if (WordIs(word, "SPIN") || WordIs(word, "ALPHA") || WordIs(word, "BETA")) {
                spin = true;
                kind = CubeFilter::kSpinDensity;
            } else if (WordIs(word, "POTENTIAL")) {
                potential = true;
                kind = CubeFilter::kPotential;
            } else if (WordIs(word, "TOTAL")) {
                total = true;
                kind = CubeFilter::kTotalDensity;
            }
            if (first < 0 && kind >= 0) first = kind;
        }
    }
    const char* cursor = lines.Begin();
    std::int32_t count = 0;
    if (ReadIntToken(cursor, lines.End(), count) != 0) return CubeFilter::kNoKind;
    // A negative count outranks the header words. For -2 the loop skips 3 + 2 = 5 lines, three
    // axes and two atoms, and the next line read is the orbital line.
    if (count < 0) {
        // The orbital line follows the three axes and the atoms.
        for (std::int64_t k = 0; k < 3 - std::int64_t(count); ++k)
            if (lines.Next() != 0) return CubeFilter::kNoKind;
        if (lines.Next() != 0) return CubeFilter::kNoKind;
        cursor = lines.Begin();
        // Only the leading count is used. One that does not read becomes 0, which OpenStream
        // rejects.
        if (ReadIntToken(cursor, lines.End(), orbitals) != 0) orbitals = 0;
        return CubeFilter::kOrbitals;
    }
    // "Potential from Total SCF Density" is a potential because that word comes first; "Total
    // density, potential" is a total density. Spin is tested before total, so a header with both
    // words gives a spin density.
    if (potential && first == CubeFilter::kPotential) return CubeFilter::kPotential;
    if (spin) return CubeFilter::kSpinDensity;
    if (total) return CubeFilter::kTotalDensity;
    return CubeFilter::kNoKind;
}

ErrCode CubeFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    using namespace cube_io;
    std::string bytes;
    if (ErrCode err = ReadStreamBytes(stream, bytes)) return err;
    std::int32_t orbitals = 1;
    const Kind kind = CubeKindOfText(bytes, orbitals);
    if (kind == kNoKind)
        return SetErrorText(kErrCodeCustomMessage,
                            "the cube file does not say what its values are: none of the words "
                            "TOTAL, POTENTIAL, SPIN, ALPHA or BETA stands in its header");
    // Must precede the vector below: a negative count cast to size_t would ask for an enormous
    // allocation.
    if (orbitals < 1)
        return SetErrorText(kErrCodeCustomMessage,
                            "the cube file's orbital line lists fewer than one orbital");
    // The grid is read before anything changes, so that a damaged file leaves the model as it was.
    std::vector<DensityCube> cubes(static_cast<std::size_t>(kind == kOrbitals ? orbitals : 1));
    std::string problem;
    if (!ReadGaussianCubeText(bytes, cubes.data(), static_cast<std::int32_t>(cubes.size()), &problem,
                              stream.name))
        return SetErrorText(kErrCodeCustomMessage, "the grid of the cube file cannot be read: " + problem);

    ViewableModel* model = nullptr;
    if (ErrCode err = EnsureDocumentModel(document, model)) return err;
    // The unique_ptr owns the result until the list takes it, so each early return below frees it
    // with its surfaces.
    auto result = std::make_unique<ESCalcResults>(model);
    ESCalcSurfaces& surfaces = result->GetSurfaces();
    const std::int32_t surfaceKind = kind == kTotalDensity ? ESCalcResults::kChargeDensity
                                     : kind == kPotential  ? ESCalcResults::kPotential
                                     : kind == kOrbitals   ? ESCalcResults::kOrbital
                                                           : ESCalcResults::kSpinDensity;
    if (kind == kOrbitals) {
        // The orbital entries are set up before the grids are loaded, since each grid is addressed
        // by its orbital index. Indices start at 0 and names at 1: k = 0 is "Orbital 1".
        surfaces.ResetOrbitals(orbitals);
        for (std::int32_t k = 0; k < orbitals; ++k)
            surfaces.SetOrbitalEntry(k, "Orbital " + std::to_string(k + 1), 0, 0);
    }
    // The grids go to the result's surface of the kind (one per orbital), which is then shown; a set
    // that keeps no grids (no surfaces module) cannot show the file.
    for (std::size_t k = 0; k < cubes.size(); ++k) {
        SurfaceGridValues grid;
        grid.points[0] = cubes[k].countX;
        grid.points[1] = cubes[k].countY;
        grid.points[2] = cubes[k].countZ;
        grid.origin = cubes[k].origin;
        grid.extent = cubes[k].extent;
        // Moved rather than copied, as grids can be large; cubes[k].values must not be used
        // afterwards.
        grid.values = std::move(cubes[k].values);
        if (!surfaces.LoadGrid(surfaceKind, kind == kOrbitals ? static_cast<std::int32_t>(k) : -1, grid))
            return SetErrorText(
                kErrCodeCustomMessage,
                "the grid of the cube file cannot be shown because no calculation surfaces are installed");
    }
    if (kind == kOrbitals) surfaces.SelectOrbital(0, false);
    if (DrawnSurface* surface = surfaces.Get(surfaceKind)) {
        SurfaceSettings settings;
        // The current settings are fetched first so that storing them back changes visibility
        // alone.
        surface->GetSettings(settings);
        settings.visible = true;
        surface->StoreSettings(settings);
    }

    // The stream was used up by ReadStreamBytes, so the base class gets a fresh reader over the
    // same bytes, carrying the original name.
    HVWMemIO io;
    io.BeginRead(bytes);
    io.GetStorage()->name = stream.name;
    if (ErrCode err = HVWFilter::OpenStream(document, *io.GetStorage())) return err;
    ESCalcResultsList& list = model->GetCalculationResults();
    // Inserted only after the base class has succeeded, so a failed atom read leaves no result in
    // the list. Ownership passes here, and the returned index makes the new result current.
    const std::int32_t index = list.Insert(-1, std::move(result));
    list.SetCurrent(index);
    return 0;
}
