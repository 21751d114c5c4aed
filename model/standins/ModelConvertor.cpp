/*
 * Keeps one process-wide pointer to the molecule import bridge and answers through a built-in
 * default, with zero atoms and a do-nothing convertor, while that pointer is null.
 */
#include "model/standins/ModelConvertor.h"

namespace {
MoleculeImportBridge gDefaultBridge;
MoleculeImportBridge* gBridge = nullptr;
} // namespace

std::int32_t MoleculeImportBridge::CountAtoms(const mkMolecule&) const {
    return 0;
}

bool MoleculeImportBridge::Has3DCoordinates(const mkMolecule&) const {
    return false;
}

std::unique_ptr<ModelConvertor> MoleculeImportBridge::MakeConvertor(mkMolecule&, bool,
                                                                    const MoleculeImportOptions&) {
    return std::make_unique<ModelConvertor>();
}

void SetMoleculeImportBridge(MoleculeImportBridge* bridge) {
    gBridge = bridge;
}

MoleculeImportBridge& GetMoleculeImportBridge() {
    return gBridge ? *gBridge : gDefaultBridge;
}
bool MoleculeImportBridgeInstalled() {
    // Tests the pointer itself, since GetMoleculeImportBridge returns a reference either way.
    return gBridge != nullptr;
}
