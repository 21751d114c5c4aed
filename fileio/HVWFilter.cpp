#include "fileio/HVWFilter.h"

#include <memory>
#include <new>

#include "compat/fs/Fs.h"
#include "compat/metafile/Metafile.h"
#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/MetafileEmbeddedData.h"
#include "fileio/ModelCompound.h"
#include "fileio/VrtFilter.h"
#include "fileio/filters/FormatFilters.h"
#include "fileio/filters/VrxMLFilter.h"
#include "model/containers/ViewableModel.h"
#include "model/records/Compound.h"
#include "platform/CompoundImage.h"
#include "platform/DecimalSeparator.h"
#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kNameList = 527;
constexpr int kExtensionList = 528;
constexpr int kMimeList = 534;
constexpr int kTiffPicture = 49;
constexpr int kMoviePicture = 51;

EPSExportHook gEPSHook = nullptr;
QD3DMFExportHook gQD3DMFHook = nullptr;
PictureExportHook gPictureHook = nullptr;

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (Lower(a[k]) != Lower(b[k])) return false;
    return true;
}

// An item of a string list given by number, or a literal text.
struct Ref {
    Ref(int id) : id(id) {}
    Ref(const char16_t* text) : text(text) {}
    int id = 0;
    const char16_t* text = nullptr;
};

// A row of the list. A format with a class of its own (fileio/filters/) keeps only its place here and
// registers itself; any other row registers its names and answers with the base behaviour until the
// format's own filter replaces it.
struct ListedSpec {
    const char* className;
    Ref name;
    std::vector<std::uint32_t> macTypes;
    std::vector<Ref> extensions;
    std::vector<Ref> mimeTypes;
};

class ListedFilter : public HVWFilter {
public:
    explicit ListedFilter(const ListedSpec& spec) : className_(spec.className) {
        if (spec.name.text)
            SetName(spec.name.text, true);
        else if (spec.name.id)
            SetNameId(spec.name.id);
        for (std::uint32_t t : spec.macTypes)
            AddMacType(t);
        for (const Ref& e : spec.extensions) {
            if (e.text)
                AddExtension(e.text);
            else
                AddExtensionId(e.id);
        }
        for (const Ref& m : spec.mimeTypes) {
            if (m.text)
                AddMimeType(m.text);
            else
                AddMimeTypeId(m.id);
        }
        const std::string_view n = className_;
        binary_ = n == "ImageFilter" || n == "EMFFilter" || n == "WMFFilter" || n == "AVIFilter";
        reservedA_ = n == "SYBYLMol2Filter";
        reservedB_ = n == "VrxMLFilter";
    }
    bool IsBinaryFormat() const override { return binary_; }
    bool ReservedFlagA() const override { return reservedA_; }
    bool ReservedFlagB() const override { return reservedB_; }
    const char* GetClassName() const override { return className_; }

private:
    const char* className_;
    bool binary_ = false, reservedA_ = false, reservedB_ = false;
};

std::uint32_t Code(const char (&s)[5]) {
    return MakeFourCC(s);
}

