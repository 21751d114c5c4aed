/*
 * Holds the data of a molecular-orbital calculation and moves it between an element tree, a
 * compound's chunks, a plain stream and memory. The base class reads and writes the raw parts:
 * counts, atomic numbers, exponents, eigenvectors and overlap. On the tree and chunk paths it
 * finishes by setting the occupations from the electron counts. SemiEmpirical then works on the
 * same fields in a fixed order: the overlap product where it applies, the density matrices, and
 * the frontier orbital numbers. The stream path restores stored fields only and derives nothing.
 */
#include "model/records/WaveFunction.h"

#include <limits>
#include <new>

#include "hvutil/TextUtil.h"
#include "hvutil/XmlDoc.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace {

constexpr ErrCode kErrNotEnoughMemory = 8;

// These tags name the stored chunks, so changing one makes existing data unreadable. The overlap
// tag is only read here: WriteChunks puts no overlap chunk, because the alpha eigenvectors it
// stores may already contain the overlap product.
constexpr std::uint32_t kTagZetas = MakeFourCC("pZta");
constexpr std::uint32_t kTagAtomicNumbers = MakeFourCC("pAt#");
constexpr std::uint32_t kTagAlphaVectors = MakeFourCC("pEgV");
constexpr std::uint32_t kTagBetaVectors = MakeFourCC("pBEV");
constexpr std::uint32_t kTagAlphaValues = MakeFourCC("pEgv");
constexpr std::uint32_t kTagBetaValues = MakeFourCC("pBEv");
constexpr std::uint32_t kTagElectrons = MakeFourCC("p#- ");
constexpr std::uint32_t kTagOverlap = MakeFourCC("pOvl");
constexpr std::uint32_t kTagOrderedPositions = MakeFourCC("pSrA");

// The numbers of a list text, separated by white space, up to its end or the first thing that is no number.
std::vector<double> ReadList(const CXmlNode* node) {
    std::vector<double> values;
    // A missing element gives an empty list, just as an empty element does. Callers that require
    // the element therefore test the pointer too, since an empty list matches a count of 0.
    if (!node) return values;
    std::string_view text = node->GetText();
    for (;;) {
        double value = 0;
        // The result is the length of text used. Cutting that much off the front moves the scan
        // on, and 0 ends the loop at the end of the text or at something that is no number.
        const std::size_t used = hv::ScanNumber(text, value);
        if (used == 0) break;
        values.push_back(value);
        text.remove_prefix(used);
    }
    return values;
}

// The comparison is made in 64 bits, so a count such as 3 x atoms or orbitals squared is not cut
// short. A negative count matches no list.
bool HoldsCount(const std::vector<double>& list, std::int64_t count) {
    return count >= 0 && static_cast<std::int64_t>(list.size()) == count;
}

// The square of a count in 64 bits; -1 for a negative count, so that it matches no list.
std::int64_t Squared(std::int32_t n) {
    // The cast comes before the multiplication: 50000 orbitals give 2500000000, which does not fit
    // in 32 bits.
    return n < 0 ? -1 : static_cast<std::int64_t>(n) * n;
}

// Orbital i's coefficients in turn: list number i x n + j is element (row i, column j).
ErrCode MatrixFromRows(const std::vector<double>& list, std::int32_t n, RealMatrix& matrix) {
    // The caller must have checked that the list holds n x n numbers, because the copy below
    // indexes it without a test.
    matrix.rows = n;
    matrix.columns = n;
    if (ErrCode err = matrix.Allocate()) return err;
    const std::size_t size = static_cast<std::size_t>(n);
    // This turns row order into the column order of RealMatrix. With n = 2 the list 1 2 3 4 is
    // stored as 1 3 2 4: element (0, 1) is list number 1, value 2, and goes to position 0 + 1 x 2.
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j)
            matrix.values[i + j * size] = list[i * size + j];
    return 0;
}

