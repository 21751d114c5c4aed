/*
 * Adds biopolymer chains and a list of calculation results to the connection table. Edits of atoms
 * and bonds first notify the chain manager and then go on to the table. Results enter the list
 * from a stored compound, either in the older single-result form or as a list, or through
 * AddCalculationResult. One of them can be current, and it is the one fitted to the model's atoms
 * and shown by its surfaces. Writing produces the list form and the current index, in the layout
 * the reader expects.
 */
#include "model/containers/SimpleModel.h"

#include "model/groups/BioChainManager.h"
#include "model/objects/Atom.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace {

constexpr ErrCode kErrNoSemiEmpiricalResult = 120;

constexpr std::uint32_t kTagResultList = MakeFourCC("pEsC");
constexpr std::uint32_t kTagCurrentResult = MakeFourCC("pWs#");
// ReadCalculationResults discards this chunk without looking at its content.
constexpr std::uint32_t kTagMatrix = MakeFourCC("pMat");
constexpr std::uint32_t kTagName = MakeFourCC("pnam");
constexpr std::uint32_t kTagCoordinates = MakeFourCC("pAtC");
constexpr std::uint32_t kTagKeywords = MakeFourCC("comm");

// The chunks without which no semi-empirical result is stored, and every chunk of that older form.
constexpr std::uint32_t kSemiEmpiricalChunks[] = {MakeFourCC("pEgV"), MakeFourCC("pOvl"), MakeFourCC("pZta"),
                                                  MakeFourCC("pAt#"), MakeFourCC("p#- ")};
// Holds the five required tags and three optional ones, and serves only to remove them after an
// import. Tags differ by case, so "pEgV" and "pEgv" are two chunks.
constexpr std::uint32_t kSemiEmpiricalAllChunks[] = {
    MakeFourCC("pEgV"), MakeFourCC("pBEV"), MakeFourCC("pEgv"), MakeFourCC("pBEv"),
    MakeFourCC("pOvl"), MakeFourCC("pZta"), MakeFourCC("pAt#"), MakeFourCC("p#- ")};

bool HasSemiEmpiricalChunks(const Compound& compound) {
    for (std::uint32_t tag : kSemiEmpiricalChunks)
        if (!compound.HasChunk(tag)) return false;
    return true;
}

ErrCode RemainingBytes(HVWStorageRecord& record, std::int64_t& remaining) {
    remaining = 0;
    if (ErrCode err = record.GetRemaining(remaining)) return err;
    // With a negative answer turned into 0, the callers' size checks refuse every count or length
    // above 0.
    if (remaining < 0) remaining = 0;
    return 0;
}

} // namespace

SimpleModel::SimpleModel() : m_chains(std::make_unique<BioChainManager>(this)) {}

SimpleModel::~SimpleModel() {
    // Results and chain manager are released here, while the connection table beneath them still
    // exists. The qualified name fixes which version runs.
    SimpleModel::ClearCalculationResults();
    m_chains.reset();
}

void SimpleModel::DropBiopolymerChains() {
    // Each edit calls this before the table changes, so the manager is notified while the old
    // atoms and bonds are still in place. The pointer is null once the destructor has reset it.
    if (m_chains) m_chains->OnStructureChanged();
}

void SimpleModel::AddAtom(Atom* atom) {
    DropBiopolymerChains();
    ConnectionTable::AddAtom(atom);
}

void SimpleModel::AddBond(Bond* bond) {
    DropBiopolymerChains();
    ConnectionTable::AddBond(bond);
}

void SimpleModel::RemoveLastAtom() {
    DropBiopolymerChains();
    ConnectionTable::RemoveLastAtom();
}

void SimpleModel::RemoveBond(Bond* bond) {
    DropBiopolymerChains();
    ConnectionTable::RemoveBond(bond);
}

void SimpleModel::ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom) {
    DropBiopolymerChains();
    ConnectionTable::ReplaceBondAtom(bond, oldAtom, newAtom);
}

void SimpleModel::DeleteAllAtoms() {
    DropBiopolymerChains();
    ConnectionTable::DeleteAllAtoms();
}

void SimpleModel::DeleteAllBonds() {
    DropBiopolymerChains();
    ConnectionTable::DeleteAllBonds();
}

std::int32_t SimpleModel::ClearAll() {
    ConnectionTable::ClearAll();
    // Besides the atoms and bonds, the calculation results have to go, since InvalidateAtomOrder
    // clears their list.
    InvalidateAtomOrder();
    return 0;
}

void SimpleModel::CheckConsistancy(std::string_view) {}

void SimpleModel::InvalidateAtomOrder() {
    ClearCalculationResults();
}

ErrCode SimpleModel::ReadModelData(Compound& compound, std::int32_t) {
    return ReadCalculationResults(compound);
}

void SimpleModel::ShowAllAtoms() {
    ConnectionTable::ShowAllAtoms();
    // Only the current result needs this now; another one has its surfaces invalidated when
    // SetCurrentCalculationResult switches to it.
    if (ESCalcResults* current = m_calcResults.GetCurrent()) current->InvalidateSurfaces(false);
}

