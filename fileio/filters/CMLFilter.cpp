/*
 * Passes CML reading and writing to the shared chemistry-core helpers, adding only the
 * registration, the format arguments and the writer function.
 */
#include "fileio/filters/CMLFilter.h"

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "model/containers/ViewableModel.h"

CMLFilter::CMLFilter() {
    Register(FilterRowOf<CMLFilter>());
}

ErrCode CMLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-cml");
}

// The title and table file are not passed on, so neither affects the text written.
ErrCode CMLFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                              std::u16string_view) {
    return WriteModelThroughCore(model, stream, true, "CML", CoreWriterForm(&vrtMkmolWrite::ToCML));
}