// The length of the storage is tested as well as the two dimensions, because the product loops
// index `values` directly and rely on n x n elements being there.
bool IsSquare(const RealMatrix& m, std::int32_t n) {
    return n >= 0 && m.rows == n && m.columns == n &&
           m.values.size() == static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

ErrCode ReadChunkMatrix(const Compound& compound, std::uint32_t tag, RealMatrix& matrix) {
    HVWMemIO io;
    if (ErrCode err = compound.GetChunkIO(tag, io)) return err;
    return matrix.Read(*io.GetStorage());
}

// Reads exactly `count` doubles. They go into a local list first, so `out` keeps its old content
// when anything fails.
ErrCode ReadChunkDoubles(const Compound& compound, std::uint32_t tag, std::int32_t count,
                         std::vector<double>& out) {
    HVWMemIO io;
    if (ErrCode err = compound.GetChunkIO(tag, io)) return err;
    HVWStorageRecord& record = *io.GetStorage();
    // The size is tested before the list is allocated, at 8 bytes a number, so a count larger than
    // the chunk can hold ends as an error and not as a huge allocation.
    if (count < 0 || !RecordMayHold(record, static_cast<std::uint64_t>(count) * 8)) return ErrEndOfData();
    std::vector<double> values(static_cast<std::size_t>(count));
    if (count > 0)
        if (ErrCode err = ReadDoubleArray(values.data(), static_cast<std::uint32_t>(count), record))
            return err;
    out = std::move(values);
    return 0;
}

// The number of points comes from the record itself, and `out` is replaced only after the whole
// array was read.
ErrCode ReadPoints(HVWStorageRecord& record, std::vector<Point3D>& out) {
    HVWPointList points;
    if (ErrCode err = ReadPointArray(points, record)) return err;
    out.clear();
    out.reserve(points.size());
    for (const HVWPoint3D& p : points)
        out.emplace_back(p.x, p.y, p.z);
    return 0;
}

ErrCode WritePoints(HVWStorageRecord& record, const std::vector<Point3D>& points) {
    HVWPointList list;
    list.reserve(points.size());
    for (const Point3D& p : points)
        list.push_back({p.x, p.y, p.z});
    return WritePointArray(list, record);
}

// The numbers are stored as 16-bit values with no count of their own, so the caller has to supply
// the count. `out` changes only when all of them were read.
ErrCode ReadAtomicNumbers(HVWStorageRecord& record, std::int32_t count, std::vector<std::int32_t>& out) {
    if (count < 0) return ErrInvalidData();
    if (!RecordMayHold(record, static_cast<std::uint64_t>(count) * 2)) return ErrEndOfData();
    std::vector<std::int32_t> numbers;
    // Only the amount RecordUpfrontCount grants is reserved; the list grows by itself if more
    // numbers follow.
    numbers.reserve(RecordUpfrontCount(record, static_cast<std::uint64_t>(count), 2));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int16_t value = 0;
        if (ErrCode err = ReadShort(value, record)) return err;
        numbers.push_back(value);
    }
    out = std::move(numbers);
    return 0;
}

ErrCode WriteAtomicNumbers(HVWStorageRecord& record, const std::vector<std::int32_t>& numbers,
                           std::int32_t count) {
    // The reader takes the count from elsewhere, so a list of another length would shift
    // everything read after it in a stream. Such a list is refused before anything is written.
    if (count < 0 || static_cast<std::size_t>(count) != numbers.size()) return ErrInvalidData();
    for (std::int32_t number : numbers)
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(number), record)) return err;
    return 0;
}

// `body` writes the content into a memory stream, which becomes the chunk only when `body` returns
// 0. A failed write therefore puts no partial chunk into the compound.
template <typename Body> ErrCode PutChunk(Compound& compound, std::uint32_t tag, Body body) {
    HVWMemIO io;
    io.BeginWrite();
    if (ErrCode err = body(*io.GetStorage())) return err;
    compound.PutChunkIO(io, tag);
    return 0;
}

// sum over orbitals k of occupation(k) x c(k, i) x c(k, j) added to `out` with the given sign.
void AddOccupiedProducts(const RealMatrix& c, const std::vector<double>& occupation, double sign,
                         RealMatrix& out) {
    // `c` must be as large as `out`, n x n. The sums are added to what `out` holds, which lets a
    // second call put the beta part on top of the alpha part.
    const std::size_t n = static_cast<std::size_t>(out.rows);
    // Orbitals beyond the end of the occupation list count as empty.
    for (std::size_t k = 0; k < n && k < occupation.size(); ++k) {
        const double occ = occupation[k] * sign;
        if (occ == 0) continue;
        for (std::size_t i = 0; i < n; ++i) {
            // Row k is the orbital, so k + i x n is its coefficient for basis function i. An
            // orbital of occupation 2 with coefficients 0.6 and 0.8 adds 0.72 and 1.28 on the
            // diagonal and 0.96 at both other places.
            const double ci = occ * c.values[k + i * n];
            if (ci == 0) continue;
            for (std::size_t j = 0; j < n; ++j)
                out.values[i + j * n] += ci * c.values[k + j * n];
        }
    }
}

} // namespace

