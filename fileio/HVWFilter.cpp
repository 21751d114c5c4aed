/*
 * Gives filters their common behaviour, implements the EPS, 3D metafile, picture, movie and
 * metafile filters, and keeps the process-wide filter list. A filter's constructor passes its row
 * to Register, which stores the names and then loads the options saved under the display name. The
 * export filters draw through hooks installed from outside and report an error while their hook is
 * missing. InitFilterModule builds the list and publishes it to the file layer; the Find functions
 * then search the list they are given, and ShutdownFilterModule withdraws it before deleting the
 * filters.
 */
#include "fileio/HVWFilter.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "compat/fs/Fs.h"
#include "compat/metafile/Metafile.h"
#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/MetafileEmbeddedData.h"
#include "fileio/ModelCompound.h"
#include "fileio/VrtFilter.h"
#include "model/containers/ViewableModel.h"
#include "model/records/Compound.h"
#include "platform/CompoundImage.h"
#include "platform/DecimalSeparator.h"
#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/IndexedStrings.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kNameList = 527;
constexpr int kExtensionList = 528;
constexpr int kMimeList = 534;
// These kinds equal the name items of the picture rows in FilterRows.cpp and must change with
// them. For GIF, TIFF and PNG the kind is also the row's variant; the WMF, EMF and movie rows have
// variant 0, so their kind only fills pictureKind.
constexpr int kWmfPicture = 41;
constexpr int kEmfPicture = 42;
constexpr int kGifPicture = 46;
constexpr int kTiffPicture = 49;
constexpr int kPngPicture = 50;
constexpr int kMoviePicture = 51;

// Null until the Set...ExportHook functions install them. The writers test their hook before they
// close, open or create a file, so a missing hook leaves the target untouched.
EPSExportHook gEPSHook = nullptr;
QD3DMFExportHook gQD3DMFHook = nullptr;
PictureExportHook gPictureHook = nullptr;

// Folds ASCII letters only, independent of the locale; an accented capital stays different from
// its small letter.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Comparing the sizes first keeps the shared index within both texts.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (Lower(a[k]) != Lower(b[k])) return false;
    return true;
}

// gList owns the filters. gRegistered holds the same objects in the list type of the file layer
// and must never delete them.
HVWFilterList* gList = nullptr;
FileTypeFilterList gRegistered;

} // namespace

// --- HVWFilter ---

HVWFilter::HVWFilter() = default;
HVWFilter::~HVWFilter() = default;

// The base class claims neither reading nor writing; a derived filter turns on each direction by
// overriding its query together with the operations behind it.
bool HVWFilter::CanRead() const {
    return false;
}
bool HVWFilter::ReservedFlagA() const {
    return (rowFlags_ & kReservedFlagA) != 0;
}
ErrCode HVWFilter::ReadRecord(ModelFileRecord&, HVWStorageRecord&) {
    return ErrInvalidDataType();
}
bool HVWFilter::CanWrite() const {
    return false;
}
ErrCode HVWFilter::WriteRecord(ModelFileRecord&, HVWStorageRecord&) {
    return ErrNotImplemented();
}
ErrCode HVWFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, 0, 0);
}
// The table file name is dropped here: SaveDocumentToFile gets an empty one whatever the caller
// passed.
ErrCode HVWFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                             std::u16string_view) {
    return SaveDocumentToFile(document, file, nameFile, {});
}
ErrCode HVWFilter::BeginWrite(ModelFileRecord&) {
    return 0;
}
bool HVWFilter::HidesVisibleHydrogens() const {
    return false;
}
// 0 means that there is no options dialog, and LoadOptions takes it to mean that there are no
// stored options for that direction.
int HVWFilter::GetOptionsDialogId(bool) const {
    return 0;
}
void HVWFilter::SerializeOptions(RegistryTool&, bool) {}
void HVWFilter::ExchangeOptions(FilterOptionExchange&, bool) {}
void HVWFilter::InitOptionControls(compat::ui::Dialog&, bool) {}
std::int32_t HVWFilter::OnOptionCommand(compat::ui::Dialog&, int, int, bool) {
    return 0;
}
bool HVWFilter::IsTemplateFormat() const {
    return false;
}
bool HVWFilter::IsBinaryFormat() const {
    return (rowFlags_ & kBinaryFormat) != 0;
}
bool HVWFilter::ReservedFlagB() const {
    return (rowFlags_ & kReservedFlagB) != 0;
}
bool HVWFilter::CanSave(ViewableModel&) {
    return true;
}