ErrCode SimpleModel::WriteModelData(Compound& compound, std::int32_t flags) {
    return WriteCalculationResults(compound, flags);
}

ErrCode SimpleModel::WriteModelDataExtra(Compound&, std::int32_t) {
    return 0;
}

void SimpleModel::FitCalculationResult(ESCalcResults* result) {
    if (result) result->FitToModelAtoms();
}

ErrCode SimpleModel::ImportSemiEmpiricalResult(Compound& compound, const std::string& name,
                                               std::int32_t position) {
    // This check comes before anything is read or added, so a compound lacking one of the required
    // chunks leaves the model as it was.
    if (!HasSemiEmpiricalChunks(compound)) return kErrNoSemiEmpiricalResult;
    auto wave = std::make_unique<SemiEmpirical>();
    if (ErrCode err = wave->ReadChunks(compound)) return err;
    // Copied now because wave is moved away below, while the coordinate chunk still has to be
    // checked against the count.
    const std::int32_t atomCount = wave->numAtoms;

    // Position 0 stands for one more than the number of results: with two in the list, 3 is passed
    // on.
    if (position == 0) position = static_cast<std::int32_t>(m_calcResults.Count()) + 1;
    const ErrCode added = AddCalculationResult(std::move(wave), name, position);
    if (added) return added;

    SetCurrentCalculationResult(static_cast<std::int32_t>(m_calcResults.Count()) - 1);
    ESCalcResults* current = m_calcResults.GetCurrent();
    if (!current) return added;

    if (compound.HasChunk(kTagCoordinates)) {
        HVWMemIO io;
        compound.GetChunkIO(kTagCoordinates, io);
        HVWStorageRecord& record = *io.GetStorage();
        std::int64_t remaining = 0;
        if (ErrCode err = RemainingBytes(record, remaining)) return err;
        // Three doubles per atom; a count the chunk cannot hold is damage, not a reason to read on.
        if (atomCount < 0 || static_cast<std::int64_t>(atomCount) * 24 > remaining) return ErrInvalidData();
        // Allocated only after the size check, so a damaged count cannot ask for a huge vector.
        // Ten atoms need 240 bytes; with 239 left the chunk is refused.
        std::vector<Point3D> positions(static_cast<std::size_t>(atomCount));
        for (Point3D& p : positions) {
            double xyz[3];
            if (ErrCode err = ReadDoubleArray(xyz, 3, record)) return err;
            p = Point3D(xyz[0], xyz[1], xyz[2]);
        }
        current->calcPositions = std::move(positions);
        current->SetOrderedPositions(1);
        FitCalculationResult(current);
        // AddCalculationResult computed the box before these coordinates were set, so it is
        // computed again after the fit.
        current->ComputeSurfaceBox();
    }

    if (compound.HasChunk(kTagKeywords)) {
        HVWMemIO io;
        compound.GetChunkIO(kTagKeywords, io);
        HVWStorageRecord& record = *io.GetStorage();
        std::int32_t length = 0;
        if (ErrCode err = ReadLong(length, record)) return err;
        // Measured after the length has been read, so only the text bytes count: a length of 20
        // with 19 bytes left is refused.
        std::int64_t remaining = 0;
        if (ErrCode err = RemainingBytes(record, remaining)) return err;
        if (length < 0 || length > remaining) return ErrInvalidData();
        std::string bytes;
        if (ErrCode err = ReadBytes(record, bytes, static_cast<std::uint32_t>(length))) return err;
        {
            NamedProperty keywords("MOPACKeywords");
            keywords.SetData(bytes.data(), bytes.size(), MakeFourCC("TEXT"));
            current->Add(std::move(keywords));
        }
    }
    return added;
}

std::int32_t SimpleModel::RemoveCalculationResult(std::int32_t index) {
    m_calcResults.Remove(index);
    return 0;
}

void SimpleModel::ClearCalculationResults() {
    // Going from last to first keeps the indices still to be visited valid while the list shrinks.
    for (std::int32_t i = static_cast<std::int32_t>(m_calcResults.Count()) - 1; i >= 0; --i)
        RemoveCalculationResult(i);
    m_calcResults.SetCurrent(-1);
}

void SimpleModel::RefreshAttachedView() {}

void SimpleModel::InvalidateDisplayLists() {}

void SimpleModel::SetCurrentCalculationResult(std::int32_t index) {
    const std::int32_t before = m_calcResults.GetCurrentIndex();
    // Choosing the result that is already current does nothing, so its surfaces are kept and it is
    // not fitted again.
    if (m_calcResults.SetCurrent(index) == before) return;
    ESCalcResults* current = m_calcResults.GetCurrent();
    if (!current) return;
    current->InvalidateSurfaces(false);
    current->ownerModel = this;
    if (current->HasAtomPositions()) FitCalculationResult(current);
}

