// The control's own binary model file: a big-endian 16-bit version, for versions 20579, 22369 and 22370 a
// byte-order tag, then a compound (versions 20563 to 20579) or the older table body (22346 to 22370, read
// only). Written as a version-20579 little-endian compound.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/HVWFilter.h"
#include "platform/StorageRecord.h"

class HVWDocument;
class HVWStorageRecord;

class VrtFilter : public HVWFilter {
public:
    // 45 "Veranth 8.0", 44 "Veranth 3.2": the display name's item and the variant of the filter's row.
    explicit VrtFilter(int nameId);

    bool CanRead() const override { return true; }
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 0 : 1171; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    bool CanSave(ViewableModel& model) override;
    const char* GetClassName() const override { return "VrtFilter"; }

    std::int32_t SaveAllFrames = 1; // "Save All Frames"; the compound form stores the current state only

protected:
    explicit VrtFilter(const FilterRow& row);
};

class VrtTemplateFilter : public VrtFilter {
public:
    VrtTemplateFilter();
    bool CanRead() const override { return false; }
    bool IsTemplateFormat() const override { return true; }
    bool CanSave(ViewableModel&) override { return true; }
    const char* GetClassName() const override { return "VrtTemplateFilter"; }
};

// The stream operations of the format.
ErrCode ReadVrtFile(HVWDocument& document, HVWStorageRecord& stream);
ErrCode ReadVrtFileHeader(HVWStorageRecord& stream);
ErrCode ReadVrtCompoundFile(HVWStorageRecord& stream, HVWDocument& document);
// The table body (versions 22346 to 22370) into a fresh model of the document; on failure the document
// keeps the model it had.
ErrCode ReadVrtTableFile(HVWStorageRecord& stream, HVWDocument& document);
// The frame state the last table-form read left (process-wide).
std::int16_t GetVrtFrameState();
// Whether a saved window rectangle would show its title bar on screen; the control installs it at start-up
// (IsTitleBarOnScreen). A table-form read of frames kept for a window fails without it.
using SavedWindowTest = bool (*)(const HVWRect& rect);
void SetSavedWindowOnScreenTest(SavedWindowTest test);
ErrCode WriteVrtDocument(HVWDocument& document, HVWStorageRecord& stream);
// A fresh empty model for the document.
ErrCode CreateEmptyModel(HVWDocument& document);
ErrCode ModelCheckCallback(HVWDocument& document);
// The name the storage record carries (the file name for a file stream).
std::string GetStreamName(const HVWStorageRecord& stream);
// The stored bad-format message naming the stream: "the file "name" was saved in a format ...".
ErrCode StoreBadFormatError(const HVWStorageRecord& stream);