// ---- Slots ----

ErrCode WaveFunction::SetOverlap(const RealMatrix& overlap) {
    overlapMatrix = overlap;
    return 0;
}

ErrCode WaveFunction::GetOverlap(RealMatrix& overlap) const {
    overlap = overlapMatrix;
    return 0;
}

ErrCode WaveFunction::GetDensityMatrix(RealMatrix& density) const {
    density = densityMatrix;
    return 0;
}

ErrCode WaveFunction::GetSpinDensityMatrix(RealMatrix& density) const {
    density = spinDensityMatrix;
    return 0;
}

ErrCode WaveFunction::CopyTo(WaveFunction& other) const {
    // This is the base class's own assignment, so only the fields of WaveFunction are copied, even
    // when both objects are of a derived class. A derived class adds its own fields in its
    // override.
    static_cast<WaveFunction&>(other) = *this;
    return 0;
}

// ---- Derived quantities ----

void WaveFunction::SetOccupationsFromCounts(bool betaPresent) {
    const std::size_t n = numOrbitals > 0 ? static_cast<std::size_t>(numOrbitals) : 0;
    alphaOccupation.assign(n, 0.0);
    betaOccupation.assign(n, 0.0);
    // Filling stops at the orbital count or the electron count, whichever comes first; a negative
    // count leaves all zeros.
    auto fill = [n](std::vector<double>& occupation, std::int64_t count, double value) {
        for (std::size_t k = 0; k < n && static_cast<std::int64_t>(k) < count; ++k)
            occupation[k] = value;
    };
    if (betaPresent) {
        fill(alphaOccupation, numAlphaElectrons, 1.0);
        fill(betaOccupation, numBetaElectrons, 1.0);
        return;
    }
    // Without beta orbitals each alpha orbital holds a pair. 7 electrons in 5 orbitals make 3
    // pairs, giving 2 2 2 1 0; the single electron is left out when the pairs already fill every
    // orbital.
    const std::int64_t pairs = numElectrons / 2;
    fill(alphaOccupation, pairs, 2.0);
    if (numElectrons > 0 && numElectrons % 2 == 1 && pairs < static_cast<std::int64_t>(n))
        alphaOccupation[static_cast<std::size_t>(pairs)] = 1.0;
}

ErrCode WaveFunction::BuildDensityMatrix() {
    // The occupations must be set before this call, since they weight the sums. A wrong matrix
    // size is refused here because the summing loops do not test it.
    if (!IsSquare(alphaEigenvectors, numOrbitals)) return ErrInvalidData();
    RealMatrix density(numOrbitals, numOrbitals);
    if (ErrCode err = density.Allocate()) return err;
    AddOccupiedProducts(alphaEigenvectors, alphaOccupation, 1.0, density);
    // A cleared beta matrix fails this test when there are orbitals, and the alpha sum with its
    // occupations of 2 is then the whole density.
    if (IsSquare(betaEigenvectors, numOrbitals))
        AddOccupiedProducts(betaEigenvectors, betaOccupation, 1.0, density);
    densityMatrix = std::move(density);
    return 0;
}

// This is meant for separate alpha and beta orbitals. With paired occupations and no beta matrix
// the result would equal the total density, so both SemiEmpirical readers call it only when beta
// eigenvectors are there.
ErrCode WaveFunction::BuildSpinDensityMatrix() {
    if (!IsSquare(alphaEigenvectors, numOrbitals)) return ErrInvalidData();
    RealMatrix density(numOrbitals, numOrbitals);
    if (ErrCode err = density.Allocate()) return err;
    AddOccupiedProducts(alphaEigenvectors, alphaOccupation, 1.0, density);
    if (IsSquare(betaEigenvectors, numOrbitals))
        AddOccupiedProducts(betaEigenvectors, betaOccupation, -1.0, density);
    spinDensityMatrix = std::move(density);
    return 0;
}