// An item that cannot be loaded or is empty adds nothing and reports nothing, so a filter can end
// up with fewer extensions than its row lists, and the later ones move up an index.
void HVWFilter::AddExtensionId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kExtensionList, item) == 0 && !text.empty()) AddExtension(text);
}

// If the text is missing, the display name stays empty and no options are loaded.
void HVWFilter::SetNameId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kNameList, item) == 0 && !text.empty()) SetName(text, true);
}

void HVWFilter::AddMimeTypeId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kMimeList, item) == 0 && !text.empty()) AddMimeType(text);
}

// An index out of range gives an empty text rather than an error, so GetExtension(0) can be asked
// of a filter without extensions.
std::u16string HVWFilter::GetExtension(int i) const {
    return (i >= 0 && i < GetExtensionCount()) ? extensions[static_cast<std::size_t>(i)] : std::u16string();
}

std::u16string HVWFilter::GetMimeType(int i) const {
    return (i >= 0 && i < GetMimeTypeCount()) ? mimeTypes[static_cast<std::size_t>(i)] : std::u16string();
}

// The test for a negative index must come first, since the cast would turn it into a huge unsigned
// number.
std::uint32_t HVWFilter::GetMacType(int i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < macTypes.size()) ? macTypes[static_cast<std::size_t>(i)]
                                                                     : 0;
}

// Compares the whole extension without regard to ASCII case and strips no dot: "CML" matches
// "cml", ".cml" does not.
bool HVWFilter::HasExtension(std::u16string_view extension) const {
    for (const std::u16string& e : extensions)
        if (EqualNoCase(e, extension)) return true;
    return false;
}

void HVWFilter::AddMimeTypeA(std::string_view mime) {
    AddMimeType(compat::text::Widen(mime));
}

// The storage is used without a null test, so the caller must have begun writing on the memory
// stream, as EMFFilter::MakeRequest does.
ErrCode HVWFilter::WriteDocument(HVWDocument& document, HVWMemIO& stream) {
    return WriteDocumentDefault(document, *stream.GetStorage());
}

// The name must be set before the options are loaded, because it names their settings section.
void HVWFilter::SetName(std::u16string_view name, bool loadOptions) {
    displayName = name;
    if (loadOptions) LoadOptions();
}

// Literal texts and list items mix freely and keep the row's order: {17, 18, u"COM"} registers the
// two list items and then "COM". A row with name item 0, such as TableFilter's, sets no name and
// so loads no options.
void HVWFilter::Register(const FilterRow& row) {
    rowFlags_ = row.flags;
    for (const FilterFileType& type : row.fileTypes)
        AddMacType(type.code);
    for (const FilterText& e : row.extensions) {
        if (e.text)
            AddExtension(e.text);
        else
            AddExtensionId(e.item);
    }
    for (const FilterText& m : row.mimeTypes) {
        if (m.text)
            AddMimeType(m.text);
        else
            AddMimeTypeId(m.item);
    }
    if (row.name.text)
        SetName(row.name.text, true);
    else if (row.name.item)
        SetNameId(row.name.item);
}

// During construction the virtual calls reach only the classes built so far, so the answer depends
// on which constructor registers. For ImageFilter, CanRead is false, but CanWrite is true and the
// save dialog is 753, so its options are loaded. If the section does not open, the values set by
// the constructor remain.
void HVWFilter::LoadOptions() {
    const bool hasOptions =
        (CanRead() && GetOptionsDialogId(true) != 0) || (CanWrite() && GetOptionsDialogId(false) != 0);
    if (!hasOptions || displayName.empty()) return;
    RegistryTool store(false, {}, {});
    if (store.OpenSection(u"FileDialog\\" + displayName, true)) SerializeOptions(store, true);
}

// --- the small export filters ---

EPSFilter::EPSFilter() {
    Register(FilterRowOf<EPSFilter>());
}

ErrCode EPSFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    // The product installs the writer at start-up; without one nothing could be written, which is an error
    // rather than an empty file reported as saved. A file that cannot be written is the writer's error too.
    if (!gEPSHook) return ErrNotImplemented();
    // The writer receives a path instead of the open file, so the file is closed before the hook
    // runs.
    const std::u16string path = file.GetFullPath();
    file.Close(true);
    return gEPSHook(document, path);
}

