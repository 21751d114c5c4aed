/*
 * Connects the 2D-to-3D converter to the model's import bridge. One process-wide options object is
 * copied into each convertor the bridge makes, so changed options reach later conversions and not
 * those already made.
 */
#include "forcefield/convert/StructureConversionInstall.h"

#include <memory>

#include "chemcore/objects/mkMolecule.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "model/standins/ModelConvertor.h"

namespace {
ConvertOptions& Options() {
    static ConvertOptions options;
    return options;
}

class StructureConversionBridge : public MoleculeImportBridge {
public:
    std::int32_t CountAtoms(const mkMolecule& molecule) const override {
        std::int32_t count = 0;
        for (int i = 0; i < molecule.GetNA(); ++i)
            if (molecule.GetAtom(i)) ++count;
        return count;
    }
    bool Has3DCoordinates(const mkMolecule& molecule) const override {
        return HasThreeDCoordinates(&molecule);
    }
    std::unique_ptr<ModelConvertor> MakeConvertor(mkMolecule& molecule, bool keepCoordinates,
                                                  const MoleculeImportOptions& source) override {
        // A copy, so that this import's choice about bond perception does not alter the shared
        // options.
        ConvertOptions options = Options();
        options.perceiveMissingBonds = !source.bondsAsGiven;
        return std::make_unique<ModelStructureConvertor>(&molecule, keepCoordinates, std::move(options));
    }
};
} // namespace

void InstallStructureConversion() {
    static StructureConversionBridge bridge;
    // A bridge installed earlier stays in place, and a repeated call changes nothing. The object
    // is static because only its address is handed over.
    if (!MoleculeImportBridgeInstalled()) SetMoleculeImportBridge(&bridge);
}

void SetStructureConversionOptions(ConvertOptions options) {
    Options() = std::move(options);
}

const ConvertOptions& GetStructureConversionOptions() {
    return Options();
}
