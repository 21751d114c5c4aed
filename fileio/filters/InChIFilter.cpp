#include "fileio/filters/InChIFilter.h"

#include "fileio/coreio/vrtMkmolWrite.h"
#include "fileio/filters/CoreRoadFilter.h"
#include "platform/FourCC.h"

InChIFilter::InChIFilter() {
    SetNameId(35);
    AddMacType(MakeFourCC("TEXT"));
    AddMacType(MakeFourCC("InCh"));
    AddExtensionId(44);
    AddMimeTypeA("chemical/x-inchi");
    AddMimeTypeA("chemical/inchi");
}

ErrCode InChIFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view, std::u16string_view) {
    return WriteModelThroughCore(model, stream, false, "InChI", CoreWriterForm(&vrtMkmolWrite::ToInChI));
}
