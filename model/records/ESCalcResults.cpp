/*
 * Keeps the outcome of a quantum-chemical calculation for one model: either a wave function or the
 * text of a formatted checkpoint, with the calculated atom positions, the orbital entries and the
 * surfaces that go with them. The constructors and Read each make a surface set or reuse it, then
 * fill its orbital list from whichever source is present. Both checkpoint overloads end in one
 * line-by-line parser, which gathers its values in local variables and stores them once the text
 * has ended. Write and Read carry the same state through a Compound, where wave function chunks
 * take precedence over a checkpoint chunk. Atom order matters throughout: EnsureAtomOrder runs on
 * the model before ordered indices are used to pair positions with atoms.
 */
#include "model/records/ESCalcResults.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "hvutil/Superposition.h"
#include "hvutil/TextUtil.h"
#include "model/containers/SimpleModel.h"
#include "model/objects/Atom.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"
#include "platform/TextLineReader.h"

namespace {

// This chunk holds a 32-bit count of doubles, three to a position, followed by the doubles
// themselves.
constexpr std::uint32_t kTagPositions = MakeFourCC("pAtC");
constexpr std::uint32_t kTagCheckpoint = MakeFourCC("pFCH");
// Read takes the wave function only when all four of these chunks are present.
constexpr std::uint32_t kWaveFunctionTags[] = {MakeFourCC("pEgV"), MakeFourCC("pZta"), MakeFourCC("pAt#"),
                                               MakeFourCC("p#- ")};

// While this is null, MakeSurfaces uses a plain ESCalcSurfaces. It is consulted once per result,
// during construction, so setting it later does not change existing results.
ESCalcSurfacesFactory gSurfacesFactory = nullptr;
// Incremented before use, so the first result gets 1; being atomic, it gives different numbers to
// results constructed at once on several threads.
std::atomic<std::uint32_t> gSerialCounter{0};

// ---- Formatted checkpoint text ----

// The keys of the checkpoint text that the result reads, matched at the start of a line without regard to
// case over the key's own length.
enum class Key { Multiplicity, Electrons, Coordinates, AlphaEnergies, BetaEnergies, None };
constexpr std::pair<const char*, Key> kKeys[] = {
    {"Multiplicity", Key::Multiplicity},
    {"Number of electrons", Key::Electrons},
    {"Current cartesian coordinates", Key::Coordinates},
    {"Alpha Orbital Energies", Key::AlphaEnergies},
    {"Beta Orbital Energies", Key::BetaEnergies},
};
constexpr std::size_t kValueColumn = 49; // the fiftieth character holds a key's integer

// The length test comes first because the view over the line is as long as the key and would
// otherwise run past a shorter line.
bool BeginsWithNoCase(const char* line, std::size_t length, std::string_view key) {
    if (length < key.size()) return false;
    return hv::CompareNoCase(std::string_view(line, key.size()), key) == 0;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads the lines of a checkpoint text and the numbers on them, and says where a failure happened.
class CheckpointLines {
public:
    explicit CheckpointLines(HVWStorageRecord& record) : record_(record), reader_(record) {}

    // Each call overwrites the buffer, so a pointer from Text() describes the current line only.
    // Line number and cursor move only after a successful read.
    ErrCode Next() {
        const ErrCode err = reader_.ReadLine(std::span<char, kTextLineBufferSize>(buffer_), end_);
        if (err) return err;
        ++number_;
        cursor_ = buffer_;
        return 0;
    }
    const char* Text() const { return buffer_; }
    std::size_t Length() const { return static_cast<std::size_t>(end_ - buffer_); }
    std::int64_t Number() const { return number_; }
    // When the remaining size cannot be found, the largest value is returned, which lets CountFits
    // pass counts instead of refusing them for want of a size.
    std::int64_t BytesLeft() {
        std::int64_t left = 0;
        return record_.GetRemaining(left) == 0 ? left : std::numeric_limits<std::int64_t>::max();
    }

    // The integer from column 49 of the current line.
    ErrCode ValueAtColumn(std::int32_t& value, const char* what) {
        // A line of 49 characters or fewer gives an empty range at its end, so the scan never
        // starts beyond the text that was read.
        const char* at = Length() > kValueColumn ? buffer_ + kValueColumn : end_;
        if (int code = ReadIntToken(at, end_, value)) return Fail(code, what);
        return 0;
    }
    // The first line of an array's values; the end of the data here is damage, not the end of the text.
    ErrCode Advance(const char* what) {
        // Success and errors other than the end of data pass through unchanged. The end of data
        // gets a stored message, by which ReadCheckpoint tells a text cut inside an array from one
        // that simply finished.
        const ErrCode err = Next();
        if (!err || !IsErrEndOfData(err)) return err;
        return SetErrorText(ErrEndOfData(),
                            ReadErrorText("The formatted checkpoint ends inside " + std::string(what),
                                          {{}, LineNumber(), std::nullopt}));
    }
    // The next number of an array, continuing on the following lines.
    ErrCode NextValue(double& value, const char* what) {
        // Only an exhausted line leads to the next one. With five numbers on a line, the sixth
        // call finds the range used up, advances and scans again; a malformed number fails at
        // once.
        for (;;) {
            const int code = ReadDoubleToken(cursor_, end_, value);
            if (code == kScanOk) {
                // Infinities and NaN scan as numbers but are refused here, so they reach neither
                // the positions nor the energies.
                if (!std::isfinite(value)) return Fail(kScanNoNumber, what);
                return 0;
            }
            if (code != kScanEndOfRange) return Fail(code, what);
            if (ErrCode err = Advance(what)) return err;
        }
    }
    ErrCode Fail(int code, const char* what) const {
        return SetErrorText(code, ReadErrorText("The formatted checkpoint has no number where " +
                                                    std::string(what) + " belongs",
                                                Place()));
    }
    ErrCode TooLarge(const char* what) const {
        return SetErrorText(ErrInvalidData(),
                            ReadErrorText("The formatted checkpoint gives " + std::string(what) +
                                              " larger than its text can hold",
                                          Place()));
    }
    // The current line and its text, where a read error names them.
    ReadPlace Place() const { return {{}, LineNumber(), std::string(buffer_, Length())}; }
    // The count is 64-bit while a read place takes 32 bits, so very long texts report the largest
    // 32-bit line number.
    std::int32_t LineNumber() const {
        return static_cast<std::int32_t>(std::min<std::int64_t>(number_, INT32_MAX));
    }

private:
    HVWStorageRecord& record_;
    LineReader reader_;
    // end_ and cursor_ point into this object's own buffer, so the helpers take the object by
    // reference rather than by value.
    char buffer_[kTextLineBufferSize] = {};
    char* end_ = buffer_;
    const char* cursor_ = buffer_;
    std::int64_t number_ = 0;
};

// An array count that the rest of the text cannot hold (each number takes at least two bytes) is refused
// before anything is sized from it.
bool CountFits(CheckpointLines& lines, std::int64_t count, std::int64_t numbersPerItem) {
    // The added one allows for a last number with no separator after it: nine numbers need at
    // least 17 bytes, and 17 / 2 + 1 is 9. The product is 64-bit, so three times a 32-bit count
    // cannot overflow.
    return count >= 0 && count * numbersPerItem <= lines.BytesLeft() / 2 + 1;
}

// Replaces the list instead of appending, so if a key occurs twice in the text the later array
// counts.
ErrCode ReadEnergies(CheckpointLines& lines, std::vector<double>& energies, const char* what) {
    std::int32_t count = 0;
    if (ErrCode err = lines.ValueAtColumn(count, what)) return err;
    if (!CountFits(lines, count, 1)) return lines.TooLarge("a count of orbital energies");
    energies.assign(static_cast<std::size_t>(count), 0.0);
    // An empty array has no value lines. Advancing here would swallow the next key line.
    if (count == 0) return 0;
    if (ErrCode err = lines.Advance(what)) return err;
    for (double& e : energies)
        if (ErrCode err = lines.NextValue(e, what)) return err;
    return 0;
}

} // namespace

void SetESCalcSurfacesFactory(ESCalcSurfacesFactory factory) {
    gSurfacesFactory = factory;
}
bool HasESCalcSurfacesFactory() {
    return gSurfacesFactory != nullptr;
}

// ---- Construction ----

ESCalcResults::ESCalcResults(SimpleModel* model) : ownerModel(model), serialId(++gSerialCounter) {
    checkpointStore.SetExtension(u".FCH");
    MakeSurfaces();
}

// Copies the wave function, so the caller keeps its own, and builds the orbital entries from the
// copy.
ESCalcResults::ESCalcResults(SimpleModel* model, std::string resultName, const WaveFunction& wave)
    : ESCalcResults(model) {
    name = std::move(resultName);
    waveFunction = std::make_unique<SemiEmpirical>();
    wave.CopyTo(*waveFunction);
    // orderedPositions is carried over separately, and only when the source is itself a
    // SemiEmpirical.
    if (const auto* semi = dynamic_cast<const SemiEmpirical*>(&wave))
        waveFunction->orderedPositions = semi->orderedPositions;
    const std::int32_t count = waveFunction->numOrbitals > 0 ? waveFunction->numOrbitals : 0;
    surfaceSet_->ResetOrbitals(count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string label;
        std::int32_t type = 0;
        // Orbital numbers count from 1 and entries from 0, hence i + 1 here and homoIndex - 1 in
        // the selection below. With homoIndex 5, entry 4 is labelled HOMO and selected.
        OrbitalLabel(i + 1, waveFunction->homoIndex, waveFunction->lumoIndex, label, type);
        surfaceSet_->SetOrbitalEntry(i, label, type, waveFunction->GetAlphaEigenvalue(i));
    }
    surfaceSet_->SelectOrbital(waveFunction->homoIndex - 1, false);
}

// A constructor returns no error, so a failed read still leaves a result, with its store as given
// and its line ends not normalised. Kinds other than kSourceCheckpoint read nothing here.
ESCalcResults::ESCalcResults(SimpleModel* model, std::string resultName, std::int32_t kind,
                             const HVWFileInfo& file, bool fileOrder)
    : ownerModel(model), checkpointStore(file), sourceKind(kind), serialId(++gSerialCounter) {
    name = std::move(resultName);
    checkpointStore.SetExtension(u".FCH");
    MakeSurfaces();
    if (kind == kSourceCheckpoint && ReadCheckpoint(file, fileOrder) == 0)
        checkpointStore.NormaliseLineEnds();
}

ESCalcResults::ESCalcResults(SimpleModel* model, std::string resultName, const std::string& checkpointText,
                             bool fileOrder)
    : ownerModel(model), sourceKind(kSourceCheckpoint), serialId(++gSerialCounter) {
    name = std::move(resultName);
    checkpointStore.SetExtension(u".FCH");
    MakeSurfaces();
    if (checkpointStore.Reset(checkpointText) != 0 || checkpointStore.BeginRead() != 0) return;
    // Reads from the store's own copy of the text. EndRead follows on success and failure alike,
    // and comes before NormaliseLineEnds works on the store.
    const ErrCode read = ReadCheckpoint(*checkpointStore.ReadStorage(), fileOrder);
    checkpointStore.EndRead();
    if (read == 0) checkpointStore.NormaliseLineEnds();
}

ESCalcResults::~ESCalcResults() = default;

// The factory receives this object while its constructor is still running, so it can rely only on
// what has been set by then; the name, for one, may still be empty. The surfaces array holds plain
// pointers to what the set returns for its four kinds.
void ESCalcResults::MakeSurfaces() {
    surfaceSet_ = gSurfacesFactory ? gSurfacesFactory(*this) : nullptr;
    if (!surfaceSet_) surfaceSet_ = std::make_unique<ESCalcSurfaces>();
    for (std::int32_t kind = 0; kind < 4; ++kind)
        surfaces[static_cast<std::size_t>(kind)] = surfaceSet_->Get(kind);
}

// ---- Queries ----

bool ESCalcResults::HasCalculationData() {
    // A result without an owner model reports no data, even if it holds a wave function or a
    // checkpoint text.
    if (!ownerModel) return false;
    if (sourceKind == kSourceNone) return waveFunction != nullptr;
    if (sourceKind == kSourceCheckpoint) return checkpointStore.HasData();
    return false;
}

// Either source can make the result open-shell: the wave function's own flag, or a checkpoint
// multiplicity above 1.
bool ESCalcResults::IsOpenShell() const {
    return (waveFunction && waveFunction->isOpenShell) || openShell;
}

// Without a wave function the positions count as ordered, which is the case for a checkpoint
// result. With one, only the value 1 means ordered.
bool ESCalcResults::HasOrderedPositions() const {
    return !waveFunction || waveFunction->orderedPositions == 1;
}

void ESCalcResults::SetOrderedPositions(std::uint8_t flag) {
    if (waveFunction) waveFunction->orderedPositions = flag;
}

// The unsigned cast turns negative kinds into large values, so just kinds 0 and 1 give 0 and every
// other kind gives the stored units.
std::int32_t ESCalcResults::GetEnergyUnits() const {
    return static_cast<std::uint32_t>(sourceKind) > 1 ? energyUnits : 0;
}

// The result is recognised by its name alone, ignoring case, so changing the name changes the
// answer.
bool ESCalcResults::IsJaguarResult() const {
    return hv::CompareNoCase(name, "Jaguar Interface") == 0;
}

bool ESCalcResults::IsGAMESSResult() const {
    return hv::CompareNoCase(name, "GAMESS Interface") == 0;
}

ErrCode ESCalcResults::Commit() {
    return checkpointStore.Commit();
}

// Commits before asking for data, so a failed commit is reported as itself and not as an empty
// store.
ErrCode ESCalcResults::GetStoreStatus() {
    if (sourceKind != kSourceCheckpoint) return 0;
    if (ErrCode err = Commit()) return err;
    return checkpointStore.HasData() ? 0 : ErrEndOfData();
}

void ESCalcResults::InvalidateSurfaces(bool reapply) {
    for (DrawnSurface* surface : surfaces)
        if (surface) surface->InvalidateGeometry(reapply);
}

// Numbers count from 1. With h = 5 and l = 6, number 3 becomes HOMO-2, 5 HOMO, 6 LUMO and 8
// LUMO+2. The type is 1 for HOMO, 2 for LUMO and 0 otherwise. Differences are taken in 64 bits so
// that extreme indices cannot overflow.
void ESCalcResults::OrbitalLabel(std::int32_t i, std::int32_t h, std::int32_t l, std::string& label,
                                 std::int32_t& type) {
    type = 0;
    if (i == l) {
        label = "LUMO";
        type = 2;
    } else if (i == h) {
        label = "HOMO";
        type = 1;
    } else if (i < h) {
        label = "HOMO-" + std::to_string(static_cast<std::int64_t>(h) - i);
    } else {
        label = "LUMO+" + std::to_string(static_cast<std::int64_t>(i) - l);
    }
}

// ---- Geometry ----

Atom* ESCalcResults::PairedAtom(std::int32_t i) const {
    // Gives the model atom that belongs to calculated position i, or null when there is none.
    // Ordered positions go through the model's atom order; others use the index directly. The
    // mapped index is checked again before it is used.
    if (!ownerModel || i < 0) return nullptr;
    const std::int32_t atoms = ownerModel->CountAtoms(false, true, true);
    if (i >= atoms) return nullptr;
    const std::int32_t index = HasOrderedPositions() ? ownerModel->GetOrderedAtomIndex(i) : i;
    if (index < 0 || index >= atoms) return nullptr;
    return ownerModel->GetAtom(index);
}

// The box is 1.6 times the extent of the atoms with their radii, centred on the mean position
// rather than on the middle of the extent. Atoms at x = 0 and 2 with radius 1 span -1 to 3, so the
// extent is 6.4 and the origin 1 - 3.2 = -2.2.
void ESCalcResults::ComputeSurfaceBox() {
    if (!ownerModel) return;
    ownerModel->EnsureAtomOrder();
    std::int32_t n = ownerModel->CountAtoms(false, true, true);
    // Positions and atoms pair by index only as far as both lists reach.
    if (!calcPositions.empty() && static_cast<std::size_t>(n) > calcPositions.size())
        n = static_cast<std::int32_t>(calcPositions.size());
    if (n <= 0) return;
    const double big = std::numeric_limits<double>::max();
    double low[3] = {big, big, big}, high[3] = {-big, -big, -big}, sum[3] = {0, 0, 0};
    for (std::int32_t i = 0; i < n; ++i) {
        const Atom* atom = ownerModel->GetAtom(ownerModel->GetOrderedAtomIndex(i));
        if (!atom) continue;
        const double r = atom->GetTypeRadius();
        // Calculated positions take precedence; the atoms' own coordinates serve only when there
        // are none.
        const Point3D c = calcPositions.empty() ? atom->GetXYZ() : calcPositions[static_cast<std::size_t>(i)];
        const double xyz[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], xyz[k] - r);
            high[k] = std::max(high[k], xyz[k] + r);
            sum[k] += xyz[k];
        }
    }
    double extent[3], origin[3];
    for (int k = 0; k < 3; ++k) {
        extent[k] = (high[k] - low[k]) * 1.6;
        origin[k] = sum[k] / n - extent[k] / 2;
    }
    surfaceSet_->SetGridBox(Point3D(origin[0], origin[1], origin[2]),
                            Point3D(extent[0], extent[1], extent[2]));
}

