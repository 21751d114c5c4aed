#include "fileio/filters/SMILESFilter.h"

#include "fileio/FilterReadWrite.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "platform/FourCC.h"

SMILESFilter::SMILESFilter() {
    SetNameId(34);
    AddMacType(MakeFourCC("TEXT"));
    AddMacType(MakeFourCC("cSmi"));
    AddExtensionId(43);
    for (const char* mime :
         {"chemical/x-daylight-smiles", "chemical/daylight-smiles", "chemical/x-smiles", "chemical/smiles"})
        AddMimeTypeA(mime);
}

ErrCode SMILESFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-daylight-smiles");
}

ErrCode SMILESFilter::OpenStream(HVWDocument& document, HVWStorageRecord& stream) {
    ViewableModel* model = nullptr;
    if (ErrCode err = EnsureDocumentModel(document, model)) return err;
    return ReadModel(*model, stream, nullptr);
}

ErrCode SMILESFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                                 std::u16string_view) {
    return WriteModelThroughCore(model, stream, false, "SMILES", CoreWriterForm(&vrtMkmolWrite::ToSMILES));
}
