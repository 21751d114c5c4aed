// The file filter base class: every file format of the control is one object of a class derived from
// HVWFilter. A filter carries a display name, the extensions, four-character file types and MIME types it
// claims, and the virtual operations through which documents are read from and written to files and byte
// streams. What a filter is registered under comes from its row of the registration table (FilterRows.h).
// The base implementations of the read and write paths live in FilterReadWrite.cpp and FillRecord.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/PictureExport.h"
#include "model/records/ModelOutputFilter.h"
#include "platform/ErrorCodes.h"
#include "platform/FileTypeFilters.h"

class Atom;
class HVWDocument;
class HVWFileInfo;
class HVWMemIO;
class HVWStorageRecord;
class RegistryTool;
class ViewableModel;
struct BuildingOptions;
struct FilterRow;
struct ModelFileRecord;

namespace compat::ui {
class Dialog;
}

// The dialog data exchange that the file dialogs hand to a filter's option operations.
struct FilterOptionExchange {
    compat::ui::Dialog& dialog;
    bool saveAndValidate = false; // true: controls to members
};

class HVWFilter : public FileTypeFilter, public ModelOutputFilter {
public:
    HVWFilter();
    ~HVWFilter() override;
    HVWFilter(const HVWFilter&) = delete;
    HVWFilter& operator=(const HVWFilter&) = delete;

    // --- virtual operations, in slot order ---
    virtual bool CanRead() const;
    // ReservedFlagA, IsBinaryFormat and ReservedFlagB answer the flags of the filter's row.
    virtual bool ReservedFlagA() const;
    virtual ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream);
    virtual ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions* options);
    virtual ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream);
    virtual ErrCode OpenFile(HVWDocument& document, HVWFileInfo& file);
    virtual bool CanWrite() const;
    virtual ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream);
    virtual ErrCode WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view title,
                               std::u16string_view tableFile);
    virtual ErrCode WriteDocument(HVWDocument& document, HVWStorageRecord& stream, std::int16_t listId,
                                  std::int16_t item);
    virtual ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream);
    virtual ErrCode SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                       std::u16string_view tableFile);
    virtual ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                              std::u16string_view tableFile);
    virtual ErrCode BeginWrite(ModelFileRecord& record);
    virtual bool HidesVisibleHydrogens() const;
    virtual void CollectVisibleHydrogens(ViewableModel& model, std::vector<Atom*>& atoms);
    virtual int GetOptionsDialogId(bool forRead) const;
    virtual void SerializeOptions(RegistryTool& store, bool load);
    virtual void ExchangeOptions(FilterOptionExchange& exchange, bool forRead);
    virtual void InitOptionControls(compat::ui::Dialog& dialog, bool forRead);
    virtual std::int32_t OnOptionCommand(compat::ui::Dialog& dialog, int command, int notification,
                                         bool forRead);
    bool IsTemplateFormat() const override;
    virtual bool IsBinaryFormat() const;
    virtual bool ReservedFlagB() const;
    virtual bool CanSave(ViewableModel& model);
    virtual ErrCode FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile);
    virtual void AddExtensionId(int item);
    virtual void SetNameId(int item);
    virtual void AddMimeTypeId(int item);

    // The class name of the filter, for diagnostics and tests.
    virtual const char* GetClassName() const { return "HVWFilter"; }

    // --- FileTypeFilter and ModelOutputFilter ---
    std::u16string GetExtension(int i) const override;
    bool HasExtension(std::u16string_view extension) const override;
    std::uint32_t GetFileTypeCode(int i) const override { return GetMacType(i); }
    ErrCode WriteDocument(HVWDocument& document, HVWMemIO& stream) override;

    // --- non-virtual members ---
    std::u16string GetName() const { return displayName; }
    void SetName(std::u16string_view name, bool loadOptions);
    void LoadOptions();
    int GetExtensionCount() const { return static_cast<int>(extensions.size()); }
    std::u16string GetMimeType(int i) const;
    int GetMimeTypeCount() const { return static_cast<int>(mimeTypes.size()); }
    std::uint32_t GetMacType(int i) const;
    void AddExtension(std::u16string_view extension) { extensions.emplace_back(extension); }
    void AddMimeType(std::u16string_view mime) { mimeTypes.emplace_back(mime); }
    void AddMimeTypeA(std::string_view mime);
    void AddMacType(std::uint32_t type) { macTypes.push_back(type); }

    std::vector<std::u16string> extensions;
    std::vector<std::uint32_t> macTypes;
    std::vector<std::u16string> mimeTypes;
    std::uint8_t detectFormat = 1;
    std::uint8_t listed = 1;
    // Written by each FillRecord: the record index of every model atom (-1 when not written), and the
    // model atoms in record order.
    std::vector<std::int32_t> atomToRecord;
    std::vector<Atom*> recordAtoms;
    std::u16string displayName;
    // False after a ReadModel whose file leaves its atoms' open valences as they are (a crystal's sites, a
    // calculation's coordinates): a paste of what it read fills none either.
    bool lastReadFillsValences = true;

