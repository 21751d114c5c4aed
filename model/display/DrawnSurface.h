// A surface as the model and drawing see it: whether it is shown and holds data, how it is drawn (display
// mode, opacity, specular value, meshes), the point sets that bound it, and the calls through which model
// edits mark it stale. The surfaces module derives the real surfaces (IVeranthSurface) from it and makes the
// model's own pair through the factory below at start-up; until then a model has the neutral pair, which
// shows nothing and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/undo/ActionMeta.h"
#include "platform/ErrorCodes.h"

namespace hv {
template <typename T> class MatrixTemplate3D;
}

class Compound;
class SurfaceMesh;
class ViewableModel;

// What a document keeps of a surface's settings (the XML model format): visibility, grid resolution, display
// mode (0 hidden, 1 shown, 2 solid, 3 wire mesh, 4 dots, 5 translucent), the two colours (colour values, red
// in the low byte), the colour mapping with the atom property it maps (mode 6) and its spectrum and range,
// the contour value, opacity, specular value and probe radius.
struct SurfaceSettings {
    bool visible = false;
    std::int32_t resolution = 30;
    std::int32_t displayMode = 2;
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t secondColor = 0xFF0000;
    std::int32_t colorMapping = 0;
    std::string propertyName;
    std::string propertySource;
    std::int32_t spectrum = 1;
    double rangeLow = -1.0;
    double rangeHigh = 1.0;
    double contour = 0.01;
    double opacity = 0.4;
    double specular = 1.0;
    double probeRadius = 1.4;
};

class DrawnSurface {
public:
    virtual ~DrawnSurface() = default;
    // Marks the surface's geometry stale; with `reapply` a shown surface is rebuilt at once.
    virtual void InvalidateGeometry(bool reapply) { (void)reapply; }
    virtual bool HasData() const { return false; }
    virtual bool IsActive() const { return false; }
    // A model edit made the surface stale (`force`: even when it holds data); it is rebuilt by
    // RecomputeIfShown. The neutral surface counts the requests.
    virtual void MarkForRecompute(bool force) {
        (void)force;
        ++recomputeRequests;
    }
    // Rebuilds a shown surface whose geometry or colours are stale (the model's refresh after an edit).
    virtual void RecomputeIfShown() {}
    // An undo action that restores the surface's current state, or null when there is nothing to restore.
    virtual std::unique_ptr<ActionMeta> MakeUndoSnapshot() { return nullptr; }
    // The point sets the surface is drawn from, each placed by the surface's transform; the base has none.
    virtual std::size_t CountPointSets() const { return 0; }
    virtual const std::vector<Point3D>* GetPointSet(std::size_t index) const {
        (void)index;
        return nullptr;
    }
    // The atoms moved by minus the offset: a surface without a transform of its own moves its geometry along.
    virtual void OffsetBy(const Point3D& offset) { (void)offset; }
    // The surface's own 4x4 transform, or null when it follows its owner's.
    virtual hv::MatrixTemplate3D<double>* GetTransform() { return nullptr; }
    // What drawing reads: whether it is shown, its display mode (2 solid, 3 wire mesh, 4 dots, 5
    // translucent), opacity (1 when solid), specular value and meshes. The base shows nothing.
    virtual bool IsShown() const { return false; }
    virtual std::int32_t GetDisplayMode() const { return 2; }
    virtual double GetOpacity() const { return 1.0; }
    virtual double GetSpecular() const { return 0.5; }
    virtual std::size_t CountMeshes() const { return 0; }
    virtual const SurfaceMesh* GetMesh(std::size_t index) const {
        (void)index;
        return nullptr;
    }

    // The settings as a document keeps them; false (nothing filled) for a surface that keeps none.
    virtual bool GetSettings(SurfaceSettings& settings) const {
        (void)settings;
        return false;
    }
    // Takes the settings as read from a document: no undo, nothing computed.
    virtual void StoreSettings(const SurfaceSettings& settings) { (void)settings; }
    // Empties the surface for a mesh read from a document and returns the mesh to fill; null for a surface
    // that keeps no mesh of its own.
    virtual SurfaceMesh* ResetForStoredMesh() { return nullptr; }
    // Marks the geometry and colours as computed (a mesh read from a document) or stale, computing nothing.
    virtual void MarkComputed(bool computed) { (void)computed; }

    std::int32_t recomputeRequests = 0;
};

// The model's own two surfaces (solvent-accessible and Connolly) and their chunks in the model's compound:
// the parameters written with the model settings, the geometry after the atoms.
class ModelSurfaceSet {
public:
    virtual ~ModelSurfaceSet() = default;
    virtual DrawnSurface& Solvent() { return solvent_; }
    virtual DrawnSurface& Connolly() { return connolly_; }
    virtual ErrCode SaveParameters(Compound& compound) {
        (void)compound;
        return 0;
    }
    virtual ErrCode SaveGeometry(Compound& compound) {
        (void)compound;
        return 0;
    }
    virtual ErrCode LoadParameters(const Compound& compound) {
        (void)compound;
        return 0;
    }
    virtual ErrCode LoadGeometry(const Compound& compound) {
        (void)compound;
        return 0;
    }

private:
    DrawnSurface solvent_, connolly_;
};

// The maker of every model's surface pair; null restores the neutral pair.
using ModelSurfaceSetFactory = std::unique_ptr<ModelSurfaceSet> (*)(ViewableModel& model);
void SetModelSurfaceSetFactory(ModelSurfaceSetFactory factory);
bool HasModelSurfaceSetFactory();
std::unique_ptr<ModelSurfaceSet> MakeModelSurfaceSet(ViewableModel& model);