// Pairs each calculated position with its atom and passes both lists to AlignPointSets along with
// fitTransform. The calculated positions themselves stay unchanged.
void ESCalcResults::FitToModelAtoms() {
    if (!ownerModel) return;
    ownerModel->EnsureAtomOrder();
    std::vector<Point3D> moving, fixed;
    for (std::size_t i = 0; i < calcPositions.size(); ++i) {
        const Atom* atom = PairedAtom(static_cast<std::int32_t>(i));
        // Stops at the first position without an atom, so both lists have the same length and
        // still match index by index.
        if (!atom) break;
        moving.push_back(calcPositions[i]);
        fixed.push_back(atom->GetXYZ());
    }
    hv::AlignPointSets(fixed, moving, fitTransform);
}

// ---- Formatted checkpoint ----

ErrCode ESCalcResults::ReadCheckpoint(const HVWFileInfo& file, bool fileOrder) {
    // Opens the path through a separate file object, so the caller's is left alone. The parser's
    // error is kept while the reading is ended and the file closed.
    HVWFileInfo in;
    in.CopyPath(file);
    if (ErrCode err = in.Open(false)) return err;
    ErrCode err = in.BeginRead();
    if (!err) err = ReadCheckpoint(*in.GetStorage(), fileOrder);
    in.EndIO();
    in.Close(false);
    return err;
}

