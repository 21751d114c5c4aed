// The model's surfaces in their own display list: solid, wire mesh, dots, or translucent triangles collected
// for the depth-sorted pass of each draw.
#include "model/containers/PartModel.h"
#include "model/records/ESCalcResults.h"
#include "render/ModelDynView.h"

// Modes other than 2 to 5 draw nothing. Mode 2 passes a fixed 1.0 where mode 5 passes the
// surface's opacity, and mode 5 alone hands over translucentTriangles to be filled.
void ModelDyn3DObjView::DrawSurfaceMesh(DrawingContext* ctx, const DrawnSurface& surface,
                                        const SurfaceMesh& mesh) {
    if (!ctx) return;
    switch (surface.GetDisplayMode()) {
    case 2:
        ctx->DrawMeshTwoSided(&mesh, MeshMaterial{1.0, surface.GetSpecular()});
        break;
    case 3:
        ctx->DrawMeshWire(&mesh);
        break;
    case 4:
        ctx->DrawMeshDots(&mesh);
        break;
    case 5:
        ctx->DrawMeshSolid(&mesh, MeshMaterial{surface.GetOpacity(), surface.GetSpecular()},
                           &translucentTriangles);
        break;
    default:
        break;
    }
}

std::int32_t ModelDyn3DObjView::DrawSurfaces(DrawingContext* ctx) {
    // translucentOrder holds pointers into translucentTriangles, so both are emptied together
    // before the triangles are rebuilt.
    translucentTriangles.clear();
    translucentOrder.clear();
    auto drawAll = [&](const DrawnSurface& surface) {
        if (!surface.HasData() || !surface.IsShown()) return;
        for (std::size_t i = 0; i < surface.CountMeshes(); ++i)
            if (const SurfaceMesh* mesh = surface.GetMesh(i)) DrawSurfaceMesh(ctx, surface, *mesh);
    };
    // A shown surface that a model edit made stale is rebuilt before it is drawn.
    for (DrawnSurface* surface : {&model->GetSolventSurface(), &model->GetConnollySurface()}) {
        surface->RecomputeIfShown();
        drawAll(*surface);
    }
    if (ESCalcResults* result = model->GetCalculationResults().GetCurrent(); result && ctx) {
        const hv::MatrixTemplate3D<double>* t = result->GetTransform();
        ctx->PushMatrix();
        if (t) ctx->MultMatrix(*t);
        for (const auto& surface : result->surfaces) {
            if (!surface) continue;
            surface->RecomputeIfShown();
            // Triangles added by this surface start at this index. They are drawn later, after the
            // matrix has been popped, so each must carry the result's transform itself. With 10
            // triangles collected before and 4 added, entries 10 to 13 receive t, which stays null
            // when the result has no transform.
            const std::size_t before = translucentTriangles.size();
            drawAll(*surface);
            for (std::size_t i = before; i < translucentTriangles.size(); ++i)
                translucentTriangles[i].transform = t;
        }
        ctx->PopMatrix();
    }
    // The pointers are taken only after the last surface has been drawn, because a growing vector
    // can move its elements and leave earlier pointers dangling.
    translucentOrder.resize(translucentTriangles.size());
    for (std::size_t i = 0; i < translucentTriangles.size(); ++i)
        translucentOrder[i] = &translucentTriangles[i];
    return 0;
}
