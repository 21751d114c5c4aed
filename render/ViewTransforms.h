// Undo actions of the view transforms: a dynamic view's transform and the transform of the model's surfaces.
#pragma once

#include <memory>

#include "hvutil/MatrixTemplate3D.h"
#include "model/undo/ActionMeta.h"

class ModelDynView;
class ViewableModel;

class UndoModifyDynView : public ActionMeta3D {
public:
    UndoModifyDynView(ViewableModel* model, ModelDynView* view);
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;
    const hv::MatrixTemplate3D<double>& GetTransform() const { return transform_; }

private:
    ViewableModel* model_;
    ModelDynView* view_;
    hv::MatrixTemplate3D<double> transform_;
};

class UndoTransformSurfaces : public ActionMeta3D {
public:
    UndoTransformSurfaces(ViewableModel* model, const hv::MatrixTemplate3D<double>& transform)
        : model_(model), transform_(transform) {}
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* model_;
    hv::MatrixTemplate3D<double> transform_;
};

// Applies the matrix to the model's surfaces and to the current calculation's transform.
void TransformSurfaces(ViewableModel& model, const hv::MatrixTemplate3D<double>& matrix);