namespace {

// A picture made by `write` into a fresh file of a folder only this user can enter, copied into the stream;
// the file and the folder are removed whatever happens.
template <class Write>
ErrCode WriteThroughPrivateFile(std::u16string_view extension, HVWStorageRecord& stream, Write&& write) {
    // Returns 0 only when the whole picture reached the stream. A cancellation by the writer is
    // passed on as it is, an error of the stream is returned, and other failures become 1.
    std::u16string folder;
    if (compat::fs::CreatePrivateFolder(compat::fs::TempFolder(), u"veranth-picture-", folder) != 0) return 1;
    const std::u16string name = folder + u"/picture." + std::u16string(extension);
    ErrCode result = 1;
    compat::fs::File file;
    // The file is created exclusively and closed at once, so that the writer can open it again by
    // name.
    if (compat::fs::CreateExclusiveFile(name, file) == 0) {
        file.Close();
        const ErrCode made = write(name);
        if (made == 0 && compat::fs::OpenFile(name, compat::fs::Access::Read,
                                              compat::fs::Disposition::OpenExisting, file) == 0) {
            result = 0;
            char block[1024];
            // got starts at the block size only to enter the loop; a short read ends it. A file of
            // 2500 bytes is read as 1024, 1024 and 452 bytes; one of 2048 needs a third read that
            // returns 0 and writes nothing.
            for (std::size_t got = sizeof block; result == 0 && got == sizeof block;) {
                if (file.Read(block, sizeof block, got) != 0)
                    result = 1;
                else if (got)
                    result = stream.Write(block, static_cast<std::uint32_t>(got));
            }
            file.Close();
        } else if (IsErrCancelled(made)) {
            result = made;
        }
        // The file goes before its folder, and on success it has already been closed above.
        compat::fs::DeleteFile(name);
    }
    compat::fs::DeleteFolder(folder);
    return result;
}

} // namespace

ErrCode EPSFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    if (!gEPSHook) return ErrNotImplemented();
    return WriteThroughPrivateFile(GetExtension(0), stream,
                                   [&](const std::u16string& path) { return gEPSHook(document, path); });
}

ErrCode QD3DMFFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    if (!gQD3DMFHook) return ErrNotImplemented();
    return gQD3DMFHook(document, stream);
}

QD3DMFFilter::QD3DMFFilter() {
    Register(FilterRowOf<QD3DMFFilter>());
}

ErrCode QD3DMFFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                                std::u16string_view) {
    if (!gQD3DMFHook) return ErrNotImplemented();
    if (ErrCode err = file.BeginWrite()) return err;
    HVWStorageRecord* storage = file.GetStorage();
    if (!storage) return ErrCannotComplete();
    const ErrCode drawn = gQD3DMFHook(document, *storage);
    // The stream is flushed and the file ended even after a failed drawing; the drawing error then
    // takes precedence over the flush error.
    const ErrCode flushed = file.GetStorage() ? file.GetStorage()->Flush() : 0;
    file.EndIO();
    return drawn ? drawn : flushed;
}

// Sets defaults only; options loaded by a later Register may replace them. TIFF starts at 300 dots
// per inch whatever the preference says, and transparency needs both a kind that supports it and
// the preference.
ImageFilter::ImageFilter(int kind, bool transparency)
    : pictureKind(kind), supportsTransparency(transparency) {
    const PreferenceSettings& preferences = *GetPreferenceSettings();
    dpi = kind == kTiffPicture ? 300 : preferences.savePictureDpi;
    jpegQuality = preferences.savePictureQuality;
    transparent = transparency && preferences.savePictureTransparent ? 1 : 0;
}

// The kind doubles as the row's variant, so a kind without an ImageFilter row throws from
// FindFilterRow.
ImageFilter::ImageFilter(int kind) : ImageFilter(kind, kind == kGifPicture || kind == kPngPicture) {
    Register(FilterRowOf<ImageFilter>(kind));
}

