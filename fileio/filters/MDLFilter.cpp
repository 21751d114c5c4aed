/*
 * Reads and writes molfiles through the chemistry core. Both variants share the reading path; the
 * variant given to the constructor selects the registered table row and the version of the text
 * written.
 */
#include "fileio/filters/MDLFilter.h"

#include "chemcore/objects/mkMolecule.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "model/containers/ViewableModel.h"

// Anything other than 2 counts as 1, so the writer and GetClassName see only these two values.
MDLFilter::MDLFilter(int variant) : variant_(variant == 2 ? 2 : 1) {
    Register(FilterRowOf<MDLFilter>(variant_));
}

ErrCode MDLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    // Both variants read V2000 and V3000: the molfile reader tells them apart by the file's header.
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-mdl-molfile");
}

ErrCode MDLFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                              std::u16string_view) {
    return WriteModelThroughCore(model, stream, true, "a molfile",
                                 [this](const mkMolecule& molecule, std::string& reason) {
                                     const vrtMkmolWrite writer(&molecule, false);
                                     std::string text = writer.ToMolfile(variant_);
                                     // Fetched after ToMolfile, so that it reflects that call. The
                                     // writer lives only as long as this lambda, so the reason is
                                     // handed out through the parameter.
                                     reason = writer.GetLastError();
                                     return text;
                                 });
}