// Works in two passes over one stream: first forward to the atom count, then through the remaining
// lines for the known keys. Keys that stand before the atom count are therefore not seen. An error
// inside the loops returns before any member is changed.
ErrCode ESCalcResults::ReadCheckpoint(HVWStorageRecord& record, bool fileOrder) {
    CheckpointLines lines(record);
    // The title and the job line.
    for (int i = 0; i < 2; ++i)
        if (ErrCode err = lines.Next()) return err;
    std::int32_t atomCount = 0;
    for (;;) {
        if (ErrCode err = lines.Next()) return err;
        // The value sits in the fiftieth character, so a shorter line with this key is passed over
        // and the search goes on.
        if (lines.Length() >= 50 && BeginsWithNoCase(lines.Text(), lines.Length(), "Number of atoms")) {
            if (ErrCode err = lines.ValueAtColumn(atomCount, "the number of atoms")) return err;
            break;
        }
    }
    if (atomCount < 0) return lines.Fail(kScanNoDigit, "the number of atoms");

    // Positions are sized when the coordinates come, against the text that is left for them; a text
    // without coordinates leaves the result without positions rather than with made-up ones.
    const bool storePositions = calcPositions.empty();
    std::vector<Point3D> positions;
    std::int32_t modelAtoms = 0;
    // Only the model's order needs this preparation; in file order, or without a model, position k
    // is stored at k.
    if (!fileOrder && ownerModel) {
        ownerModel->EnsureAtomOrder();
        modelAtoms = ownerModel->CountAtoms(false, true, true);
    }
    std::int32_t electrons = 0;
    bool multiplet = false;
    std::vector<double> alpha, beta;

    ErrCode err = 0;
    while (!err) {
        if ((err = lines.Next())) break;
        // Skips value rows of arrays that are not read, since these do not begin with a letter.
        if (lines.Length() == 0 || !IsAsciiLetter(lines.Text()[0])) continue;
        Key key = Key::None;
        for (const auto& [text, k] : kKeys)
            if (BeginsWithNoCase(lines.Text(), lines.Length(), text)) {
                key = k;
                break;
            }
        switch (key) {
        case Key::Multiplicity: {
            std::int32_t multiplicity = 0;
            err = lines.ValueAtColumn(multiplicity, "the multiplicity");
            if (!err && multiplicity > 1) multiplet = true;
            break;
        }
        case Key::Electrons:
            err = lines.ValueAtColumn(electrons, "the number of electrons");
            break;
        case Key::Coordinates: {
            // The check waits until here because the bytes left now bound what the coordinates can
            // occupy: three numbers for each atom.
            if (!CountFits(lines, atomCount, 3)) {
                err = lines.TooLarge("a number of atoms");
                break;
            }
            if (storePositions) positions.assign(static_cast<std::size_t>(atomCount), Point3D());
            // With no atoms there is no value line to move to, and the following key line must
            // remain for the main loop.
            if (atomCount > 0 && (err = lines.Advance("a coordinate"))) break;
            for (std::int32_t k = 0; k < atomCount && !err; ++k) {
                double xyz[3] = {0, 0, 0};
                for (double& v : xyz)
                    if ((err = lines.NextValue(v, "a coordinate"))) break;
                if (err || !storePositions) continue;
                // Outside the model's atoms (file order clear) a position is read but not stored.
                std::int32_t slot = k;
                // GetOutputPosition says where the k-th coordinate of the text belongs: if it
                // gives 2 for k = 0, the first triple goes to positions[2]. Slots that receive
                // nothing keep the default point.
                if (!fileOrder && ownerModel) slot = k < modelAtoms ? ownerModel->GetOutputPosition(k) : -1;
                if (slot < 0 || slot >= atomCount) continue;
                positions[static_cast<std::size_t>(slot)] =
                    Point3D(xyz[0] * kBohrToAngstrom, xyz[1] * kBohrToAngstrom, xyz[2] * kBohrToAngstrom);
            }
            break;
        }
        case Key::AlphaEnergies:
            err = ReadEnergies(lines, alpha, "an alpha orbital energy");
            break;
        case Key::BetaEnergies:
            err = ReadEnergies(lines, beta, "a beta orbital energy");
            break;
        case Key::None:
            break;
        }
    }
    // Only the end of the text itself ends a good read; a text cut inside an array has its own message.
    if (!IsErrEndOfData(err) || err == kErrStored) return err;

    // Positions already held are kept; their values were still read so that the parser got past
    // them. This step and the open-shell flag precede the energy check, so a text without orbital
    // energies returns an error but leaves both in place.
    if (storePositions && !positions.empty()) calcPositions = std::move(positions);
    if (multiplet) openShell = true;
    const std::size_t count = alpha.size() + beta.size();
    if (count == 0) return ErrEndOfData();
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return ErrInvalidData();
    // Half the electrons, rounded up: 10 give 5 and 11 give 6. For 10, entry 4 is the HOMO, entry
    // 5 the LUMO, and entry 4 is selected. Adding in 64 bits keeps the largest count from
    // overflowing.
    const std::int32_t h = static_cast<std::int32_t>((static_cast<std::int64_t>(electrons) + 1) / 2);
    surfaceSet_->ResetOrbitals(static_cast<std::int32_t>(count));
    for (std::size_t j = 0; j < count; ++j) {
        std::string label;
        std::int32_t type = 0;
        OrbitalLabel(static_cast<std::int32_t>(j) + 1, h, h + 1, label, type);
        // Alpha and beta energies form one list with alpha first: after seven alpha energies,
        // entry 7 holds the first beta energy. Values are converted to electronvolts on storing.
        const double hartree = j < alpha.size() ? alpha[j] : beta[j - alpha.size()];
        surfaceSet_->SetOrbitalEntry(static_cast<std::int32_t>(j), label, type, hartree * kHartreeToEV);
    }
    surfaceSet_->SelectOrbital(h - 1, true);
    return 0;
}

