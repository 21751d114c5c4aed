// Undo records of whole-model changes and of the attached view's state: the model shifted to the origin,
// the view's position, focus radius, focus atoms and zoom, and the model's settings.
//
// Each is constructed on the model so that it captures the state before the change. A view record made
// while no view is attached captures neutral values and restores nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "hvutil/Point3D.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/undo/ActionMeta.h"

class Atom;
class ModelView;
class ViewableModel;

// The model was moved by -offset (its centroid to the origin); executing moves it back.
class UndoOffsetModel : public ActionMeta3D {
public:
    UndoOffsetModel(ViewableModel* model, const Point3D& offset) : m_model(model), m_offset(offset) {}

    std::unique_ptr<ActionMeta> Execute() override;
    // The same model with the offset negated.
    std::unique_ptr<ActionMeta> CreateInverse() override;

    const Point3D& GetOffset() const { return m_offset; }

private:
    ViewableModel* m_model;
    Point3D m_offset;
};

// The attached view's centre point and translation.
class UndoViewPosition : public ActionMeta3D {
public:
    explicit UndoViewPosition(ViewableModel* model);

    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* m_model;
    Point3D m_center;
    Point3D m_translation;
};

// The attached view's focus radius.
class UndoSetFocusRadius : public ActionMeta3D {
public:
    explicit UndoSetFocusRadius(ViewableModel* model);

    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* m_model;
    double m_radius = 0.0;
};

// A copy of the attached view's ordered set of focus atoms.
class UndoSetFocusAtoms : public ActionMeta3D {
public:
    explicit UndoSetFocusAtoms(ViewableModel* model);

    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* m_model;
    std::set<Atom*> m_focusAtoms;
};

// The attached view's zoom factor, kept as a whole number (truncated).
class UndoZoom : public ActionMeta3D {
public:
    explicit UndoZoom(ViewableModel* model);

    // Sets the stored zoom through the view's zoom operation (with its range messages on).
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

    std::int32_t GetZoom() const { return m_zoom; }

private:
    ViewableModel* m_model;
    std::int32_t m_zoom = 0;
};

// The settings dialog's record: the model's display settings, its settings pair, its movie settings and
// building options and a copy of its display properties. The building options are kept as well, so that
// undoing a settings change also takes back the options it changed.
class UndoModifySetting : public ActionMeta3D {
public:
    explicit UndoModifySetting(ViewableModel* model);

    // Writes all three back, then recomputes the atoms' element colours and radii when that is flagged.
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* m_model;
    ModelDisplaySettings m_settings;
    std::int32_t m_settingsPair[2] = {0, 0};
    MovieSettings m_movie;
    BuildingOptions m_building;
    std::optional<ModelDisplayProperties> m_displayProperties;
};