void WaveFunction::SetFrontierOrbitals() {
    // The sum is made in 64 bits so that adding 1 cannot overflow. 7 electrons in 5 orbitals give
    // HOMO 4 and LUMO 5; 10 electrons fill all 5, and both numbers are then 5.
    const std::int32_t h = static_cast<std::int32_t>((static_cast<std::int64_t>(numElectrons) + 1) / 2);
    homoIndex = h > numOrbitals ? numOrbitals : h;
    lumoIndex = h == std::numeric_limits<std::int32_t>::max() || h + 1 > numOrbitals ? numOrbitals : h + 1;
}

ErrCode WaveFunction::MultiplyAlphaByOverlap() {
    if (!IsSquare(alphaEigenvectors, numOrbitals) || !IsSquare(overlapMatrix, numOrbitals))
        return ErrInvalidData();
    // The product needs a matrix of its own, because each old row is used for all the columns of
    // its new row. Calling this twice applies the overlap twice, so each reader does it once,
    // right after loading.
    RealMatrix product(numOrbitals, numOrbitals);
    if (ErrCode err = product.Allocate()) return err;
    const std::size_t n = static_cast<std::size_t>(numOrbitals);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            // Element (i, j) of the result is the sum over k of alpha(i, k) x overlap(k, j); a
            // zero coefficient skips its whole inner loop.
            const double a = alphaEigenvectors.values[i + k * n];
            if (a == 0) continue;
            for (std::size_t j = 0; j < n; ++j)
                product.values[i + j * n] += a * overlapMatrix.values[k + j * n];
        }
    alphaEigenvectors = std::move(product);
    return 0;
}

// ---- Converter copies ----

void WaveFunction::SetOccupations(const std::vector<double>& alpha, const std::vector<double>& beta) {
    alphaOccupation = alpha;
    betaOccupation = beta;
}

void WaveFunction::GetOccupations(std::vector<double>& alpha, std::vector<double>& beta) const {
    alpha = alphaOccupation;
    beta = betaOccupation;
}

void WaveFunction::SetAtomicNumbers(const std::vector<std::int32_t>& numbers) {
    atomicNumbers = numbers;
}

void WaveFunction::SetEigenvalues(const std::vector<double>& alpha, const std::vector<double>& beta) {
    alphaEigenvalues = alpha;
    betaEigenvalues = beta;
}

void WaveFunction::GetEigenvalues(std::vector<double>& alpha, std::vector<double>& beta) const {
    alpha = alphaEigenvalues;
    beta = betaEigenvalues;
}

void WaveFunction::SetZetaExponents(const std::vector<double>& flat) {
    zetaExponents.clear();
    // One or two numbers left over at the end are dropped: 7 numbers make 2 points.
    for (std::size_t i = 0; i + 3 <= flat.size(); i += 3)
        zetaExponents.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
}

std::vector<double> WaveFunction::GetZetaExponents() const {
    std::vector<double> flat;
    flat.reserve(zetaExponents.size() * 3);
    for (const Point3D& p : zetaExponents)
        flat.insert(flat.end(), {p.x, p.y, p.z});
    return flat;
}

double WaveFunction::GetAlphaEigenvalue(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= alphaEigenvalues.size()) return 0.0;
    return alphaEigenvalues[static_cast<std::size_t>(index)];
}

// ---- Keyed element tree ----