// ---- Record store ----

ErrCode ESCalcResults::Write(HVWStorageRecord& record, bool withSurfaces) {
    // Everything is gathered in the Compound first, so a failure before the last step leaves the
    // record unwritten.
    Compound compound;
    if (ErrCode err = WriteToCompound(compound)) return err;
    if (!calcPositions.empty()) {
        // One position per model atom; the count stays within both lists.
        std::size_t n = calcPositions.size();
        if (ownerModel)
            n = std::min<std::size_t>(n, static_cast<std::size_t>(ownerModel->CountAtoms(false, true, true)));
        HVWMemIO io;
        io.BeginWrite();
        HVWStorageRecord& out = *io.GetStorage();
        // The count is of doubles, not atoms: two atoms store 6, and Read divides by 3 again.
        if (ErrCode err = WriteLong(static_cast<std::int32_t>(3 * n), out)) return err;
        for (std::size_t i = 0; i < n; ++i)
            for (double v : {calcPositions[i].x, calcPositions[i].y, calcPositions[i].z})
                if (ErrCode err = WriteDouble(v, out)) return err;
        compound.PutChunkIO(io, kTagPositions);
    }
    // Just one source is saved. A wave function displaces the checkpoint text, matching the order
    // in which Read looks for them.
    if (waveFunction) {
        if (ErrCode err = waveFunction->WriteChunks(compound)) return err;
    } else if (sourceKind == kSourceCheckpoint) {
        HVWMemIO io;
        io.BeginWrite();
        if (ErrCode err = checkpointStore.CopyTo(*io.GetStorage())) return err;
        compound.PutChunkIO(io, kTagCheckpoint);
    }
    if (withSurfaces)
        if (ErrCode err = surfaceSet_->WriteChunks(compound)) return err;
    // The length is written in front because Read starts by taking it from the record.
    return compound.Write(record, true);
}

