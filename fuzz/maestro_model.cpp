// Maestro text of any bytes opened as a file through the Maestro filter: the macromolecule import into the
// model, every model of the file with the bonds it lists, and the chains built from the residues.
#include "fuzz/ProductFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = productfuzz::Filter("MaestroFilter");
    productfuzz::OpenAsFile(*filter, data, size, "mae");
    return 0;
}