const std::vector<ListedSpec>& TextFormatRows() {
    static const std::vector<ListedSpec> rows = {
        {"AlchemyFilter", 8, {Code("TEXT"), Code("Alch")}, {7, 29}, {5}},
        {"Cart1Filter", 9, {Code("TEXT"), Code("Crt1")}, {8}, {6}},
        {"Cart2Filter", 10, {Code("TEXT"), Code("Crt2")}, {9}, {7}},
        {"CCDBFilter", 11, {Code("TEXT"), Code("CCDB")}, {10, 11}, {8}},
        {"PLXFilter", 0, {}, {}, {}},
        {"PLXMLFilter", 0, {}, {}, {}},
        {"CMLFilter", 0, {}, {}, {}},
        {"ConnectionFilter", 0, {}, {}, {}},
        {"GamessFilter", 18, {Code("TEXT"), Code("GAME")}, {22}, {12}},
        {"GaussianFilter", 15, {Code("TEXT"), Code("GAUS")}, {17, 18}, {9}},
        {"FChkFilter", 16, {Code("TEXT"), Code("FChk")}, {19, 20}, {10}},
        {"CubeFilter", 17, {Code("TEXT"), Code("GCub")}, {21}, {11}},
        {"InternalFilter", 19, {Code("TEXT"), Code("IntC")}, {23}, {13}},
        {"ISISSKCFilter", 0, {}, {}, {}},
        {"ISISTGFFilter", 0, {}, {}, {}},
        {"MacroModelFilter", 22, {Code("TEXT"), Code("McMd")}, {26, 27, 28}, {14}},
        {"MDLFilter(1)", 0, {}, {}, {}},
        {"MDLFilter(2)", 0, {}, {}, {}},
        {"CIFFilter", 29, {Code("TEXT"), Code("mCIF")}, {38}, {19}},
        {"ChemNoteFilter", 0, {}, {}, {}},
        {"MOPACFilter", 26, {Code("TEXT"), Code("Mopc")}, {31, 11, 33, 34}, {15}},
        {"GPTFilter", 27, {Code("TEXT"), Code("MGpt")}, {35}, {16}},
        {"PDBFilter", 28, {Code("TEXT"), Code("PDBk")}, {36, 37}, {17, 18}},
        {"ROSDALFilter", 31, {Code("TEXT")}, {40}, {}},
        {"MaestroFilter", 30, {Code("TEXT"), Code("Maes")}, {39}, {20}},
        {"SDFilter", 0, {}, {}, {}},
        {"SMDFilter", 0, {}, {}, {}},
        {"SYBYLMolFilter", 36, {Code("TEXT"), Code("SbMl")}, {45}, {21}},
        {"SYBYLMol2Filter", 37, {Code("TEXT"), Code("SbM2")}, {46, 47, 48}, {22}},
        {"TinkerFilter(19)", 38, {Code("TNKR"), Code("TEXT")}, {49}, {}},
        {"TinkerFilter(20)", 39, {Code("TNK3"), Code("TEXT")}, {49}, {}},
        {"TinkerFilter(21)", 40, {Code("TNK3"), Code("TEXT")}, {49}, {}},
        {"SMILESFilter", 0, {}, {}, {}},
        {"InChIFilter", 0, {}, {}, {}},
        {"ImageFilter", 43, {Code("PICT")}, {54}, {23}},
        {"EMFFilter", 42, {Code("PICT")}, {53}, {}},
        {"WMFFilter", 41, {Code("PICT")}, {52}, {}},
        {"ImageFilter", 46, {Code("GIFf")}, {50}, {}},
        {"ImageFilter", 47, {Code("Jpeg")}, {51}, {24}},
        {"ImageFilter", 50, {Code("PNGf")}, {57}, {}},
    };
    return rows;
}

// The picture rows: GIF and PNG keep a transparent background.
HVWFilter* MakeImageFilter(const ListedSpec& spec) {
    const int name = spec.name.id;
    return new ImageFilter(name, spec.macTypes.front(), spec.extensions.front().id, name == 46 || name == 50,
                           spec.mimeTypes.empty() ? 0 : spec.mimeTypes.front().id);
}

HVWFilterList* gList = nullptr;
FileTypeFilterList gRegistered;

} // namespace

// --- HVWFilter ---

HVWFilter::HVWFilter() = default;
HVWFilter::~HVWFilter() = default;

bool HVWFilter::CanRead() const {
    return false;
}
bool HVWFilter::ReservedFlagA() const {
    return false;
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
    return false;
}
bool HVWFilter::ReservedFlagB() const {
    return false;
}
bool HVWFilter::CanSave(ViewableModel&) {
    return true;
}

void HVWFilter::AddExtensionId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kExtensionList, item) == 0 && !text.empty()) AddExtension(text);
}

