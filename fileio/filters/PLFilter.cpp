/*
 * Writes a model as a structure exchange document and leaves reading to the shared chemistry core.
 * BeginWrite marks what the record must hold; once the record is filled, WriteRecord has its atoms
 * numbered by connected piece, gives it to the registered builder and sends the bytes from the
 * subclass's DocumentBytes to the stream. The builder is a single pointer shared by both filter
 * forms, so it has to be registered before the first write; until then BuildRecordPLXDocument
 * returns null with an error.
 */
#include "fileio/filters/PLFilter.h"

#include <algorithm>
#include <vector>

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/FillRecord.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/PreferenceSettings.h"
#include "platform/StorageRecord.h"

namespace {

RecordPLXDocumentBuilder gBuilder = nullptr;

class StringSink : public PLXDataSink {
public:
    // Appending by length keeps zero bytes inside binary data, and successive writes join in call
    // order.
    void Write(const void* bytes, std::size_t n) override { text.append(static_cast<const char*>(bytes), n); }
    std::string text;
};

// Each atom's connected piece (every bond counting as a connection), numbered from 0 in the order of the
// pieces' first atoms: the fragment numbers the document builder reads.
void NumberConnectedPieces(ModelFileRecord& record) {
    const auto atoms = static_cast<std::size_t>(std::max(record.atomCount, 0));
    // Union of the atoms each bond joins, then pieces numbered from 0 in the order of their first atom.
    std::vector<std::size_t> root(atoms);
    for (std::size_t i = 0; i < atoms; ++i)
        root[i] = i;
    // Follows the links up to the root and shortens the path on the way. Links only ever point to
    // a lower index, so the loop ends.
    auto find = [&](std::size_t i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    const auto bonds = static_cast<std::size_t>(std::max(record.bondCount, 0));
    for (std::size_t k = 0; k < bonds && k < record.bondAtoms1.size() && k < record.bondAtoms2.size(); ++k) {
        const std::int32_t a = record.bondAtoms1[k], b = record.bondAtoms2[k];
        // A bond with an end outside the atom range joins nothing; without this test it would
        // index past the end of root.
        if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= atoms || static_cast<std::size_t>(b) >= atoms)
            continue;
        const std::size_t ra = find(static_cast<std::size_t>(a)), rb = find(static_cast<std::size_t>(b));
        if (ra != rb) root[std::max(ra, rb)] = std::min(ra, rb); // the piece's root is its first atom
    }
    std::vector<std::int32_t> pieceOfRoot(atoms, -1);
    std::int32_t pieces = 0;
    record.atomMolecules.assign(atoms, 0);
    // Going through the atoms in ascending order gives the numbering its order. With atoms 0 to 4
    // and bonds 3-1 and 4-3, atoms 1, 3 and 4 share root 1, and the atoms get pieces 0, 1, 2, 1,
    // 1.
    for (std::size_t i = 0; i < atoms; ++i) {
        std::int32_t& piece = pieceOfRoot[find(i)];
        if (piece < 0) piece = pieces++;
        record.atomMolecules[i] = piece;
    }
}

} // namespace

void SetRecordPLXDocumentBuilder(RecordPLXDocumentBuilder builder) {
    gBuilder = builder;
}

std::unique_ptr<PLXDocument> BuildRecordPLXDocument(ModelFileRecord& record, ErrCode& error) {
    error = 0;
    // The numbers must be in the record before the builder reads it. They are also written when
    // the call then fails for want of a builder.
    NumberConnectedPieces(record);
    if (!gBuilder) {
        error = SetErrorText(ErrNotImplemented(),
                             "writing this format builds an exchange document from the model "
                             "through the exchange conversions, which are not part of this build");
        return nullptr;
    }
    std::unique_ptr<PLXDocument> document = gBuilder(record);
    // The builder returns no error code of its own, so a null document is turned into a stored
    // message here.
    if (!document) error = SetErrorText(kErrCodeCustomMessage, "the model gives no exchange document");
    return document;
}

void PreparePLXRecord(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.visibleOnly = 1;
    WantStructureColumns(record);
    // The flag columns the document builder reads: attachment dummies per atom, delocalised bonds.
    record.atomDummyLinkFlags.resize(1);
    record.writeBondFlags = 1;
}

ErrCode PLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-plx");
}

ErrCode PLFilter::BeginWrite(ModelFileRecord& record) {
    PreparePLXRecord(record);
    return 0;
}

// Without loaded settings the answer is true, the same as with the preference off.
bool PLFilter::HidesVisibleHydrogens() const {
    const PreferenceSettings* settings = GetPreferenceSettings();
    return !(settings && settings->plxIncludeHydrogens);
}

ErrCode PLFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    ErrCode err = 0;
    const std::unique_ptr<PLXDocument> document = BuildRecordPLXDocument(record, err);
    // Both null returns of the builder call set err, so the caller gets the reason.
    if (!document) return err;
    return WriteStringBytes(stream, DocumentBytes(*document));
}

ErrCode PLFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                            std::u16string_view) {
    const ErrCode err = SaveDocumentToFile(document, file, nameFile, {});
    // The type is set on the file written to, not on nameFile, and stays as it was when saving
    // fails.
    if (err == 0) file.fileType = MakeFourCC("KRVS");
    return err;
}

PLXFilter::PLXFilter() {
    Register(FilterRowOf<PLXFilter>());
}

std::string PLXFilter::DocumentBytes(const PLXDocument& document) const {
    // The whole document is collected in memory before WriteRecord passes it to the stream.
    StringSink sink;
    WritePLXDocument(&document, sink);
    return sink.text;
}
