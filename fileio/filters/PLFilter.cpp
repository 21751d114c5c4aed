#include "fileio/filters/PLFilter.h"

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/FillRecord.h"
#include "fileio/FilterReadWrite.h"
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
    void Write(const void* bytes, std::size_t n) override { text.append(static_cast<const char*>(bytes), n); }
    std::string text;
};

} // namespace

void SetRecordPLXDocumentBuilder(RecordPLXDocumentBuilder builder) { gBuilder = builder; }

std::unique_ptr<PLXDocument> BuildRecordPLXDocument(const ModelFileRecord& record, ErrCode& error) {
    error = 0;
    if (!gBuilder) {
        error = SetErrorText(ErrNotImplemented(), "writing this format builds an exchange document from the model "
                                                  "through the exchange conversions, which are not part of this build");
        return nullptr;
    }
    std::unique_ptr<PLXDocument> document = gBuilder(record);
    if (!document) error = SetErrorText(kErrCodeCustomMessage, "the model gives no exchange document");
    return document;
}

void PreparePLXRecord(ModelFileRecord& record) {
    record.coordinateOption = 1;
    record.visibleOnly = 1;
    WantStructureColumns(record);
}

ErrCode PLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-plx");
}

ErrCode PLFilter::BeginWrite(ModelFileRecord& record) {
    PreparePLXRecord(record);
    return 0;
}

bool PLFilter::HidesVisibleHydrogens() const {
    const PreferenceSettings* settings = GetPreferenceSettings();
    return !(settings && settings->plxIncludeHydrogens);
}

ErrCode PLFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    ErrCode err = 0;
    const std::unique_ptr<PLXDocument> document = BuildRecordPLXDocument(record, err);
    if (!document) return err;
    return WriteStringBytes(stream, DocumentBytes(*document));
}

ErrCode PLFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                            std::u16string_view) {
    const ErrCode err = SaveDocumentToFile(document, file, nameFile, {});
    if (err == 0) file.fileType = MakeFourCC("KRVS");
    return err;
}

PLXFilter::PLXFilter() {
    SetNameId(12);
    AddMacType(MakeFourCC("KRVS"));
    AddExtensionId(12);
    AddMimeTypeA("chemical/x-plx");
    AddMimeTypeA("chemical/plx");
}

std::string PLXFilter::DocumentBytes(const PLXDocument& document) const {
    StringSink sink;
    WritePLXDocument(&document, sink);
    return sink.text;
}