PictureRequest ImageFilter::MakeRequest(HVWDocument&, std::u16string path, std::u16string extension) {
    PictureRequest request;
    request.path = std::move(path);
    request.extension = std::move(extension);
    request.dpi = dpi;
    request.jpegQuality = jpegQuality;
    request.transparent = transparent != 0;
    request.colourSpace = colourSpace;
    // A rotating animation when the animation text names an axis; a fixed scale takes the screen's
    // resolution.
    if (const char16_t axis = AnimationAxis(animation)) {
        request.axis = axis;
        request.frames = frameCount;
    }
    // The scale and the resolution exclude each other: with a dpi of 300 and a fixed scale of 36
    // the request carries scale 36 and dpi 0.
    if (useFixedScale) {
        request.fixedScale = fixedScale;
        request.dpi = 0;
    }
    return request;
}

ErrCode ImageFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                               HVWFileInfo& nameFile, std::u16string_view) {
    // The product installs the hook at start-up; a picture that nobody can render is an error, not an
    // empty file reported as saved.
    if (!gPictureHook) return ErrNotImplemented();
    const std::u16string path = file.GetFullPath();
    // The file may be written under a temporary name: the format comes from the name it will bear.
    const std::u16string target = nameFile.GetFullPath().empty() ? path : nameFile.GetFullPath();
    // A temporary path ending in ".tmp" with the final name "x.png" gives the format "png"; a name
    // without a dot falls back to the filter's first extension.
    const std::size_t dot = target.rfind(u'.');
    const PictureRequest request =
        MakeRequest(document, path, dot == std::u16string::npos ? GetExtension(0) : target.substr(dot + 1));
    file.Close(true);
    const ErrCode err = gPictureHook(document, request);
    // The caller can tell only success, cancellation and failure apart; the hook's other codes
    // become 1.
    return err == 0 || IsErrCancelled(err) ? err : 1;
}

ErrCode ImageFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    if (!gPictureHook) return ErrNotImplemented();
    // A folder only this user can enter, with a fresh name: no other program can choose, replace or read the
    // picture while it is made.
    const std::u16string extension = GetExtension(0);
    // The request can be made only once the temporary path is known. MakeRequest is virtual, so an
    // EMF written as data gets its embedded model here too.
    return WriteThroughPrivateFile(extension, stream, [&](const std::u16string& path) {
        return gPictureHook(document, MakeRequest(document, path, extension));
    });
}

// Goes through the protected constructor because the public one would look for an ImageFilter row
// with variant 51, and there is none.
AVIFilter::AVIFilter() : ImageFilter(kMoviePicture, false) {
    // The movie's own options, loaded over its defaults.
    axisText = u"Y";
    Register(FilterRowOf<AVIFilter>());
}

PictureRequest AVIFilter::MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) {
    PictureRequest request = ImageFilter::MakeRequest(document, std::move(path), std::move(extension));
    // Clears what the base request may have set for still pictures and puts back the dpi that a
    // fixed scale would have zeroed. The default options ask for 5 frames a second over 30 seconds
    // at 20 degrees a second, which makes 150 frames 4 degrees apart.
    request.frames = 0;
    request.fixedScale = 0;
    request.dpi = dpi;
    request.framesPerSecond = smoothness;
    request.degreesPerSecond = speed;
    request.seconds = length;
    request.axis = axisText.empty() ? u'Y' : axisText.front();
    return request;
}

// Registered while the filter still answers as a picture writer, so that both metafiles load the picture
// options of their sections as the other picture filters do.
WMForEMFFilter::WMForEMFFilter(const FilterRow& row, int kind, bool transparency)
    : ImageFilter(kind, transparency) {
    Register(row);
}

WMFFilter::WMFFilter() : WMForEMFFilter(FilterRowOf<WMFFilter>(), kWmfPicture, false) {}

EMFFilter::EMFFilter() : WMForEMFFilter(FilterRowOf<EMFFilter>(), kEmfPicture, true) {}

