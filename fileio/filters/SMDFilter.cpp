/*
 * Reads SMD text by handing the stream to the chemistry core with its MIME type, and writes it by
 * preparing a connection-table record in BeginWrite that WriteRecord then passes to the
 * connection-table writer with WriteSMDText as formatter.
 */
#include "fileio/filters/SMDFilter.h"

#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/ChemNoteFilter.h"
#include "fileio/filters/ConnectionFilter.h"
#include "formats/text/CTText.h"
#include "model/containers/ViewableModel.h"

SMDFilter::SMDFilter() {
    Register(FilterRowOf<SMDFilter>());
}

ErrCode SMDFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-smd");
}

ErrCode SMDFilter::BeginWrite(ModelFileRecord& record) {
    PrepareCTRecord(record, 0);
    return 0;
}

ErrCode SMDFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    return WriteCTRecord(record, stream, CTProgramText(), &WriteSMDText);
}