protected:
    // Takes the names, file types, extensions, MIME types and flags of the row, the display name last, so
    // that the options stored under it are loaded (through the virtual operations of the class being
    // constructed: each filter calls it from the constructor that knows its options).
    void Register(const FilterRow& row);

private:
    unsigned rowFlags_ = 0;
};

// The export filters of this layer: EPS and text 3D metafiles go through the view (which registers the
// writers), the table file only claims its extension.
class EPSFilter : public HVWFilter {
public:
    EPSFilter();
    bool CanWrite() const override { return true; }
    // The EPS as data: written into a file of a private temporary folder, copied into the stream, and the
    // file and folder removed.
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "EPSFilter"; }
};

class QD3DMFFilter : public HVWFilter {
public:
    QD3DMFFilter();
    bool CanWrite() const override { return true; }
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "QD3DMFFilter"; }
};

// The bitmap picture filters (BMP, GIF, JPEG, PNG, TIFF): writing renders the view of the document's model
// into the file through the picture hook of the rendering layer, at the filter's resolution, JPEG quality
// and transparency, optionally at a fixed scale or as a rotating animation. Reading is not offered. The
// options live in the filter's settings section and in the save dialog's options panel 753.
class ImageFilter : public HVWFilter {
public:
    // `kind` is the picture's display name in list 527 and the variant of its row: 43 BMP, 46 GIF, 47 JPEG,
    // 50 PNG, 49 TIFF. GIF and PNG keep a transparent background.
    explicit ImageFilter(int kind);
    bool CanWrite() const override { return true; }
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 0 : 753; }
    // "DPI", "JPEG Quality", "Transparent" (filters that support it), "NumFrames", "Animation", "FixedScale"
    // and "UseFixedScale".
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    void InitOptionControls(compat::ui::Dialog& dialog, bool forRead) override;
    // The panel's up-down arrows (the notification is the arrow's delta; the upper arrow raises the value)
    // and the animation list; a step out of range beeps and changes nothing. 1 for the panel's controls, else
    // 0.
    std::int32_t OnOptionCommand(compat::ui::Dialog& dialog, int command, int notification,
                                 bool forRead) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // The picture as data: rendered into a file of a private temporary folder, copied into the stream, and
    // the file and folder removed.
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    const char* GetClassName() const override { return "ImageFilter"; }

    // The request for this filter's picture at the path (the format taken from `extension`).
    virtual PictureRequest MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension);

    std::int32_t pictureKind;
    std::int32_t dpi;
    std::int32_t jpegQuality;
    std::int32_t transparent;
    bool supportsTransparency;
    std::u16string colourSpace = u"RGB";
    std::int32_t frameCount = 20;
    std::u16string animation = u"No Frame";
    std::int32_t fixedScale = 36; // pixels per angstrom
    std::int32_t useFixedScale = 0;
    std::u16string axisText;

