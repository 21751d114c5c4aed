/*
 * Opens and saves documents in the Vrt format. OpenStream makes an empty model for an empty
 * stream; otherwise ReadVrtFile reads the header, which leaves the version and byte order in the
 * stream record, and picks the table or the compound reader by that version. Saving goes through a
 * compound that is serialised in memory and then copied to the stream. Failures inside ReadVrtFile
 * become a stored error that names the file, and a model made for a compound that then fails to
 * load is taken out of the document again.
 */
#include "fileio/VrtFilter.h"

#include "compat/text/Text.h"
#include "compat/ui/Dialog.h"
#include "fileio/FilterRows.h"
#include "fileio/ModelCompound.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/records/Compound.h"
#include "platform/Alerts.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/RegistryTool.h"
#include "platform/StorageRecord.h"

namespace {

constexpr std::int32_t kLargestSavedModel = 30000;
constexpr unsigned kIconError = 0x10;

// This range and the table range below cover the same versions as the tests in ReadVrtFileHeader,
// so a new version has to be entered in both places.
bool IsCompoundVersion(std::int16_t v) {
    return v >= 20563 && v <= 20579;
}
bool IsTableVersion(std::int16_t v) {
    return v >= 22346 && v <= 22370;
}

ViewableModel* ModelOf(HVWDocument& document) {
    return document.GetModelHolder().model;
}

// The tables a compound file's header counts must be there, whole, and name only its own atoms: a file whose
// counts or tags were changed would otherwise read as a smaller or empty model.
ErrCode CheckCompoundTables(const Compound& compound) {
    const std::int32_t atoms = compound.GetAtomCount(), bonds = compound.GetBondCount();
    if (atoms < 0 || bonds < 0) return ErrEndOfData();
    std::vector<std::string> symbols;
    std::vector<Point3D> points;
    compound.GetSymbols(symbols);
    compound.GetCartesianCoordinates(points);
    const auto n = static_cast<std::size_t>(atoms);
    if (symbols.size() != n || points.size() != n) return ErrEndOfData();
    std::vector<CompoundBond> records;
    // A file without a bond table passes only if its header counts no bonds, since the list then
    // stays empty for the size comparison.
    if (compound.HasChunk(MakeFourCC("bond")) && compound.ReadBonds(MakeFourCC("bond"), records) != 0)
        return ErrEndOfData();
    if (records.size() != static_cast<std::size_t>(bonds)) return ErrEndOfData();
    // Atom indexes count from 0: with 3 atoms, 0 to 2 are accepted. A bond from an atom to itself
    // is refused.
    for (const CompoundBond& b : records)
        if (b.atom1 < 0 || b.atom2 < 0 || b.atom1 >= atoms || b.atom2 >= atoms || b.atom1 == b.atom2)
            return ErrEndOfData();
    return 0;
}

// A failed read names the file: the format text with the reader's own reason after it.
ErrCode StoreDamagedFileError(const HVWStorageRecord& stream, ErrCode err) {
    const std::string named = IndexedStringA(7140, 0) + stream.name + IndexedStringA(7141, 0);
    const ErrCode code = ResolveErrorCode(err);
    // The stored text may already name the file; without this test the name would be put in front
    // of it a second time.
    if (err == kErrStored && GetStoredError().text.find(named) != std::string::npos) return err;
    const std::string reason =
        err == kErrStored ? GetStoredError().text : compat::text::Narrow(GetErrorMessage(code));
    return SetErrorText(code, reason.empty() ? named : named + ": " + reason);
}

} // namespace

VrtFilter::VrtFilter(int nameId) : VrtFilter(FilterRowOf<VrtFilter>(nameId)) {}

VrtFilter::VrtFilter(const FilterRow& row) {
    Register(row);
}

VrtTemplateFilter::VrtTemplateFilter() : VrtFilter(FilterRowOf<VrtTemplateFilter>()) {}

ErrCode VrtFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    std::int64_t left = 0;
    if (ErrCode err = stream.GetRemaining(left)) return err;
    if (left == 0) return CreateEmptyModel(document);
    if (ErrCode err = ReadVrtFile(document, stream)) return err;
    if (ViewableModel* model = ModelOf(document)) model->UpdateAtomTypeColors(false);
    return 0;
}

ErrCode VrtFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteVrtDocument(document, stream);
}

ErrCode VrtFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    if (ErrCode err = file.BeginWrite()) return err;
    ErrCode err = WriteDocumentDefault(document, *file.GetStorage());
    // The flush follows a successful write only, and its error becomes the result. EndIO runs in
    // either case, so a failed save also ends the write begun above.
    if (!err) err = file.GetStorage()->Flush();
    file.EndIO();
    return err;
}

void VrtFilter::SerializeOptions(RegistryTool& store, bool load) {
    if (load) {
        std::uint32_t raw = 0;
        if (store.QueryDWord(u"Save All Frames", raw)) SaveAllFrames = static_cast<std::int32_t>(raw);
    } else {
        store.WriteInt(u"Save All Frames", SaveAllFrames);
    }
}

void VrtFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    compat::ui::Control* box = exchange.dialog.FindControl(1182);
    if (!box) return;
    if (exchange.saveAndValidate)
        SaveAllFrames = box->checked ? 1 : 0;
    else
        box->checked = SaveAllFrames != 0;
}

