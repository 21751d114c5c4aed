/*
 * Maps four object tags to newly allocated objects that carry the given id and belong to the
 * caller. Any other tag gives null, so the result has to be tested before use.
 */
#include "exchange/PLXStandardClasses.h"

#include "exchange/PLXBond.h"
#include "exchange/PLXFragment.h"
#include "exchange/PLXNode.h"
#include "exchange/PLXObject.h"
#include "exchange/PLXText.h"

std::unique_ptr<PLXObject> PLXCreateStructureObject(std::uint16_t tag, std::uint32_t id) {
    switch (tag) {
    case kPLXFragmentTag:
        return std::make_unique<PLXFragment>(id);
    case kPLXNodeTag:
        return std::make_unique<PLXNode>(id);
    case kPLXBondTag:
        return std::make_unique<PLXBond>(id);
    case kPLXTextTag:
        return std::make_unique<PLXText>(id);
    default:
        return nullptr;
    }
}
