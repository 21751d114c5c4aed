/*
 * Routes atom re-typing through one replaceable pointer that starts at a do-nothing default, so
 * the getter can dereference it unchecked.
 */
#include "model/standins/AtomTypeRectifier.h"

ErrCode AtomTypeRectifier::RectifyAtomTypes(ViewableModel&, std::int32_t, bool) { return 0; }

namespace {
AtomTypeRectifier gDefaultRectifier;
AtomTypeRectifier* gRectifier = &gDefaultRectifier;
} // namespace

AtomTypeRectifier& GetAtomTypeRectifier() { return *gRectifier; }

void SetAtomTypeRectifier(AtomTypeRectifier* rectifier) {
    gRectifier = rectifier ? rectifier : &gDefaultRectifier;
}