void HVWFilter::SetNameId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kNameList, item) == 0 && !text.empty()) SetName(text, true);
}

void HVWFilter::AddMimeTypeId(int item) {
    std::u16string text;
    if (TryLoadIndexedString(text, kMimeList, item) == 0 && !text.empty()) AddMimeType(text);
}

std::u16string HVWFilter::GetExtension(int i) const {
    return (i >= 0 && i < GetExtensionCount()) ? extensions[static_cast<std::size_t>(i)] : std::u16string();
}

std::u16string HVWFilter::GetMimeType(int i) const {
    return (i >= 0 && i < GetMimeTypeCount()) ? mimeTypes[static_cast<std::size_t>(i)] : std::u16string();
}

std::uint32_t HVWFilter::GetMacType(int i) const {
    return (i >= 0 && static_cast<std::size_t>(i) < macTypes.size()) ? macTypes[static_cast<std::size_t>(i)]
                                                                     : 0;
}

bool HVWFilter::HasExtension(std::u16string_view extension) const {
    for (const std::u16string& e : extensions)
        if (EqualNoCase(e, extension)) return true;
    return false;
}

void HVWFilter::AddMimeTypeA(std::string_view mime) {
    AddMimeType(compat::text::Widen(mime));
}

ErrCode HVWFilter::WriteDocument(HVWDocument& document, HVWMemIO& stream) {
    return WriteDocumentDefault(document, *stream.GetStorage());
}

void HVWFilter::SetName(std::u16string_view name, bool loadOptions) {
    displayName = name;
    if (loadOptions) LoadOptions();
}

void HVWFilter::LoadOptions() {
    const bool hasOptions =
        (CanRead() && GetOptionsDialogId(true) != 0) || (CanWrite() && GetOptionsDialogId(false) != 0);
    if (!hasOptions || displayName.empty()) return;
    RegistryTool store(false, {}, {});
    if (store.OpenSection(u"FileDialog\\" + displayName, true)) SerializeOptions(store, true);
}

// --- the small export filters ---

EPSFilter::EPSFilter() {
    SetNameId(7);
    AddMacType(MakeFourCC("EPSF"));
    AddExtensionId(16);
}

ErrCode EPSFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    // The product installs the writer at start-up; without one nothing could be written, which is an error
    // rather than an empty file reported as saved. A file that cannot be written is the writer's error too.
    if (!gEPSHook) return ErrNotImplemented();
    const std::u16string path = file.GetFullPath();
    file.Close(true);
    return gEPSHook(document, path);
}