protected:
    // The defaults of a picture of the kind, without a row: the subclasses register their own.
    ImageFilter(int kind, bool supportsTransparency);
};

// Moves a resolution along the presets 72 to 1200 dots per inch: a negative delta to the first preset above
// it, a positive one to the last below it. False when it is already at that end.
bool StepResolution(std::int32_t& resolution, int delta);
// The rotation axis an animation text names ('X', 'Y' or 'Z' after a blank past its first character), or 0
// for none ("No Frame").
char16_t AnimationAxis(std::u16string_view animation);

// Movies of the model turning about an axis: frames per second, degrees per second, seconds and the axis,
// in the settings section and the options panel 757.
class AVIFilter : public ImageFilter {
public:
    AVIFilter();
    PictureRequest MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) override;
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 0 : 757; }
    // "Smoothness", "Speed", "Length" and "Axis" only.
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    void InitOptionControls(compat::ui::Dialog& dialog, bool forRead) override;
    std::int32_t OnOptionCommand(compat::ui::Dialog& dialog, int command, int notification,
                                 bool forRead) override;
    const char* GetClassName() const override { return "AVIFilter"; }

    std::int32_t smoothness = 5;
    std::int32_t speed = 20;
    std::int32_t length = 30;
};

// The metafile pair: both read the structure a metafile carries in its comments; the enhanced metafile is
// also written, with the model's compound in a comment so that it opens again.
class WMForEMFFilter : public ImageFilter {
public:
    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;

protected:
    WMForEMFFilter(const FilterRow& row, int kind, bool transparency);
    virtual bool IsEnhanced() const = 0;
};

class WMFFilter : public WMForEMFFilter {
public:
    WMFFilter();
    bool CanWrite() const override { return false; }
    const char* GetClassName() const override { return "WMFFilter"; }

protected:
    bool IsEnhanced() const override { return false; }
};

class EMFFilter : public WMForEMFFilter {
public:
    EMFFilter();
    PictureRequest MakeRequest(HVWDocument& document, std::u16string path, std::u16string extension) override;
    const char* GetClassName() const override { return "EMFFilter"; }

protected:
    bool IsEnhanced() const override { return true; }
};

class MetafileEmbeddedData;
// The model from what a metafile held: its first compound block, else its legacy drawing or sketch data
// through the structure reader. False when nothing of it makes a model.
bool ModelFromEmbeddedData(ViewableModel& model, const MetafileEmbeddedData& data);

class TableFilter : public HVWFilter {
public:
    TableFilter();
    const char* GetClassName() const override { return "TableFilter"; }
};

// The process-wide filter list: one instance of every filter in the fixed order, built once at start-up.
using HVWFilterList = std::vector<HVWFilter*>;

ErrCode CreateFilterList(HVWFilterList*& list);
void BuildFilterList(HVWFilterList& list);
HVWFilter* FindFilterByMimeType(const HVWFilterList& list, std::u16string_view mime);
HVWFilter* FindFilterByExtension(const HVWFilterList& list, std::u16string_view extension,
                                 const HVWFilter* after);
// The readable filters whose format the head of a file shows by its content (an SD file's record ends, a
// molfile's counts line, a Mol2 section, an mmCIF atom loop, CML, an InChI, PDB atom records), in that order.
std::vector<HVWFilter*> FindFiltersByContent(const HVWFilterList& list, std::string_view head);
HVWFilter* FindNthTemplateFilter(const HVWFilterList& list, std::int32_t n);

// The module's list (null until InitFilterModule); and the start-up of the module: decimal separator '.',
// the list created and built, the list registered with the file layer, the compound readers registered.
HVWFilterList* GetFilterList();
ErrCode InitFilterModule();
// For tests: destroys the list and unregisters it.
void ShutdownFilterModule();