ErrCode SimpleModel::AddCalculationResult(std::unique_ptr<WaveFunction> waveFunction, const std::string& name,
                                          std::int32_t position) {
    std::unique_ptr<ESCalcResults> result = waveFunction
                                                ? std::make_unique<ESCalcResults>(this, name, *waveFunction)
                                                : std::make_unique<ESCalcResults>(this);
    if (!waveFunction) result->name = name;
    // The plain pointer is taken before ownership moves into the list, because result is null
    // afterwards and the box is still to be computed.
    ESCalcResults* added = result.get();
    m_calcResults.Insert(position, std::move(result));
    added->ComputeSurfaceBox();
    return 0;
}

ErrCode SimpleModel::ReadCalculationResults(Compound& compound) {
    // Older single-result form.
    if (HasSemiEmpiricalChunks(compound)) {
        std::string name;
        if (compound.HasChunk(kTagName)) {
            if (ErrCode err = compound.GetChunkData(kTagName, name)) return err;
            // The name ends at its first zero byte, whatever follows in the chunk: "abc", a zero
            // and "xy" give "abc".
            if (const auto end = name.find('\0'); end != std::string::npos) name.resize(end);
        }
        if (ErrCode err = ImportSemiEmpiricalResult(compound, name, 0)) return err;
        SetCurrentCalculationResult(static_cast<std::int32_t>(m_calcResults.Count()) - 1);
        // Removed only after a successful import, so that reading the same compound again does not
        // add the result twice. After an error these chunks are still there.
        for (std::uint32_t tag : kSemiEmpiricalAllChunks)
            compound.RemoveChunk(tag);
    }

    // Result list.
    if (compound.HasChunk(kTagResultList)) {
        HVWMemIO io;
        compound.GetChunkIO(kTagResultList, io);
        // Taken out before parsing, so the list chunk is gone from the compound even when a read
        // below fails.
        compound.RemoveChunk(kTagResultList);
        HVWStorageRecord& record = *io.GetStorage();
        if (ErrCode err = ReadStorageHeader(record, 0, 0, 0)) return err;
        std::int32_t count = 0;
        if (ErrCode err = ReadLong(count, record)) return err;
        std::int64_t remaining = 0;
        if (ErrCode err = RemainingBytes(record, remaining)) return err;
        // Every stored result takes at least one byte.
        if (count < 0 || count > remaining) return ErrInvalidData();
        for (std::int32_t i = 0; i < count; ++i) {
            auto result = std::make_unique<ESCalcResults>(this);
            if (ErrCode err = result->Read(record)) return err;
            // A result joins the list only once it has been read whole; those before it stay when
            // a later one fails.
            m_calcResults.Insert(-1, std::move(result));
        }
    }

    // Current result: stored counted from 0, as the writer stores it.
    bool madeCurrentFromChunk = false;
    if (!m_calcResults.Empty()) {
        if (compound.HasChunk(kTagCurrentResult)) {
            HVWMemIO io;
            compound.GetChunkIO(kTagCurrentResult, io);
            std::int32_t value = -1;
            if (ErrCode err = ReadLong(value, *io.GetStorage())) return err;
            // With three results, 0 to 2 are accepted. Any other value, such as the -1 written
            // when none was current, leaves the current result as it is.
            if (value >= 0 && static_cast<std::size_t>(value) < m_calcResults.Count()) {
                m_calcResults.SetCurrent(value);
                madeCurrentFromChunk = true;
            }
            compound.RemoveChunk(kTagCurrentResult);
        } else {
            // Without a stored index the first result becomes current, even if an import above had
            // just chosen the last.
            m_calcResults.SetCurrent(0);
        }
    }
    // SetCurrent on the list only moves the index, so the fit that SetCurrentCalculationResult
    // would do is done here, after the atom order has been cleared.
    if (madeCurrentFromChunk) {
        ESCalcResults* current = m_calcResults.GetCurrent();
        if (current && current->HasAtomPositions()) {
            ClearAtomOrder();
            FitCalculationResult(current);
        }
    }

    if (compound.HasChunk(kTagMatrix)) compound.RemoveChunk(kTagMatrix);
    return 0;
}

ErrCode SimpleModel::WriteCalculationResults(Compound& compound, std::int32_t flags) {
    // An empty list writes neither chunk, and the reader takes their absence as having no results.
    if (m_calcResults.Empty()) return 0;
    {
        HVWMemIO io;
        io.BeginWrite();
        HVWStorageRecord& record = *io.GetStorage();
        if (ErrCode err = WriteStorageHeader(record, 0)) return err;
        if (ErrCode err = WriteLong(static_cast<std::int32_t>(m_calcResults.Count()), record)) return err;
        for (std::size_t i = 0; i < m_calcResults.Count(); ++i)
            if (ErrCode err = m_calcResults.At(static_cast<std::int64_t>(i))->Write(record, flags != 0))
                return err;
        // Stored only after every result has been written, so an error on the way leaves the
        // compound without a partial list.
        compound.SetChunkData(kTagResultList, io.buffer);
    }
    // The index gets a buffer of its own because it is a separate chunk; it counts from 0, as the
    // reader's range check expects.
    HVWMemIO io;
    io.BeginWrite();
    if (ErrCode err = WriteLong(m_calcResults.GetCurrentIndex(), *io.GetStorage())) return err;
    compound.SetChunkData(kTagCurrentResult, io.buffer);
    return 0;
}