namespace {

// A picture made by `write` into a fresh file of a folder only this user can enter, copied into the stream;
// the file and the folder are removed whatever happens.
template <class Write>
ErrCode WriteThroughPrivateFile(std::u16string_view extension, HVWStorageRecord& stream, Write&& write) {
    std::u16string folder;
    if (compat::fs::CreatePrivateFolder(compat::fs::TempFolder(), u"veranth-picture-", folder) != 0) return 1;
    const std::u16string name = folder + u"/picture." + std::u16string(extension);
    ErrCode result = 1;
    compat::fs::File file;
    if (compat::fs::CreateExclusiveFile(name, file) == 0) {
        file.Close();
        const ErrCode made = write(name);
        if (made == 0 && compat::fs::OpenFile(name, compat::fs::Access::Read,
                                              compat::fs::Disposition::OpenExisting, file) == 0) {
            result = 0;
            char block[1024];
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
    SetNameId(48);
    AddMacType(MakeFourCC("3DMF"));
    AddExtensionId(55);
}

ErrCode QD3DMFFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                                std::u16string_view) {
    if (!gQD3DMFHook) return ErrNotImplemented();
    if (ErrCode err = file.BeginWrite()) return err;
    HVWStorageRecord* storage = file.GetStorage();
    if (!storage) return ErrCannotComplete();
    const ErrCode drawn = gQD3DMFHook(document, *storage);
    const ErrCode flushed = file.GetStorage() ? file.GetStorage()->Flush() : 0;
    file.EndIO();
    return drawn ? drawn : flushed;
}

ImageFilter::ImageFilter(int nameIndex, std::uint32_t macType, int extensionIndex, bool transparency,
                         int mimeIndex)
    : pictureKind(nameIndex), supportsTransparency(transparency) {
    const PreferenceSettings& preferences = *GetPreferenceSettings();
    dpi = nameIndex == kTiffPicture ? 300 : preferences.savePictureDpi;
    jpegQuality = preferences.savePictureQuality;
    transparent = transparency && preferences.savePictureTransparent ? 1 : 0;
    if (nameIndex == kMoviePicture) {
        // The movie filter keeps other options: it loads them itself once it is made.
        std::u16string text;
        if (TryLoadIndexedString(text, kNameList, nameIndex) == 0 && !text.empty()) SetName(text, false);
    } else {
        SetNameId(nameIndex);
    }
    AddMacType(macType);
    AddExtensionId(extensionIndex);
    if (mimeIndex) AddMimeTypeId(mimeIndex);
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
    const std::size_t dot = target.rfind(u'.');
    const PictureRequest request =
        MakeRequest(document, path, dot == std::u16string::npos ? GetExtension(0) : target.substr(dot + 1));
    file.Close(true);
    const ErrCode err = gPictureHook(document, request);
    return err == 0 || IsErrCancelled(err) ? err : 1;
}

ErrCode ImageFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    if (!gPictureHook) return ErrNotImplemented();
    // A folder only this user can enter, with a fresh name: no other program can choose, replace or read the
    // picture while it is made.
    const std::u16string extension = GetExtension(0);
    return WriteThroughPrivateFile(extension, stream, [&](const std::u16string& path) {
        return gPictureHook(document, MakeRequest(document, path, extension));
    });
}

AVIFilter::AVIFilter() : ImageFilter(kMoviePicture, MakeFourCC("MooV"), 59, false, 0) {
    axisText = u"Y";
    LoadOptions();
}

PictureRequest AVIFilter::MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) {
    PictureRequest request = ImageFilter::MakeRequest(document, std::move(path), std::move(extension));
    request.frames = 0;
    request.fixedScale = 0;
    request.dpi = dpi;
    request.framesPerSecond = smoothness;
    request.degreesPerSecond = speed;
    request.seconds = length;
    request.axis = axisText.empty() ? u'Y' : axisText.front();
    return request;
}

WMForEMFFilter::WMForEMFFilter(int nameIndex, std::uint32_t macType, int extensionIndex, bool transparency)
    : ImageFilter(nameIndex, macType, extensionIndex, transparency, 0) {}

ErrCode WMForEMFFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    // A metafile is read whole; one beyond the readers' limit is no picture this control wrote.
    if (size > (std::int64_t{1} << 30)) return ErrCustomMessage();
    std::string bytes;
    if (size > 0)
        if (ErrCode err = ReadBytes(stream, bytes, static_cast<std::uint32_t>(size))) return err;
    MetafileEmbeddedData data;
    if (IsEnhanced()) {
        if (!compat::metafile::WalkEnhMetafile(bytes, [](const compat::metafile::MetaRecord&) {}))
            return ErrCustomMessage();
        data.CollectFromEnhMetafile(bytes);
    } else {
        // A metafile file, or the stored picture form: two 32-bit frame values before the metafile bits.
        std::string_view bits = bytes;
        if (!compat::metafile::WalkMetafile(bits, [](const compat::metafile::MetaRecord&) {})) {
            if (bits.size() < 8) return ErrCustomMessage();
            bits.remove_prefix(8);
            if (!compat::metafile::WalkMetafile(bits, [](const compat::metafile::MetaRecord&) {}))
                return ErrCustomMessage();
        }
        data.CollectFromMetafile(bits);
    }
    return ModelFromEmbeddedData(model, data) ? 0 : ErrNotImplemented();
}

