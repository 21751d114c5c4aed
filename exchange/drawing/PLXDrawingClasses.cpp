/*
 * Maps an object tag to a newly allocated object of the matching drawing class, so a caller needs
 * to know only PLXObject. Each case uses the class's own kTag, and the id goes unchanged to the
 * constructor.
 */
#include "exchange/base/PLXStandardClasses.h"

#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXEmbeddedObject.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXObjectDefinition.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/drawing/PLXTemplateGrid.h"

// The caller owns the result. Tag 0x8009, for example, selects PLXEmbeddedObject, returned through
// its base type. A new class needs its own case, and a kTag equal to another's would not compile.
std::unique_ptr<PLXObject> PLXCreateDrawingObject(std::uint16_t tag, std::uint32_t id) {
    switch (tag) {
    case PLXPage::kTag:
        return std::make_unique<PLXPage>(id);
    case PLXGroup::kTag:
        return std::make_unique<PLXGroup>(id);
    case PLXGraphic::kTag:
        return std::make_unique<PLXGraphic>(id);
    case PLXCurve::kTag:
        return std::make_unique<PLXCurve>(id);
    case PLXEmbeddedObject::kTag:
        return std::make_unique<PLXEmbeddedObject>(id);
    case PLXNamedAlternativeGroup::kTag:
        return std::make_unique<PLXNamedAlternativeGroup>(id);
    case PLXTemplateGrid::kTag:
        return std::make_unique<PLXTemplateGrid>(id);
    case PLXReactionScheme::kTag:
        return std::make_unique<PLXReactionScheme>(id);
    case PLXReactionStep::kTag:
        return std::make_unique<PLXReactionStep>(id);
    case PLXObjectDefinition::kTag:
        return std::make_unique<PLXObjectDefinition>(id);
    case PLXGeometry::kTag:
        return std::make_unique<PLXGeometry>(id);
    case PLXConstraint::kTag:
        return std::make_unique<PLXConstraint>(id);
    // A tag with no case gives null rather than an exception, so test the result before use.
    default:
        return nullptr;
    }
}
