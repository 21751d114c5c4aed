#include "fileio/filters/InChIFilter.h"

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"

InChIFilter::InChIFilter() {
    Register(FilterRowOf<InChIFilter>());
}

ErrCode InChIFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-inchi");
}

ErrCode InChIFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                                std::u16string_view) {
    // The hydrogens go to the InChI writer too: without them the configuration of a stereocentre that bears
    // one is not read from the model's 3D coordinates (every such centre came out the same way).
    return WriteModelThroughCore(model, stream, true, "InChI", CoreWriterForm(&vrtMkmolWrite::ToInChI));
}