ErrCode WMForEMFFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    // A metafile is read whole; one beyond the readers' limit is no picture this control wrote.
    if (size > (std::int64_t{1} << 30)) return ErrCustomMessage();
    std::string bytes;
    if (size > 0)
        if (ErrCode err = ReadBytes(stream, bytes, static_cast<std::uint32_t>(size))) return err;
    MetafileEmbeddedData data;
    // The walk with an empty callback only checks that the records are well formed, before data is
    // collected from them.
    if (IsEnhanced()) {
        if (!compat::metafile::WalkEnhMetafile(bytes, [](const compat::metafile::MetaRecord&) {}))
            return ErrCustomMessage();
        data.CollectFromEnhMetafile(bytes);
    } else {
        // A metafile file, or the stored picture form: two 32-bit frame values before the metafile bits.
        std::string_view bits = bytes;
        // The bytes are tried as they stand first, and the 8-byte prefix is skipped only if that
        // fails. bits is a view into bytes, so bytes must outlive it.
        if (!compat::metafile::WalkMetafile(bits, [](const compat::metafile::MetaRecord&) {})) {
            if (bits.size() < 8) return ErrCustomMessage();
            bits.remove_prefix(8);
            if (!compat::metafile::WalkMetafile(bits, [](const compat::metafile::MetaRecord&) {}))
                return ErrCustomMessage();
        }
        data.CollectFromMetafile(bits);
    }
    // A valid metafile that yields no model gives a different error from a malformed one.
    return ModelFromEmbeddedData(model, data) ? 0 : ErrNotImplemented();
}

PictureRequest EMFFilter::MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) {
    PictureRequest request = ImageFilter::MakeRequest(document, std::move(path), std::move(extension));
    // The model goes along as the control's own compound block, so that the picture opens as the model.
    HVWMemIO memory;
    memory.BeginWrite();
    // If the model cannot be written, embedded is left unset and the picture is still exported,
    // without the model.
    if (WriteVrtDocument(document, *memory.GetStorage()) == 0) request.embedded = "VRNT" + memory.buffer;
    return request;
}

bool ModelFromEmbeddedData(ViewableModel& model, const MetafileEmbeddedData& data) {
    // A compound block decides the result alone: if the first one cannot be read or built, the
    // legacy texts are not tried.
    if (!data.pieces.empty()) {
        Compound compound;
        if (compound.ReadEmbedded(data.pieces.front()) != 0) return false;
        return BuildModelFromCompound(model, compound) == 0;
    }
    // The first text that is not empty is final too; sketchData is reached only when legacyData is
    // empty.
    for (const std::string* text : {&data.legacyData, &data.sketchData}) {
        if (text->empty()) continue;
        HVWMemIO memory;
        memory.BeginRead(*text);
        return ReadModelThroughCore(model, *memory.GetStorage()) == 0;
    }
    return false;
}

void SetPictureExportHook(PictureExportHook hook) {
    gPictureHook = hook;
}

TableFilter::TableFilter() {
    Register(FilterRowOf<TableFilter>());
}

void SetEPSExportHook(EPSExportHook hook) {
    gEPSHook = hook;
}
void SetQD3DMFExportHook(QD3DMFExportHook hook) {
    gQD3DMFHook = hook;
}

// --- the list ---

ErrCode CreateFilterList(HVWFilterList*& list) {
    // The nothrow form turns a failed allocation into an error code instead of an exception.
    list = new (std::nothrow) HVWFilterList();
    return list ? 0 : 8;
}

// The list takes ownership of the new filters; ShutdownFilterModule deletes those of the module's
// own list.
void BuildFilterList(HVWFilterList& list) {
    for (const FilterRow& row : FilterRows())
        list.push_back(row.make(row.variant));
}

// The comparison is exact, unlike that of extensions: "image/PNG" does not find "image/png".
HVWFilter* FindFilterByMimeType(const HVWFilterList& list, std::u16string_view mime) {
    for (HVWFilter* f : list)
        for (const std::u16string& m : f->mimeTypes)
            if (m == mime) return f;
    return nullptr;
}

HVWFilter* FindFilterByExtension(const HVWFilterList& list, std::u16string_view extension,
                                 const HVWFilter* after) {
    std::size_t start = 0;
    // Passing the previous result as after continues the search behind it, so a caller can visit
    // all filters that share an extension. A filter not in the list ends the search instead of
    // restarting it.
    if (after) {
        std::size_t k = 0;
        while (k < list.size() && list[k] != after)
            ++k;
        if (k == list.size()) return nullptr;
        start = k + 1;
    }
    for (std::size_t k = start; k < list.size(); ++k)
        if (list[k]->HasExtension(extension)) return list[k];
    return nullptr;
}