PictureRequest EMFFilter::MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) {
    PictureRequest request = ImageFilter::MakeRequest(document, std::move(path), std::move(extension));
    // The model goes along as the control's own compound block, so that the picture opens as the model.
    HVWMemIO memory;
    memory.BeginWrite();
    if (WriteVrtDocument(document, *memory.GetStorage()) == 0) request.embedded = "VRNT" + memory.buffer;
    return request;
}

bool ModelFromEmbeddedData(ViewableModel& model, const MetafileEmbeddedData& data) {
    if (!data.pieces.empty()) {
        Compound compound;
        if (compound.ReadEmbedded(data.pieces.front()) != 0) return false;
        return BuildModelFromCompound(model, compound) == 0;
    }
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
    AddMacType(MakeFourCC("VRTS"));
    AddExtensionId(5);
}

void SetEPSExportHook(EPSExportHook hook) {
    gEPSHook = hook;
}
void SetQD3DMFExportHook(QD3DMFExportHook hook) {
    gQD3DMFHook = hook;
}

// --- the list ---

ErrCode CreateFilterList(HVWFilterList*& list) {
    list = new (std::nothrow) HVWFilterList();
    return list ? 0 : 8;
}

void BuildFilterList(HVWFilterList& list) {
    list.push_back(new VrxMLFilter());
    list.push_back(new VrtFilter(45));
    list.push_back(new VrtFilter(44));
    list.push_back(new VrtTemplateFilter());
    // A row whose format has a class of its own is made by that class, which registers itself.
    for (const ListedSpec& spec : TextFormatRows()) {
        HVWFilter* own = MakeFormatFilter(spec.className);
        if (!own && std::string_view(spec.className) == "ImageFilter") own = MakeImageFilter(spec);
        if (!own && std::string_view(spec.className) == "EMFFilter") own = new EMFFilter();
        if (!own && std::string_view(spec.className) == "WMFFilter") own = new WMFFilter();
        list.push_back(own ? own : new ListedFilter(spec));
    }
    list.push_back(new EPSFilter());
    list.push_back(new QD3DMFFilter());
    list.push_back(MakeImageFilter({"ImageFilter", kTiffPicture, {Code("TIFF")}, {56}, {}}));
    list.push_back(new AVIFilter());
    list.push_back(new TableFilter());
    // The picture, movie and vector formats answer to their common MIME types too, so that a page can ask
    // for any of them as data.
    static const struct {
        const char16_t* extension;
        const char16_t* mime;
    } kExportMimeTypes[] = {{u"EMF", u"image/emf"},
                            {u"WMF", u"image/wmf"},
                            {u"GIF", u"image/gif"},
                            {u"PNG", u"image/png"},
                            {u"TIF", u"image/tiff"},
                            {u"AVI", u"video/x-msvideo"},
                            {u"EPS", u"application/postscript"},
                            {u"3DM", u"x-world/x-3dmf"}};
    for (HVWFilter* filter : list) {
        if (!filter->mimeTypes.empty() || filter->GetExtensionCount() == 0) continue;
        for (const auto& row : kExportMimeTypes)
            if (filter->GetExtension(0) == row.extension) filter->AddMimeType(row.mime);
    }
}

HVWFilter* FindFilterByMimeType(const HVWFilterList& list, std::u16string_view mime) {
    for (HVWFilter* f : list)
        for (const std::u16string& m : f->mimeTypes)
            if (m == mime) return f;
    return nullptr;
}

HVWFilter* FindFilterByExtension(const HVWFilterList& list, std::u16string_view extension,
                                 const HVWFilter* after) {
    std::size_t start = 0;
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
    SetFileTypeFilterList(nullptr);
    SetCompoundStreamReader(nullptr);
    SetCompoundViewSettingsReader(nullptr);
    gRegistered.clear();
    for (HVWFilter* f : *gList)
        delete f;
    delete gList;
    gList = nullptr;
}