bool VrtFilter::CanSave(ViewableModel& model) {
    // Atoms and bonds are each limited, with the limit included: 30000 pass, 30001 do not. A
    // refusal shows a message, so this is not a silent query.
    if (model.GetNumAtoms() <= kLargestSavedModel && model.GetNumBonds() <= kLargestSavedModel) return true;
    ShowErrorMessage(
        u"This model is too large to save using the Vrt file format.  It should be saved as a PDB "
        u"or CIF file instead.",
        kIconError);
    return false;
}

std::string GetStreamName(const HVWStorageRecord& stream) {
    return stream.name;
}

ErrCode StoreBadFormatError(const HVWStorageRecord& stream) {
    return SetErrorText(kErrCodeBadVersion,
                        IndexedStringA(7140, 0) + GetStreamName(stream) + IndexedStringA(7141, 0));
}

ErrCode ReadVrtFileHeader(HVWStorageRecord& stream) {
    std::string b;
    if (ErrCode err = ReadBytes(stream, b, 2)) return err;
    // The version is stored high byte first whatever the file's byte order: 0x50 and 0x63 make
    // 20579. The unsigned casts keep a byte of 0x80 or more from spreading its sign into the high
    // byte.
    const auto version =
        static_cast<std::int16_t>((static_cast<std::uint8_t>(b[0]) << 8) | static_cast<std::uint8_t>(b[1]));
    stream.version = version;
    // These versions carry no byte order tag and count as big-endian. In the three tested next, a
    // four-byte tag follows the version and has to be consumed here, before the reader for the
    // contents starts.
    if ((version >= 20563 && version <= 20578) || (version >= 22346 && version <= 22368)) {
        stream.byteOrderTag = kByteOrderBigEndian;
        return 0;
    }
    if (version == 20579 || version == 22369 || version == 22370) {
        std::int32_t tag = 0;
        if (ErrCode err = ReadBigEndianLong(stream, tag)) return err;
        stream.byteOrderTag = static_cast<std::uint32_t>(tag);
        return 0;
    }
    return ErrBadVersion();
}

ErrCode ReadVrtFile(HVWDocument& document, HVWStorageRecord& stream) {
    if (ErrCode err = ReadVrtFileHeader(stream)) {
        if (IsErrBadVersion(err)) return StoreBadFormatError(stream);
        return StoreDamagedFileError(stream, err);
    }
    // The choice below treats whatever is not a table version as a compound, so a version in
    // neither range has to be stopped here.
    if (!IsTableVersion(stream.version) && !IsCompoundVersion(stream.version))
        return StoreBadFormatError(stream);
    const ErrCode err = IsTableVersion(stream.version) ? ReadVrtTableFile(stream, document)
                                                       : ReadVrtCompoundFile(stream, document);
    return err ? StoreDamagedFileError(stream, err) : 0;
}

ErrCode ReadVrtCompoundFile(HVWStorageRecord& stream, HVWDocument& document) {
    std::int64_t left = 0;
    if (ErrCode err = stream.GetRemaining(left)) return err;
    // The compound is read whole before the document is touched, so a damaged file changes nothing.
    Compound compound;
    if (ErrCode err = compound.Read(stream, left + 6)) return err;
    if (ErrCode err = CheckCompoundTables(compound)) return err;
    // Remembered because a failure removes only a model created by this call; one the document
    // already had stays in place.
    const bool hadModel = ModelOf(document) != nullptr;
    if (!hadModel)
        if (ErrCode err = NewPartModelForView(&document)) return err;
    ViewableModel* model = ModelOf(document);
    ErrCode err = BuildModelFromCompound(*model, compound);
    if (!err) err = compound.ReadViewSettings(*model, false);
    model->UpdateAtomTypeColors(false);
    if (err && !hadModel) {
        // The holder is emptied before the model deletes itself, so the document is not left
        // pointing at a deleted model.
        document.GetModelHolder().model = nullptr;
        model->DeleteSelf();
    }
    return err;
}

ErrCode WriteVrtDocument(HVWDocument& document, HVWStorageRecord& stream) {
    ViewableModel* model = ModelOf(document);
    if (!model) return ErrInvalidData();
    Compound compound;
    // Conversion and serialising both finish in memory first, so an error in either returns before
    // the stream has received a byte.
    if (ErrCode err = WriteToCompound(*model, compound, 0, false, false, 1)) return err;
    HVWMemIO io;
    io.BeginWrite();
    HVWStorageRecord& header = *io.GetStorage();
    if (ErrCode err = compound.Write(header, false)) return err;
    // The serial form begins with the version and tag the file header needs, so it is the whole file.
    return WriteStringBytes(stream, io.buffer);
}

ErrCode CreateEmptyModel(HVWDocument& document) {
    // The model the document holds goes first (its close hook deletes it); a new one made over it would
    // leave it behind, never freed.
    if (document.GetModelHolder().model) document.Close();
    // Covers a model that is still in the holder after Close.
    if (ViewableModel* old = ModelOf(document)) {
        document.GetModelHolder().model = nullptr;
        old->DeleteSelf();
    }
    return NewPartModelForView(&document);
}

ErrCode ModelCheckCallback(HVWDocument& document) {
    ViewableModel* model = ModelOf(document);
    // Without a model there is nothing to ask, and the answer is 0.
    return model ? model->CheckCommand(256) : 0;
}