std::vector<HVWFilter*> FindFiltersByContent(const HVWFilterList& list, std::string_view head) {
    std::vector<std::string_view> lines;
    // Blank lines are kept, because the molfile test below counts lines from the top and header
    // lines may be empty. A last line without a newline ends at the end of head.
    for (std::size_t at = 0; at < head.size();) {
        const std::size_t end = std::min(head.find('\n', at), head.size());
        std::string_view line = head.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    auto anyLine = [&](auto&& test) { return std::any_of(lines.begin(), lines.end(), test); };
    auto startsWith = [](std::string_view text, std::string_view prefix) {
        return text.substr(0, prefix.size()) == prefix;
    };
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    const std::string_view body = first == std::string_view::npos ? std::string_view() : head.substr(first);
    // The counts line is the fourth line, index 3. Both versions lead to MDLFilter(1), and a head
    // that also holds a "$$$$" line yields SDFilter first and then MDLFilter(1).
    const bool molfile = lines.size() >= 4 && (lines[3].find("V2000") != std::string_view::npos ||
                                               lines[3].find("V3000") != std::string_view::npos);
    const bool records = molfile && anyLine([](std::string_view l) { return l.substr(0, 4) == "$$$$"; });
    const std::pair<bool, const char*> kinds[] = {
        {records, "SDFilter"},
        {molfile, "MDLFilter(1)"},
        {anyLine([&](std::string_view l) { return startsWith(l, "@<TRIPOS>"); }), "SYBYLMol2Filter"},
        {startsWith(body, "data_") && head.find("_atom_site.") != std::string_view::npos, "CIFFilter"},
        {startsWith(body, "<") && (body.find("<cml") != std::string_view::npos ||
                                   body.find("<molecule") != std::string_view::npos),
         "CMLFilter"},
        {startsWith(body, "InChI="), "InChIFilter"},
        // Atom records with their coordinates in the columns of the format (an mmCIF row begins "ATOM" too).
        {anyLine([&](std::string_view l) {
             // PDB coordinates are three fields of width 8 with three decimals, starting at
             // indices 30, 38 and 46, so their points fall at 34, 42 and 50. The length test must
             // precede these accesses.
             return (startsWith(l, "ATOM  ") || startsWith(l, "HETATM")) && l.size() >= 54 && l[34] == '.' &&
                    l[42] == '.' && l[50] == '.';
         }),
         "PDBFilter"},
    };
    std::vector<HVWFilter*> filters;
    // The order of kinds is the order of the result, and each kind adds at most one filter, the
    // first readable one whose class name matches exactly.
    for (const auto& [shown, className] : kinds) {
        if (!shown) continue;
        for (HVWFilter* f : list)
            if (f->CanRead() && std::string_view(f->GetClassName()) == className) {
                filters.push_back(f);
                break;
            }
    }
    return filters;
}

// n counts from 1; since count is raised before the comparison, 0 and negative numbers find
// nothing.
HVWFilter* FindNthTemplateFilter(const HVWFilterList& list, std::int32_t n) {
    std::int16_t count = 0;
    for (HVWFilter* f : list) {
        if (!f->IsTemplateFormat()) continue;
        ++count;
        if (count == n) return f;
    }
    return nullptr;
}

HVWFilterList* GetFilterList() {
    return gList;
}

ErrCode InitFilterModule() {
    // A repeated call does nothing and reports success. gList is set only after the list has been
    // built, so a failed creation leaves the module ready for another attempt.
    if (gList) return 0;
    SetDecimalSeparator('.');
    InitFieldTables(); // the model records in compounds are typed tables
    HVWFilterList* list = nullptr;
    if (ErrCode err = CreateFilterList(list)) return err;
    BuildFilterList(*list);
    gList = list;
    gRegistered.assign(list->begin(), list->end());
    SetFileTypeFilterList(&gRegistered);
    SetCompoundStreamReader(&ReadCompoundStreamAnyVersion);
    SetCompoundViewSettingsReader(&ReadCompoundViewSettings);
    return 0;
}

void ShutdownFilterModule() {
    if (!gList) return;
    // The file layer and the compound readers are disconnected before any filter is deleted, so
    // that the registered list never holds dangling pointers. Setting gList to null at the end
    // lets InitFilterModule run again.
    SetFileTypeFilterList(nullptr);
    SetCompoundStreamReader(nullptr);
    SetCompoundViewSettingsReader(nullptr);
    gRegistered.clear();
    for (HVWFilter* f : *gList)
        delete f;
    delete gList;
    gList = nullptr;
}