ErrCode ESCalcResults::Read(HVWStorageRecord& record) {
    // Clears the orbital entries before anything is read, so a failed read does not leave the
    // earlier ones showing.
    surfaceSet_->ResetOrbitals(0);
    Compound compound;
    std::int32_t length = 0;
    if (ErrCode err = ReadLong(length, record)) return err;
    // A negative length would become a huge one in the unsigned cast below.
    if (length < 0) return ErrInvalidData();
    if (ErrCode err = compound.ReadFromStream(record, static_cast<std::uint32_t>(length))) return err;
    if (ErrCode err = ReadFromCompound(compound)) return err;

    // Positions are restored before the checkpoint is parsed, because ReadCheckpoint stores its
    // own only when none are held.
    if (compound.HasChunk(kTagPositions)) {
        HVWMemIO io;
        compound.GetChunkIO(kTagPositions, io);
        HVWStorageRecord& in = *io.GetStorage();
        std::int32_t count = 0;
        // A short chunk ends this step quietly, keeping what was read.
        if (ReadLong(count, in) == 0 && count >= 0) {
            std::vector<Point3D> positions;
            // The reservation goes through RecordUpfrontCount, with 24 bytes for the three doubles
            // of a position, rather than relying on the stored count alone.
            positions.reserve(RecordUpfrontCount(in, static_cast<std::uint64_t>(count / 3), 24));
            for (std::int32_t i = 0; i < count / 3; ++i) {
                double xyz[3];
                // An incomplete triple is dropped, so only whole positions are kept.
                if (ReadDoubleArray(xyz, 3, in)) break;
                positions.emplace_back(xyz[0], xyz[1], xyz[2]);
            }
            calcPositions = std::move(positions);
        }
    }

    bool hasWave = true;
    for (std::uint32_t tag : kWaveFunctionTags)
        hasWave = hasWave && compound.HasChunk(tag);
    if (hasWave) {
        auto wave = std::make_unique<SemiEmpirical>();
        if (ErrCode err = wave->ReadChunks(compound)) return err;
        // Replaces the earlier wave function only after the new one has been read completely. The
        // source kind must become kSourceNone, since HasCalculationData looks at the wave function
        // only for that kind.
        waveFunction = std::move(wave);
        sourceKind = kSourceNone;
        surfaceSet_->ResetOrbitals(waveFunction->numOrbitals > 0 ? waveFunction->numOrbitals : 0);
    } else if (compound.HasChunk(kTagCheckpoint)) {
        std::string text;
        compound.GetChunkData(kTagCheckpoint, text);
        if (ErrCode err = checkpointStore.Reset(text)) return err;
        // An empty chunk empties the store but leaves the source kind as it was and parses
        // nothing.
        if (!text.empty()) {
            sourceKind = kSourceCheckpoint;
            if (ErrCode err = checkpointStore.NormaliseLineEnds()) return err;
            if (ErrCode err = checkpointStore.BeginRead()) return err;
            // File order is requested, so positions taken from the text are not rearranged by the
            // model's output order.
            const ErrCode err = ReadCheckpoint(*checkpointStore.ReadStorage(), true);
            checkpointStore.EndRead();
            if (err) return err;
        }
    }
    // Comes last because both branches above reset the orbital list, which would discard orbital
    // entries restored earlier.
    return surfaceSet_->ReadChunks(compound);
}