bool WaveFunction::ReadKeyed(const CXmlNode& node) {
    numAtoms = hv::ParseIntStr(node.GetAttribute("atoms"));
    numOrbitals = hv::ParseIntStr(node.GetAttribute("orbitals"));
    numElectrons = hv::ParseIntStr(node.GetAttribute("electrons"));
    // Negative counts are refused before any list is compared with them. The electron count is not
    // tested, since the occupation code copes with a negative one.
    if (numAtoms < 0 || numOrbitals < 0) return false;
    const std::int32_t n = numOrbitals;

    const CXmlNode* an = node.FindPath("an");
    const std::vector<double> numbers = ReadList(an);
    if (!an || !HoldsCount(numbers, numAtoms)) return false;
    atomicNumbers.clear();
    for (double v : numbers)
        atomicNumbers.push_back(static_cast<std::int32_t>(v));

    const CXmlNode* zetas = node.FindPath("zetas");
    const std::vector<double> zetaList = ReadList(zetas);
    if (!zetas || !HoldsCount(zetaList, 3 * static_cast<std::int64_t>(numAtoms))) return false;
    SetZetaExponents(zetaList);

    const CXmlNode* alpha = node.FindPath("alpha");
    if (!alpha) return false;
    numAlphaElectrons = hv::ParseIntStr(alpha->GetAttribute("electrons"));
    alphaEigenvalues.clear();
    if (const CXmlNode* eigens = alpha->FindPath("eigens")) {
        std::vector<double> values = ReadList(eigens);
        // Eigenvalues are optional here: a list of the wrong length is dropped and the vector
        // stays empty, while wrong eigenvectors make the whole read fail.
        if (HoldsCount(values, n)) alphaEigenvalues = std::move(values);
    }
    const std::vector<double> alphaVectors = ReadList(alpha->FindPath("vectors"));
    if (!HoldsCount(alphaVectors, Squared(n))) return false;
    if (MatrixFromRows(alphaVectors, n, alphaEigenvectors)) return false;

    // This becomes true only when beta electrons are stated and the beta vectors have the right
    // length. Otherwise the occupations at the end are set as for paired electrons.
    bool betaRead = false;
    betaEigenvalues.clear();
    betaEigenvectors.Clear();
    numBetaElectrons = 0;
    if (const CXmlNode* beta = node.FindPath("beta")) {
        numBetaElectrons = hv::ParseIntStr(beta->GetAttribute("electrons"));
        if (numBetaElectrons > 0) {
            std::vector<double> values = ReadList(beta->FindPath("eigens"));
            if (HoldsCount(values, n)) betaEigenvalues = std::move(values);
            const std::vector<double> betaVectors = ReadList(beta->FindPath("vectors"));
            if (HoldsCount(betaVectors, Squared(n))) {
                if (MatrixFromRows(betaVectors, n, betaEigenvectors)) return false;
                betaRead = true;
            }
        }
    }

    const CXmlNode* overlap = node.FindPath("overlap");
    const std::vector<double> overlapList = ReadList(overlap);
    if (!overlap || !HoldsCount(overlapList, Squared(n))) return false;
    if (MatrixFromRows(overlapList, n, overlapMatrix)) return false;

    // This comes last because it needs the orbital count, all the electron counts and the
    // knowledge whether beta vectors were taken.
    SetOccupationsFromCounts(betaRead);
    return true;
}

bool SemiEmpirical::ReadKeyed(const CXmlNode& node) {
    if (!WaveFunction::ReadKeyed(node)) return false;
    // What counts here is that the element is present, even if its vectors were not taken; it
    // alone keeps the alpha eigenvectors from being multiplied by the overlap.
    const bool hasBeta = node.FindPath("beta") != nullptr;
    if (node.FindPath("overlap") && !hasBeta)
        if (MultiplyAlphaByOverlap()) return false;
    // The density is built from the eigenvectors as they now stand, so the overlap product has to
    // come before it.
    if (BuildDensityMatrix()) return false;
    if (hasBeta && betaEigenvectors.rows > 0) {
        if (BuildSpinDensityMatrix()) return false;
        isOpenShell = true;
    }
    SetFrontierOrbitals();
    return true;
}

// ---- Chunks ----

