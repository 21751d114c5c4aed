/*
 * Puts back model offsets, view state and settings. The view and settings records capture the
 * current state in their constructors, so their Execute must build the inverse before it writes:
 * made afterwards, it would hold the restored state and redo would change nothing. The offset
 * record holds a vector instead of a snapshot, and its inverse is that vector negated.
 */
#include "model/undo/UndoViewActions.h"

#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"

namespace {

// Null for a missing model as well as for a missing view, so one test in each caller covers both.
ModelView* ViewOf(ViewableModel* model) {
    return model ? model->GetAttachedView() : nullptr;
}

} // namespace

std::unique_ptr<ActionMeta> UndoOffsetModel::Execute() {
    // A stored offset of (3, 0, -2) calls OffsetAtoms with (-3, 0, 2); the inverse stores (-3, 0,
    // 2) and so will call it with (3, 0, -2). The inverse depends on the offset alone, so it can
    // be made after the move.
    if (m_model) m_model->OffsetAtoms(Point3D(-m_offset.x, -m_offset.y, -m_offset.z));
    return CreateInverse();
}

std::unique_ptr<ActionMeta> UndoOffsetModel::CreateInverse() {
    return std::make_unique<UndoOffsetModel>(m_model, Point3D(-m_offset.x, -m_offset.y, -m_offset.z));
}

UndoViewPosition::UndoViewPosition(ViewableModel* model) : m_model(model) {
    if (ModelView* view = ViewOf(model)) {
        m_center = view->center;
        m_translation = view->translation;
    }
}

std::unique_ptr<ActionMeta> UndoViewPosition::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    // The view is looked up at each run and not stored, because another view, or none, may be
    // attached by then.
    if (ModelView* view = ViewOf(m_model)) {
        view->center = m_center;
        view->translation = m_translation;
    }
    return inverse;
}

std::unique_ptr<ActionMeta> UndoViewPosition::CreateInverse() {
    return std::make_unique<UndoViewPosition>(m_model);
}

UndoSetFocusRadius::UndoSetFocusRadius(ViewableModel* model) : m_model(model) {
    if (ModelView* view = ViewOf(model)) m_radius = view->focusRadius;
}

std::unique_ptr<ActionMeta> UndoSetFocusRadius::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    // The stored value goes back as it was; SetFocusRadius would recompute a negative one.
    if (ModelView* view = ViewOf(m_model)) view->focusRadius = m_radius;
    return inverse;
}

std::unique_ptr<ActionMeta> UndoSetFocusRadius::CreateInverse() {
    return std::make_unique<UndoSetFocusRadius>(m_model);
}

UndoSetFocusAtoms::UndoSetFocusAtoms(ViewableModel* model) : m_model(model) {
    if (ModelView* view = ViewOf(model)) m_focusAtoms = view->focusAtoms;
}

std::unique_ptr<ActionMeta> UndoSetFocusAtoms::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    // The set holds plain atom pointers, so the atoms in it must still exist when it goes back to
    // the view.
    if (ModelView* view = ViewOf(m_model)) view->focusAtoms = m_focusAtoms;
    return inverse;
}

std::unique_ptr<ActionMeta> UndoSetFocusAtoms::CreateInverse() {
    return std::make_unique<UndoSetFocusAtoms>(m_model);
}

UndoZoom::UndoZoom(ViewableModel* model) : m_model(model) {
    if (ModelView* view = ViewOf(model)) {
        // Truncated toward zero; a factor beyond the 32-bit range (never a valid zoom) is clamped.
        const double zoom = view->zoom;
        // The bounds are tested before the cast because converting a double outside the integer's
        // range is undefined behaviour. NaN fails all three tests and leaves m_zoom at 0.
        if (zoom >= 2147483647.0)
            m_zoom = 2147483647;
        else if (zoom <= -2147483648.0)
            m_zoom = -2147483647 - 1;
        else if (zoom == zoom)
            m_zoom = static_cast<std::int32_t>(zoom);
    }
}

std::unique_ptr<ActionMeta> UndoZoom::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    // The fraction is not restored: a zoom captured at 150.9 comes back as 150.0.
    if (ModelView* view = ViewOf(m_model)) view->SetZoom(static_cast<double>(m_zoom), true);
    return inverse;
}

std::unique_ptr<ActionMeta> UndoZoom::CreateInverse() {
    return std::make_unique<UndoZoom>(m_model);
}

UndoModifySetting::UndoModifySetting(ViewableModel* model) : m_model(model) {
    // Without a model the members keep their defaults, and Execute stops at its own null test.
    if (!model) return;
    m_settings = model->GetDisplaySettings();
    m_settingsPair[0] = model->GetSettingsPair()[0];
    m_settingsPair[1] = model->GetSettingsPair()[1];
    m_movie = model->GetMovieSettings();
    m_building = model->GetBuildingOptionsRecord();
    if (ModelDisplayProperties* properties = model->GetDisplayProperties())
        m_displayProperties.emplace(*properties);
}

std::unique_ptr<ActionMeta> UndoModifySetting::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (!m_model) return inverse;
    // The getters' results are assigned to directly, so these lines write into the model's own
    // records.
    m_model->GetDisplaySettings() = m_settings;
    m_model->GetSettingsPair()[0] = m_settingsPair[0];
    m_model->GetSettingsPair()[1] = m_settingsPair[1];
    m_model->GetMovieSettings() = m_movie;
    m_model->GetBuildingOptionsRecord() = m_building;
    ModelDisplayProperties* properties = m_model->GetDisplayProperties();
    // Skipped when the model had no display properties at capture or has none now. The assignment
    // notifies the record's owner, which by this point finds the other settings restored.
    if (properties && m_displayProperties) *properties = *m_displayProperties;
    // The recolouring and the view's notice come last, so that whatever they read from the model
    // is the restored state.
    m_model->UpdateAtomTypeColors(false);
    if (ModelView* view = m_model->GetAttachedView()) view->DisplaySettingsRestored();
    return inverse;
}

std::unique_ptr<ActionMeta> UndoModifySetting::CreateInverse() {
    return std::make_unique<UndoModifySetting>(m_model);
}
