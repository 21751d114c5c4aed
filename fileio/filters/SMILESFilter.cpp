#include "fileio/filters/SMILESFilter.h"

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"

SMILESFilter::SMILESFilter() {
    Register(FilterRowOf<SMILESFilter>());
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
    // The hydrogens go to the core molecule so that its configurations are read with them in place (an sp3
    // centre of a strained ring may lie too flat for its heavy atoms alone to decide); the text gives them
    // as counts.
    return WriteModelThroughCore(model, stream, true, "SMILES",
                                 CoreWriterForm(&vrtMkmolWrite::ToSMILESHydrogensAsCounts));
}