ErrCode WaveFunction::WriteChunks(Compound& compound) const {
    // The compound takes the atom count as a 16-bit number, so a count above 32767 is refused
    // before the first chunk is put.
    if (numAtoms < 0 || numAtoms > std::numeric_limits<std::int16_t>::max()) return ErrInvalidData();
    if (ErrCode err =
            PutChunk(compound, kTagZetas, [&](HVWStorageRecord& r) { return WritePoints(r, zetaExponents); }))
        return err;
    // ReadChunks gets the length of the atomic number chunk from this count, as that chunk does
    // not hold it.
    compound.SetAtomCount(static_cast<std::int16_t>(numAtoms));
    if (ErrCode err = PutChunk(compound, kTagAtomicNumbers, [&](HVWStorageRecord& r) {
            return WriteAtomicNumbers(r, atomicNumbers, numAtoms);
        }))
        return err;
    if (ErrCode err = PutChunk(compound, kTagAlphaVectors,
                               [&](HVWStorageRecord& r) { return alphaEigenvectors.Write(r); }))
        return err;
    const bool hasBeta = static_cast<std::int64_t>(betaEigenvectors.rows) * betaEigenvectors.columns > 0;
    if (hasBeta)
        if (ErrCode err = PutChunk(compound, kTagBetaVectors,
                                   [&](HVWStorageRecord& r) { return betaEigenvectors.Write(r); }))
            return err;
    // No length is passed on with the values; ReadChunks expects one value for each orbital.
    auto putValues = [&](std::uint32_t tag, const std::vector<double>& values) {
        return PutChunk(compound, tag, [&](HVWStorageRecord& r) {
            return WriteDoubleArray(values.data(), static_cast<std::uint32_t>(values.size()), r);
        });
    };
    if (!alphaEigenvalues.empty())
        if (ErrCode err = putValues(kTagAlphaValues, alphaEigenvalues)) return err;
    if (hasBeta && !betaEigenvalues.empty())
        if (ErrCode err = putValues(kTagBetaValues, betaEigenvalues)) return err;
    // The chunk holds one 32-bit number without beta orbitals and three with them; the reader
    // tells the two forms apart by the bytes left. 7 electrons with 4 alpha are stored as 7, 4, 3.
    return PutChunk(compound, kTagElectrons, [&](HVWStorageRecord& r) -> ErrCode {
        if (ErrCode err = WriteLong(numElectrons, r)) return err;
        if (!hasBeta) return 0;
        if (ErrCode err = WriteLong(numAlphaElectrons, r)) return err;
        return WriteLong(numElectrons - numAlphaElectrons, r);
    });
}

ErrCode SemiEmpirical::WriteChunks(Compound& compound) const {
    if (ErrCode err = WaveFunction::WriteChunks(compound)) return err;
    // The chunk's presence is the flag, so its content is empty.
    if (orderedPositions) compound.SetChunkData(kTagOrderedPositions, std::string());
    return 0;
}

ErrCode WaveFunction::ReadChunks(const Compound& compound) {
    {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(kTagZetas, io)) return err;
        if (ErrCode err = ReadPoints(*io.GetStorage(), zetaExponents)) return err;
    }
    // The atom count must be known before the atomic numbers are read, because it sets how many
    // are taken.
    numAtoms = compound.GetAtomCount();
    {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(kTagAtomicNumbers, io)) return err;
        if (ErrCode err = ReadAtomicNumbers(*io.GetStorage(), numAtoms, atomicNumbers)) return err;
    }
    if (ErrCode err = ReadChunkMatrix(compound, kTagAlphaVectors, alphaEigenvectors)) return err;
    // Clearing first keeps beta vectors of an earlier read from staying when this compound has
    // none.
    betaEigenvectors.Clear();
    const bool betaPresent = compound.HasChunk(kTagBetaVectors);
    if (betaPresent)
        if (ErrCode err = ReadChunkMatrix(compound, kTagBetaVectors, betaEigenvectors)) return err;
    // No chunk states the orbital count: it is the number of rows of the alpha matrix, and the
    // beta matrix and the eigenvalue chunks are held to it.
    numOrbitals = alphaEigenvectors.rows;
    // Orbitals are rows and basis functions columns, and there are as many of one as of the other.
    if (!IsSquare(alphaEigenvectors, numOrbitals)) return ErrInvalidData();
    if (betaPresent && !IsSquare(betaEigenvectors, numOrbitals)) return ErrInvalidData();
    alphaEigenvalues.clear();
    betaEigenvalues.clear();
    if (compound.HasChunk(kTagAlphaValues))
        if (ErrCode err = ReadChunkDoubles(compound, kTagAlphaValues, numOrbitals, alphaEigenvalues))
            return err;
    if (compound.HasChunk(kTagBetaValues))
        if (ErrCode err = ReadChunkDoubles(compound, kTagBetaValues, numOrbitals, betaEigenvalues))
            return err;
    if (compound.HasChunk(kTagOverlap))
        if (ErrCode err = ReadChunkMatrix(compound, kTagOverlap, overlapMatrix)) return err;
    {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(kTagElectrons, io)) return err;
        HVWStorageRecord& record = *io.GetStorage();
        if (ErrCode err = ReadLong(numElectrons, record)) return err;
        std::int64_t left = 0;
        // Eight bytes are the two 32-bit counts that may follow the total. With fewer left, the
        // alpha and beta counts are not touched.
        if (record.GetRemaining(left) == 0 && left >= 8) {
            if (ErrCode err = ReadLong(numAlphaElectrons, record)) return err;
            if (ErrCode err = ReadLong(numBetaElectrons, record)) return err;
        }
    }
    SetOccupationsFromCounts(betaPresent);
    return 0;
}

