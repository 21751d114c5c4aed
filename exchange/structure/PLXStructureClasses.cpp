/*
 * Maps an object tag to a new structure object that has its ID and default fields.
 */
#include "exchange/base/PLXStandardClasses.h"

#include "exchange/base/PLXObject.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"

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
        // Null says that the tag belongs to none of these classes; it is no error here, so the
        // caller must test for it.
        return nullptr;
    }
}
