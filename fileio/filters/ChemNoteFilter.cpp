/*
 * Reads ChemNote text by handing it to the chemistry core under a MIME type, and writes it by
 * filling a connection-table document from the file record. BeginWrite has to come before
 * WriteRecord, because it asks for the columns that WriteRecord turns into text. Both document
 * save routes take the atom-type table from the same list and item pair.
 */
#include "fileio/filters/ChemNoteFilter.h"

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/ConnectionFilter.h"
#include "formats/text/CTText.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"

namespace {

constexpr std::int16_t kTableList = 529;
constexpr std::int16_t kTableItem = 10;

} // namespace

std::string CTProgramText() {
    std::u16string text;
    // An entry that loads but is empty counts as missing, so the fallback name is used then too.
    if (TryLoadIndexedString(text, 206, 1) == 0 && !text.empty()) return compat::text::Narrow(text);
    return "HV Veranth Pro";
}

ChemNoteFilter::ChemNoteFilter() {
    Register(FilterRowOf<ChemNoteFilter>());
}

ErrCode ChemNoteFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-msi-molfile");
}

ErrCode ChemNoteFilter::BeginWrite(ModelFileRecord& record) {
    PrepareCTRecord(record, 0);
    // Size one asks for a column. FillCTTextDocument sets m_sat only when all three count columns
    // are filled, so they belong together.
    record.serialNumbers.resize(1);
    record.doubleCounts.resize(1);
    record.tripleCounts.resize(1);
    record.delocalizedCounts.resize(1);
    return 0;
}

ErrCode ChemNoteFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    return WriteCTRecord(record, stream, CTProgramText(), &WriteChemNoteText);
}

ErrCode ChemNoteFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, kTableList, kTableItem);
}

ErrCode ChemNoteFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                  HVWFileInfo& nameFile, std::u16string_view) {
    std::u16string table;
    if (ErrCode err = TryLoadIndexedString(table, kTableList, kTableItem)) return err;
    return SaveDocumentToFile(document, file, nameFile, table);
}
