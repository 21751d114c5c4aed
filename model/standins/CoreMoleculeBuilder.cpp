/*
 * Holds one process-wide function pointer; callers of the getter must handle null.
 */
#include "model/standins/CoreMoleculeBuilder.h"

namespace {
CoreMoleculeBuilder gBuilder = nullptr;
} // namespace

void SetCoreMoleculeBuilder(CoreMoleculeBuilder builder) {
    gBuilder = builder;
}

CoreMoleculeBuilder GetCoreMoleculeBuilder() {
    return gBuilder;
}
