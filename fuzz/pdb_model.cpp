// PDB text of any bytes opened as a file through the PDB filter: the macromolecule import into the model,
// with the residue templates, their bonding and the chains built from the residues.
#include "fuzz/ProductFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static HVWFilter* filter = productfuzz::Filter("PDBFilter");
    productfuzz::OpenAsFile(*filter, data, size, "pdb");
    return 0;
}
