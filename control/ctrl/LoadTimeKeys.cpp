// The load-time keys: applied once after the first data loaded, or one at a time by a host plug-in.
#include "compat/com/TypeInfo.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/docview/DocumentAccess.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"

namespace {

constexpr std::int32_t kLastBackgroundEffect = 22;

// The background effect of a key text: its integer value as the C library reads it (0 without digits),
// taken only when it names one of the effects 0 to 22.
bool BackgroundEffectOf(std::u16string_view text, std::int32_t& effect) {
    std::int64_t value = 0;
    ControlValueParsers::ParseCInteger(text, value);
    // Text such as "-1" or "23" is refused and leaves effect untouched, so callers keep the
    // present background.
    if (value < 0 || value > kLastBackgroundEffect) return false;
    effect = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

void CVeranthCtrl::SetDisplayMode(std::int32_t code) {
    DocumentAccess(document_.get()).SetDisplayMode(code);
}

// Applies the stored key texts to the model and the control. An empty text generally leaves its
// setting alone, and so does a code out of range. The motion comes last, so that the first picture
// already shows the new settings. Without a model nothing is applied.
void CVeranthCtrl::ApplyLoadTimeKeys() {
    PartModel* model = GetModel();
    if (!model) return;
    ModelDisplaySettings& settings = model->GetDisplaySettings();
    if (!displayModeText.empty()) {
        const std::int32_t code = ParseDisplayMode(displayModeText);
        // Display modes run from 0 to 6, but ligand modes below stop at 4; a code outside the
        // range keeps the present mode.
        if (code >= 0 && code <= 6) SetDisplayMode(code);
    }
    if (!ligandModeText.empty()) {
        const std::int32_t code = ParseDisplayMode(ligandModeText);
        if (code >= 0 && code <= 4) settings.ligandsModelType = MapLigandMode(code);
    }
    if (!toolbarText.empty()) toolbar_.SetPosition(ParseToolbarPosition(toolbarText));
    if (std::int32_t effect = 0;
        !backgroundEffectText.empty() && BackgroundEffectOf(backgroundEffectText, effect))
        settings.backgroundShape = effect;
    if (!rotationBarText.empty()) SetShowRotationBar(ParseBool(rotationBarText));
    if (!contextMenuText.empty()) SetShowContextMenu(ParseBool(contextMenuText));
    if (!fitToWindowText.empty() && ParseBool(fitToWindowText)) FitToWindow();
    // This key has no test for an empty text; ParseColor's answer alone decides.
    if (std::uint32_t color = 0; ParseColor(backgroundColorText, color)) settings.backgroundColor = color;

    // The demo properties give the starting values: 0, 1 and 2 choose the x, y and z axis, and
    // another value a default point.
    Point3D axis = demoAxis == 0   ? Point3D(1, 0, 0)
                   : demoAxis == 1 ? Point3D(0, 1, 0)
                   : demoAxis == 2 ? Point3D(0, 0, 1)
                                   : Point3D();
    // Mode 0 stops the motion whatever demoSpeed holds. Mode 1 keeps the speed with amplitude 0,
    // and other modes use both properties.
    double speed = demoMode == 0 ? 0.0 : demoSpeed;
    double amplitude = demoMode == 1 ? 0.0 : rockAmplitude;
    // Parsed after the demo properties, so the rotation key can replace the axis, speed and
    // amplitude taken from them.
    if (!rotationText.empty()) ParseRotation(rotationText, axis, speed, amplitude);
    // At speed 0 there is no motion to bring the new settings to the screen, so a redraw is asked
    // for instead.
    if (speed == 0)
        Redraw();
    else
        PlayDemo(0, 0, 0, axis.x, axis.y, axis.z, speed, amplitude);
}

// Applies one parameter at once instead of storing its text. A text that cannot be split and an
// unknown name are ignored. Keys that write display settings need a model, hence the model tests
// in their branches.
void CVeranthCtrl::ApplyParameter(std::u16string_view text) {
    std::u16string name, value;
    if (!SplitParameter(text, name, value)) return;
    auto is = [&](std::u16string_view key) { return compat::com::SameMemberName(name, key); };
    PartModel* model = GetModel();
    if (is(u"MIMETYPE")) {
        // Read when data is loaded, so this key has to arrive before SRC or DATAURL to affect that
        // load.
        mimeType = value;
    } else if (is(u"BACKGROUNDCOLOR")) {
        if (std::uint32_t color = 0; model && ParseColor(value, color))
            model->GetDisplaySettings().backgroundColor = color;
    } else if (is(u"BACKGROUNDEFFECT")) {
        if (std::int32_t effect = 0; model && BackgroundEffectOf(value, effect))
            model->GetDisplaySettings().backgroundShape = effect;
    } else if (is(u"ROTATIONBAR")) {
        SetShowRotationBar(ParseBool(value));
    } else if (is(u"TOOLBAR")) {
        SetShowToolbar(ParseToolbarPosition(value));
    } else if (is(u"CONTEXTMENU")) {
        SetShowContextMenu(ParseBool(value));
    } else if (is(u"FITTOWINDOW")) {
        // The value is not read here: naming the key is enough, whereas the load-time text must
        // parse as true.
        FitToWindow();
    } else if (is(u"DISPLAYMODE")) {
        if (const std::int32_t code = ParseDisplayMode(value); code >= 0 && code <= 6) SetDisplayMode(code);
    } else if (is(u"LIGANDMODE")) {
        if (const std::int32_t code = ParseDisplayMode(value); model && code >= 0 && code <= 4)
            model->GetDisplaySettings().ligandsModelType = MapLigandMode(code);
    } else if (is(u"ROTATION")) {
        // Starts from zeros and not from the demo properties, so a text that does not parse leaves
        // the present motion alone.
        Point3D axis;
        double speed = 0, amplitude = 0;
        if (ParseRotation(value, axis, speed, amplitude))
            PlayDemo(0, 0, 0, axis.x, axis.y, axis.z, speed, amplitude);
    } else if (is(u"PRINT")) {
        // Only the target the host named through its own channel is drawn into.
        PrintToTarget();
    } else if (is(u"SRC") || is(u"DATAURL")) {
        // Both names do the same. In run mode this replaces the model at once; otherwise the
        // address is kept in dataUrl.
        SetDataURL(value);
    }
}
