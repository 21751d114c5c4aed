// The SD scanner over arbitrary text: collect the field names, then read every item, converting each
// record's molfile to a core molecule, and write the records again.
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The conversions run on the core path, with its stereo perception and reactions.
    static const bool wired = (InstallFormatCoreHooks(), true);
    (void)wired;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    SDFileScanner scanner(in, true);
    SDRecordWriter writer(out);
    std::map<std::string, SDFieldInfo> fields;
    scanner.CollectFieldNames(fields, nullptr, nullptr);
    try {
        // Every call reads at least one line or ends, so the count of calls is bounded by the input.
        for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
            if (kind == SDFileScanner::kMolfile) {
                std::unique_ptr<mkMolecule> molecule(
                    MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
                writer.BeginRecord(molecule ? "x\n" : "y\n");
            } else if (kind == SDFileScanner::kDataItem) {
                writer.WriteDataItems(scanner.ItemName(), scanner.ItemValue());
            }
        }
    } catch (const std::exception&) {
    }
    writer.EndRecord();
    return 0;
}