ErrCode SemiEmpirical::ReadChunks(const Compound& compound) {
    if (ErrCode err = WaveFunction::ReadChunks(compound)) return err;
    orderedPositions = compound.HasChunk(kTagOrderedPositions) ? 1 : 0;
    const bool betaPresent = compound.HasChunk(kTagBetaVectors);
    // With beta vectors stored, the alpha vectors are used as they are. Otherwise the product must
    // be made before the density matrix, which is built from its result.
    if (compound.HasChunk(kTagOverlap) && !betaPresent)
        if (ErrCode err = MultiplyAlphaByOverlap()) return err;
    if (ErrCode err = BuildDensityMatrix()) return err;
    if (betaPresent) {
        if (ErrCode err = BuildSpinDensityMatrix()) return err;
        isOpenShell = true;
    }
    SetFrontierOrbitals();
    return 0;
}

// ---- Stream form ----

ErrCode WaveFunction::WriteStream(HVWStorageRecord& record) const {
    // ReadStream takes the parts in this same order, so the two must change together. The atom
    // count goes before the atomic numbers, which need it for reading. Beta orbitals, eigenvalues
    // and occupations are not part of the stream.
    if (ErrCode err = WriteLong(numOrbitals, record)) return err;
    if (ErrCode err = WriteLong(numAtoms, record)) return err;
    if (ErrCode err = WriteLong(numElectrons, record)) return err;
    if (ErrCode err = WriteAtomicNumbers(record, atomicNumbers, numAtoms)) return err;
    if (ErrCode err = WritePoints(record, zetaExponents)) return err;
    if (ErrCode err = alphaEigenvectors.Write(record)) return err;
    return overlapMatrix.Write(record);
}

// Only the stored fields are replaced; occupations, density matrices and frontier numbers are not
// worked out again here. An error part way leaves the fields read so far changed.
ErrCode WaveFunction::ReadStream(HVWStorageRecord& record) {
    if (ErrCode err = ReadLong(numOrbitals, record)) return err;
    if (ErrCode err = ReadLong(numAtoms, record)) return err;
    if (ErrCode err = ReadLong(numElectrons, record)) return err;
    if (ErrCode err = ReadAtomicNumbers(record, numAtoms, atomicNumbers)) return err;
    if (ErrCode err = ReadPoints(record, zetaExponents)) return err;
    if (ErrCode err = alphaEigenvectors.Read(record)) return err;
    return overlapMatrix.Read(record);
}

ErrCode SemiEmpirical::WriteStream(HVWStorageRecord& record) const {
    // This is the version number, which ReadStream checks before the base part; it refuses
    // anything above 0.
    if (ErrCode err = WriteLong(0, record)) return err;
    if (ErrCode err = WaveFunction::WriteStream(record)) return err;
    const char flag = static_cast<char>(orderedPositions);
    return WriteBytes(record, &flag, 1);
}

ErrCode SemiEmpirical::ReadStream(HVWStorageRecord& record) {
    std::int32_t version = 0;
    if (ErrCode err = ReadLong(version, record)) return err;
    if (version > 0) return ErrBadVersion();
    if (ErrCode err = WaveFunction::ReadStream(record)) return err;
    std::uint8_t flag = 0;
    // The flag is the single byte after the base part, so it can be read only once that part was
    // consumed in full.
    if (ErrCode err = ReadRaw(record, &flag, 1)) return err;
    orderedPositions = flag;
    return 0;
}

ErrCode SemiEmpirical::CopyTo(WaveFunction& other) const {
    WaveFunction::CopyTo(other);
    // `other` may be a plain WaveFunction, which has no such flag; the cast then gives null and
    // the copy ends with the base fields.
    if (auto* semi = dynamic_cast<SemiEmpirical*>(&other)) semi->orderedPositions = orderedPositions;
    return 0;
}
