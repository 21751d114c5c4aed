/*
 * Reads two sketch formats through the chemistry core and writes them by way of an exchange
 * document. BeginWrite prepares the file record, WriteRecord turns the filled record into that
 * document, and a function set from outside serialises it. The concrete classes supply their table
 * row and the kind number that tells the function which form to produce.
 */
#include "fileio/filters/ISISFilter.h"

#include <memory>

#include "exchange/drawing/PLXDocument.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/PLFilter.h"
#include "model/containers/ViewableModel.h"
#include "platform/StorageRecord.h"

namespace {
// Null until SetSketchWriter runs; a save before that ends in an error, while reading does not
// need it.
SketchWriter gSketchWriter = nullptr;
} // namespace

void SetSketchWriter(SketchWriter writer) {
    gSketchWriter = writer;
}

ErrCode ISISFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-mdl-isis");
}

ErrCode ISISFilter::BeginWrite(ModelFileRecord& record) {
    PreparePLXRecord(record);
    return 0;
}

ErrCode ISISFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    ErrCode err = 0;
    const std::unique_ptr<PLXDocument> document = BuildRecordPLXDocument(record, err);
    if (!document) return err;
    if (!gSketchWriter)
        return SetErrorText(
            ErrNotImplemented(),
            "writing a sketch needs the sketch formats' writer, which is not part of this build");
    return WriteStringBytes(stream, gSketchWriter(*document, GetSketchKind()));
}

ISISSKCFilter::ISISSKCFilter() {
    Register(FilterRowOf<ISISSKCFilter>());
}

ISISTGFFilter::ISISTGFFilter() {
    Register(FilterRowOf<ISISTGFFilter>());
}
