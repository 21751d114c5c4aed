// The view's surface commands' surfaces.
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ESCalcResultsList.h"
#include "surfaces/IVeranthSurface.h"

// The first two commands name surfaces the model itself holds and need no calculation; the next
// four are turned into a kind and looked up in the current calculation result. A view without a
// model, another id or no current result gives null.
IVeranthSurface* PartModelView::GetSurfaceForCommand(std::int32_t id) {
    PartModel* model = GetModel();
    if (!model) return nullptr;
    switch (id) {
    case 34049:
        return dynamic_cast<IVeranthSurface*>(&model->GetSurfaceSet().Solvent());
    case 34050:
        return dynamic_cast<IVeranthSurface*>(&model->GetSurfaceSet().Connolly());
    default:
        break;
    }
    std::int32_t kind = -1;
    switch (id) {
    case 34051:
        kind = ESCalcResults::kChargeDensity;
        break;
    case 34052:
        kind = ESCalcResults::kSpinDensity;
        break;
    case 34053:
        kind = ESCalcResults::kPotential;
        break;
    case 34054:
        kind = ESCalcResults::kOrbital;
        break;
    default:
        return nullptr;
    }
    ESCalcResults* result = model->GetCalculationResults().GetCurrent();
    // dynamic_cast passes a null pointer through and gives null for another type, so callers must
    // test the answer.
    return result ? dynamic_cast<IVeranthSurface*>(result->GetSurfaces().Get(kind)) : nullptr;
}
