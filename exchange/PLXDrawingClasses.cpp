/*
 * Turns a tag of the drawing group into a new object of the matching class, owned by the caller.
 * PLXCreateStandardObject asks it after the structure creator and before the annotation creator,
 * and takes the first object it gets.
 */
#include "exchange/PLXStandardClasses.h"

#include "exchange/PLXConstraint.h"
#include "exchange/PLXCurve.h"
#include "exchange/PLXEmbeddedObject.h"
#include "exchange/PLXGeometry.h"
#include "exchange/PLXGraphic.h"
#include "exchange/PLXGroup.h"
#include "exchange/PLXNamedAlternativeGroup.h"
#include "exchange/PLXObject.h"
#include "exchange/PLXObjectDefinition.h"
#include "exchange/PLXPage.h"
#include "exchange/PLXReactionScheme.h"
#include "exchange/PLXReactionStep.h"
#include "exchange/PLXTemplateGrid.h"

// Each class fixes its tag in kTag, so only the ID is passed on. Two classes with the same kTag
// would not compile, as case labels must differ.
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
    default:
        return nullptr;
    }
}
