// Structure text of any bytes on the core road, as the control opens a structure file: the molfile filter,
// with format detection on, reads whatever the text holds (molfile, SD record, SMILES, CML, InChI, ...) into
// a core molecule, which the model takes in through the 2D-to-3D conversion. The conversion runs under a
// limit of 2 s here; the time allowed an input (tests/data/fuzz/core_road_model.options) is well above it,
// so that any step that does not keep to the limit shows as a time-out.
#include "forcefield/convert/StructureConversionInstall.h"
#include "fuzz/ProductFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = [] {
        HVWFilter* f = productfuzz::Filter("MDLFilter(1)");
        ConvertOptions options = GetStructureConversionOptions();
        options.timeLimitSeconds = 2.0;
        SetStructureConversionOptions(options);
        return f;
    }();
    filter->detectFormat = 1;
    recordfuzz::ReadAndWriteBack(*filter, data, size, false);
    return 0;
}
