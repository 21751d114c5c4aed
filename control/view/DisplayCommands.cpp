// The model view's display commands: the model-wide display mode and its cycle, the label and setting
// toggles, stereo, the background shape, the arrow-key rotation and zoom steps, the colour modes, the tools,
// the demo, and undo and redo through the model's undo system.
#include <cmath>
#include <memory>

#include "compat/text/Text.h"
#include "compat/ui/DataClipboard.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ui/AtomPropertyMapping.h"
#include "control/ui/FullScreen.h"
#include "control/ui/SettingsDialog.h"
#include "control/ui/SliderButton.h"
#include "control/view/OrbitalMenu.h"
#include "control/view/PartModelView.h"
#include "control/view/TextBuildingBox.h"
#include "control/view/ViewClipboard.h"
#include "control/view/ViewPrinting.h"
#include "fileio/filters/InChIFilter.h"
#include "fileio/filters/PLFilter.h"
#include "fileio/filters/SMILESFilter.h"
#include "fileio/filters/VrxMLFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/SelectionDeletion.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ESCalcResultsList.h"
#include "model/undo/UndoViewActions.h"
#include "render/ModelDynView.h"
#include "render/ViewTransforms.h"

namespace {

// Five degrees in radians: 5 × pi / 180 = 0.0872664626. RotateViewBy uses it for steps of exactly
// 5 or -5 degrees.
constexpr double kFiveDegrees = 0.0872664626;
// The address the page fragment of an HTML copy names when the control does not load.
constexpr const char* kSiteAddress = "https://veranth.example/control";
// Degrees in one radian, 180 / pi, used as a divisor: 90 / 57.29578 gives 1.5708.
constexpr double kCommandDegrees = 57.29577951308232;

std::u16string U16(const std::string& s) {
    return compat::text::FromUtf8(s);
}

} // namespace

// Opens a named undo command and records the settings entry in it, so it has to run before the
// caller writes the new value. After true the command stays open and the caller must close it,
// through EndSettingStep or by calling EndCommand itself. After false there is no model, nothing
// was opened, and the caller must change nothing.
bool PartModelView::BeginSettingStep(const char* name) {
    PartModel* model = GetModel();
    if (!model) return false;
    model->GetUndoSystem().BeginCommand(name);
    model->RecordUndo(std::make_unique<UndoModifySetting>(model));
    return true;
}

// Closes the command that BeginSettingStep opened. It uses the model without a null check, so it
// may be called only after that method answered true. redrawFirst decides whether the redraw falls
// inside the undo command or after it; the redraw happens once either way. A view without a
// document is accepted and just skips the modified mark.
void PartModelView::EndSettingStep(bool redrawFirst, bool rebuild, bool attached) {
    PartModel* model = GetModel();
    if (redrawFirst) model->Redraw(rebuild, attached, false);
    model->GetUndoSystem().EndCommand(false);
    if (!redrawFirst) model->Redraw(rebuild, attached, false);
    if (HVWDocument* document = GetDocument()) document->MarkModifiedAndStamp();
}

// Changes one byte setting as a complete undo step. The field is a reference into the model's
// settings or its root display properties, and the value is compared before anything is opened, so
// setting the current value leaves no undo entry and causes no redraw. The answer is true only
// when the field was changed.
bool PartModelView::SetDisplayByte(std::uint8_t& field, std::uint8_t value, const char* name,
                                   bool redrawFirst, bool attached) {
    if (field == value || !BeginSettingStep(name)) return false;
    field = value;
    // The root properties notify their owner whichever record the field belongs to, and before
    // EndSettingStep redraws.
    if (ModelDisplayProperties* root = GetModel()->GetDisplayProperties()) root->NotifyOwner();
    EndSettingStep(redrawFirst, true, attached);
    return true;
}

// Sets the display mode of the root properties as one undo step. BeginSettingStep stands last in
// the test, so a missing root or an unchanged mode returns before a command is opened. The colour
// fallback and the new mode both come after it and so share one undo step.
void PartModelView::SetModelType(std::int32_t mode) {
    PartModel* model = GetModel();
    ModelDisplayProperties* root = model ? model->GetDisplayProperties() : nullptr;
    if (!root || root->displayMode == mode || !BeginSettingStep("Change Model Type")) return;
    // Colouring by depth is for the atom modes: ribbons and cartoons colour by element.
    if (mode > 4 && model->GetDisplaySettings().colorByType == 5) model->GetDisplaySettings().colorByType = 1;
    root->displayMode = static_cast<std::int8_t>(mode);
    root->NotifyOwner();
    EndSettingStep(true, true, true);
}

// Steps through the modes in the order 0, 4, 1, 2, 3, 5, 6 and back to 0. Small molecules skip 5
// and 6, which OnCommand also refuses them. It writes the mode itself instead of calling
// SetModelType, so the colour mode is left as it is.
void PartModelView::CycleModelType() {
    PartModel* model = GetModel();
    ModelDisplayProperties* root = model ? model->GetDisplayProperties() : nullptr;
    if (!root) return;
    const bool small = model->IsSmallMolecule();
    std::int32_t next;
    switch (root->displayMode) {
    case 0:
        next = 4;
        break;
    case 4:
        next = 1;
        break;
    case 1:
        next = 2;
        break;
    case 2:
        next = 3;
        break;
    case 3:
        // The condition groups as (small || colorByType == 5) ? 0 : 5. With colour mode 5 the
        // cycle turns back to 0 here, where SetModelType would enter mode 5 and reset the colour
        // mode to 1.
        next = small || model->GetDisplaySettings().colorByType == 5 ? 0 : 5;
        break;
    case 5:
        next = small ? 0 : 6;
        break;
    case 6:
        next = 0;
        break;
    default:
        // A mode outside the cycle, such as 7, enters it at 2.
        next = 2;
        break;
    }
    if (root->displayMode == next || !BeginSettingStep("Change Model Type")) return;
    root->displayMode = static_cast<std::int8_t>(next);
    root->NotifyOwner();
    EndSettingStep(false, true, false);
}

// Does nothing while the text box is showing, so that typing does not change the display. The
// answer is true in both cases.
bool PartModelView::CycleDisplayModeUnlessTyping() {
    if (GetTextBox().IsVisible()) return true;
    CycleModelType();
    return true;
}

// Switches stereo and the colour settings that go with it, as one undo step. Mode 3 is red and
// blue stereo on a background of 0. Mode 2 is colouring by depth, which is kept in colorByType and
// colorByDepth while showStereoView ends as 0. Other modes are stored as given and put the colour
// mode back to 1.
void PartModelView::SetStereoMode(std::uint8_t mode) {
    PartModel* model = GetModel();
    if (!model) return;
    ModelDisplaySettings& s = model->GetDisplaySettings();
    // The comparison is with the stored value. Since mode 2 is stored as 0, this test does not
    // recognise that depth colouring is already on; callers have to look at colorByType for that.
    if (s.showStereoView == mode) return;
    // The saved background belongs to the model it was taken from. When the view holds another
    // model the copy is dropped, or one model's colour would be given to the other.
    if (savedBackgroundModel_ != model) hasSavedBackground_ = false;
    model->GetUndoSystem().BeginCommand("Change Stereo View");
    // The user's background comes back only when red and blue stereo is left, and the copy is then dropped:
    // a later change of stereo must not overwrite a colour chosen since.
    if (mode != 3 && s.showStereoView == 3 && hasSavedBackground_) {
        s.backgroundColor = savedBackground_;
        hasSavedBackground_ = false;
    } else if (mode == 3 && !hasSavedBackground_) {
        savedBackground_ = s.backgroundColor;
        savedBackgroundModel_ = model;
        hasSavedBackground_ = true;
    }
    model->RecordUndo(std::make_unique<UndoModifySetting>(model));
    if (mode == 2) {
        // Modes above 4 do not go with colour mode 5, the same rule that SetModelType keeps from
        // the other side. Here the display mode gives way and falls back to 0.
        if (ModelDisplayProperties* root = model->GetDisplayProperties(); root && root->displayMode > 4) {
            root->displayMode = 0;
            root->NotifyOwner();
        }
        s.colorByType = 5;
        s.colorByDepth = 1;
        // The parameter is reused so that the common assignment below stores 0, not 2.
        mode = 0;
    } else if (mode == 3) {
        s.colorByDepth = 0;
        s.colorByType = 0;
        s.backgroundColor = 0;
    } else {
        // Reached for every mode but 2 and 3. The colour mode becomes 1 whatever it was before
        // stereo was chosen.
        s.colorByDepth = 0;
        s.colorByType = 1;
    }
    s.showStereoView = mode;
    GetViewport(false);
    FitToWindow();
    model->Redraw(true, true, false);
    model->GetUndoSystem().EndCommand(false);
    if (HVWDocument* document = GetDocument()) document->MarkModifiedAndStamp();
}

// Takes a command id, not a shape number. Ids 33615 to 33637 stand for shapes 0 to 22, so 33620
// gives 5; an id outside that range, such as 33640 with 25, gives shape 0. The current shape is
// not compared, so choosing it again still makes an undo step.
void PartModelView::SetBackgroundShape(std::int32_t commandId) {
    PartModel* model = GetModel();
    if (!model) return;
    model->GetUndoSystem().BeginCommand("Change Background Shape");
    model->RecordUndo(std::make_unique<UndoModifySetting>(model));
    const std::int32_t shape = commandId - 33615;
    model->GetDisplaySettings().backgroundShape = shape >= 0 && shape < 23 ? shape : 0;
    if (HVWDocument* document = GetDocument()) document->MarkModifiedAndStamp();
    model->GetUndoSystem().EndCommand(false);
    model->Redraw(false, false, false);
}

// Turns the main view about one axis: 0 is X, 1 is Y and any other value is Z. Without a model or
// a main view nothing happens.
void PartModelView::RotateViewBy(int axis, double degrees) {
    PartModel* model = GetModel();
    ModelDynView* main = GetMainDynView();
    if (!model || !main) return;
    const double angle = degrees == 5 || degrees == -5 ? (degrees > 0 ? kFiveDegrees : -kFiveDegrees)
                                                       : degrees / kCommandDegrees;
    hv::MatrixTemplate3D<double> m;
    if (axis == 0)
        m.RotateX(angle);
    else if (axis == 1)
        m.RotateY(angle);
    else
        m.RotateZ(angle);
    UndoRedoSystem& undo = model->GetUndoSystem();
    undo.BeginCommand("Rotate structure");
    // Recorded before MultiplyTransform changes the view, so that undo can return to the earlier
    // orientation.
    model->RecordUndo(std::make_unique<UndoModifyDynView>(model, main));
    main->MultiplyTransform(m);
    // A run of arrow keys is one undo step.
    undo.EndCommand(true);
    // The transform has changed, so the projection is marked stale before the redraw is asked for.
    projectionDirty = true;
    model->Redraw(false, true, false);
    if (HVWDocument* document = GetDocument()) document->MarkModifiedAndStamp();
}

namespace {
// Gives the next zoom value, scaled by 10/9 or 9/10 and cut to a whole number: 100 goes in to 111
// and out to 90. Inward from a whole number below 9 the cut gives the same number back, as 5 × 10
// / 9 = 5.55 becomes 5, so 1 is added and the result is 6. Without that the zoom would stick
// there.
std::int16_t ZoomStep(double z, bool in) {
    const double next = std::trunc(in ? z * 10 / 9 : z * 9 / 10);
    return static_cast<std::int16_t>(next == z ? next + 1 : next);
}
} // namespace

void PartModelView::ZoomInStep() {
    ZoomTo(ZoomStep(zoom, true));
}

void PartModelView::ZoomOutStep() {
    ZoomTo(ZoomStep(zoom, false));
}

// Flips the setting between 0 and 1, any other value going to 0. Commands 33638 and 33639 write
// the same field directly.
void PartModelView::ToggleDelocalizedBondStyle() {
    PartModel* model = GetModel();
    if (!model || !BeginSettingStep("Show/Hide lone pairs")) return;
    std::uint8_t& style = model->GetDisplaySettings().displayDelocalizedSystems;
    style = style ? 0 : 1;
    model->GetUndoSystem().EndCommand(false);
    model->Redraw(true, true, true);
}

// Builds the menu text from the name of the step that would be undone or redone, for example &Undo
// "Rotate structure" followed by a tab and Ctrl+Z. With no model or no such step the name is left
// out and enabled becomes false.
std::u16string PartModelView::UndoItemText(bool redo, bool& enabled) const {
    PartModel* model = const_cast<PartModelView*>(this)->GetModel();
    const std::string name =
        model ? (redo ? model->GetUndoSystem().GetRedoName() : model->GetUndoSystem().GetUndoName()) : "";
    enabled = !name.empty();
    std::string text = redo ? "&Redo" : "&Undo";
    if (!name.empty()) text += " \"" + name + "\"";
    text += redo ? "\tCtrl+Shift+Z" : "\tCtrl+Z";
    return U16(text);
}

// Tells whether a command's menu item or button shows as checked, read from the current settings.
// The ids and values here must stay in step with those that OnCommand writes, or a command would
// act without its check mark following.
bool PartModelView::IsCommandChecked(std::uint32_t id) const {
    PartModel* model = const_cast<PartModelView*>(this)->GetModel();
    if (!model) return false;
    const ModelDisplaySettings& s = model->GetDisplaySettings();
    const ModelDisplayProperties* root = model->GetDisplayProperties();
    // Without root properties the mode is -2, which matches none of the mode commands, so they all
    // show unchecked.
    const int mode = root ? root->displayMode : -2;
    switch (id) {
    case 33551:
        return mode == 0;
    case 33552:
        return mode == 4;
    case 33553:
        return mode == 1;
    case 33554:
        return mode == 2;
    case 33555:
        return mode == 3;
    case 33556:
        return mode == 5;
    case 33557:
        return mode == 6;
    case 33558:
        return mode == 7;
    case 33559:
        // Only the value 1 counts as on, which agrees with toggleRoot in OnCommand: it turns 1
        // into 0 and anything else into 1.
        return root && root->symbolLabel == 1;
    case 33560:
        return root && root->serialLabel == 1;
    case 33561:
        return root && root->atomDots == 1;
    case 33592:
        return s.residueLabelDisplay != 0;
    case 33564:
        return s.showStereoView == 3;
    case 33565:
        return s.colorByType == 5;
    case 33566:
        return s.showStereoView == 1 || s.showStereoView == 2;
    case 33567:
        return s.perspective != 0;
    case 33568:
        return s.depthFading != 0;
    case 33569:
        return s.modelAxes != 0;
    case 33570:
        return s.viewAxes != 0;
    case 33584:
    case 33585:
    case 33586:
        // The three ids follow one another, so the distance from the first is the setting's value:
        // 33585 stands for 1. The groups below work the same way.
        return s.hydrogenAtomDisplay == std::int32_t(id - 33584);
    case 33587:
    case 33588:
    case 33589:
        return s.hydrogenBondDisplay == std::int32_t(id - 33587);
    case 33590:
    case 33591:
        return s.lonePairDisplay == std::int32_t(id - 33590);
    case 33638:
    case 33639:
        return s.displayDelocalizedSystems == id - 33638;
    case 33572:
        return s.colorByType == 0;
    case 33573:
        return s.colorByType == 1;
    case 33575:
        // The colour ids do not run parallel to their values: 33575 stands for 2 but 33576 for 4.
        // OnCommand holds the same table.
        return s.colorByType == 2;
    case 33576:
        return s.colorByType == 4;
    case 33577:
        return s.colorByType == 5;
    default:
        // Shapes count from 0 and tools from 1: 33615 is shape 0, while 32513 is tool 1 and 32523
        // is tool 11.
        if (id >= 33615 && id <= 33637) return s.backgroundShape == std::int32_t(id - 33615);
        if (id >= 32513 && id <= 32523) return GetTool() == std::int32_t(id - 32512);
        return false;
    }
}

// Dispatches a command in stages: first those handled before the model is looked up, then the view
// position commands, the switch, the id ranges, and last the base class. True means the command
// was taken, even when it had nothing to change, so a case that returns true keeps the id from the
// later stages.
bool PartModelView::OnCommand(std::uint32_t id) {
    constexpr std::uint32_t kModelSettings = 33035, kSurfaceAtomPropertyMapping = 34065;
    if (id == kModelSettings) {
        ShowModelSettings(*this);
        return true;
    }
    if (id == kSurfaceAtomPropertyMapping) {
        ShowSurfaceAtomPropertyMapping(*this);
        return true;
    }
    if (id == kFullScreenCommand) {
        if (IsFullScreen())
            LeaveFullScreen();
        else
            EnterFullScreen(this);
        return true;
    }
    if (id == kLeaveFullScreenCommand) {
        LeaveFullScreen();
        return true;
    }
    if (id == 57637) {
        PasteInto(*this, compat::ui::SystemDataClipboard());
        return true;
    }
    // Print...: the options of the next page the host prints through its channel.
    if (id == 57607) {
        if (PartModel* model = GetModel(); model && !model->GetAtoms().empty())
            ShowPrintOptions(*model, GetWindow());
        return true;
    }
    PartModel* model = GetModel();
    // Everything below uses the model's settings by reference, so without a model the command goes
    // straight to the base class.
    if (!model) return HVWView::OnCommand(id);
    if (OnViewPositionCommand(id)) return true;
    ModelDisplaySettings& s = model->GetDisplaySettings();
    ModelDisplayProperties* root = model->GetDisplayProperties();
    // Takes a pointer to member, so that the field is reached only after the root has been
    // checked; without a root the toggle does nothing.
    auto toggleRoot = [&](std::uint8_t ModelDisplayProperties::*field, const char* name) {
        if (root) SetDisplayByte(root->*field, root->*field == 1 ? 0 : 1, name, false, false);
    };
    // For the 32-bit settings, which SetDisplayByte cannot take. It does not compare first, so
    // choosing the current value again still makes an undo step and a redraw.
    auto setValue = [&](std::int32_t& field, std::int32_t value, const char* name) {
        if (!BeginSettingStep(name)) return;
        field = value;
        model->GetUndoSystem().EndCommand(false);
        model->Redraw(true, true, true);
    };
    switch (id) {
    case 33551:
        SetModelType(0);
        return true;
    case 33552:
        SetModelType(4);
        return true;
    case 33553:
        SetModelType(1);
        return true;
    case 33554:
        SetModelType(2);
        return true;
    case 33555:
        SetModelType(3);
        return true;
    case 33556:
        // The command is taken for a small molecule too, but leaves its mode alone.
        if (!model->IsSmallMolecule()) SetModelType(5);
        return true;
    case 33557:
        if (!model->IsSmallMolecule()) SetModelType(6);
        return true;
    case 33558:
        return true; // offered disabled
    case 57606:
    case 57608:
        return true; // the print commands' view handlers do nothing; the host prints through its channel
    case 32526:
        // Launching the desktop program stops a running demo; no desktop program comes with this control,
        // so the button is offered disabled and nothing is launched.
        StopDemo();
        return true;
    case 31746:
        CycleModelType();
        return true;
    case 33559:
        toggleRoot(&ModelDisplayProperties::symbolLabel, "Show/Hide Atom Label");
        return true;
    case 33560:
        toggleRoot(&ModelDisplayProperties::serialLabel, "Show/Hide Serial Number");
        return true;
    case 33561:
        toggleRoot(&ModelDisplayProperties::atomDots, "Show/Hide VDW dots");
        return true;
    case 33592:
        SetDisplayByte(s.residueLabelDisplay, s.residueLabelDisplay ? 0 : 1, "Show/Hide Residue Label", false,
                       false);
        return true;
    case 33564:
        SetStereoMode(s.showStereoView == 3 ? 0 : 3);
        return true;
    case 33566:
        SetStereoMode(s.showStereoView == 1 || s.showStereoView == 2 ? 0 : 1);
        return true;
    case 33565:
        if (s.colorByType == 5) {
            // Depth colouring leaves showStereoView at 0, so SetStereoMode(0) would return at its
            // first comparison. With 2 stored first the call goes through and puts the colour mode
            // back to 1.
            s.showStereoView = 2;
            SetStereoMode(0);
        } else {
            s.showStereoView = 0;
            SetStereoMode(2);
        }
        return true;
    case 33567:
        SetDisplayByte(s.perspective, s.perspective ? 0 : 1, "Use Perspective", true, true);
        return true;
    case 33568:
        SetDisplayByte(s.depthFading, s.depthFading ? 0 : 1, "Use Depth Fading", false, false);
        return true;
    case 33569:
        SetDisplayByte(s.modelAxes, s.modelAxes ? 0 : 1, "Show Model Axes", false, false);
        return true;
    case 33570:
        SetDisplayByte(s.viewAxes, s.viewAxes ? 0 : 1, "Show View Axes", false, false);
        return true;
    case 33542:
        // Steps to the next shape and wraps after 22. The sum is a command id because
        // SetBackgroundShape subtracts 33615 again: shape 4 gives 33620 and so shape 5, and shape
        // 22 gives 33615 and so shape 0.
        SetBackgroundShape(33615 + (s.backgroundShape >= 22 ? 0 : s.backgroundShape + 1));
        return true;
    case 33584:
    case 33585:
    case 33586:
        setValue(s.hydrogenAtomDisplay, std::int32_t(id - 33584), "Show/Hide Hydrogen atoms");
        return true;
    case 33587:
    case 33588:
    case 33589:
        setValue(s.hydrogenBondDisplay, std::int32_t(id - 33587), "Show/Hide Hydrogen bonds");
        return true;
    case 33590:
    case 33591:
        setValue(s.lonePairDisplay, std::int32_t(id - 33590), "Show/Hide lone pairs");
        return true;
    case 33638:
    case 33639:
        if (BeginSettingStep("Show/Hide lone pairs")) {
            s.displayDelocalizedSystems = static_cast<std::uint8_t>(id - 33638);
            model->GetUndoSystem().EndCommand(false);
            model->Redraw(true, true, true);
        }
        return true;
    case 33572:
    case 33573:
    case 33575:
    case 33576:
    case 33577: {
        const std::int32_t mode = id == 33572 ? 0 : id == 33573 ? 1 : id == 33575 ? 2 : id == 33576 ? 4 : 5;
        if (s.colorByType != mode && BeginSettingStep("Change setting")) {
            s.colorByType = mode;
            model->GetUndoSystem().EndCommand(false);
            model->Redraw(true, false, false);
        }
        return true;
    }
    case 57643:
    case 57644:
        // Undo and redo run the model's undo system, which refreshes and redraws the model.
        if (id == 57643 ? model->GetUndoSystem().GetUndoCount() > 0
                        : model->GetUndoSystem().GetRedoCount() > 0) {
            if (id == 57643)
                model->GetUndoSystem().Undo(1);
            else
                model->GetUndoSystem().Redo(1);
            // The step may have restored a view transform, as those recorded by RotateViewBy do,
            // so the projection is marked stale before the frame is drawn.
            projectionDirty = true;
            RenderFrame();
        }
        return true;
    case 57632:
        if (model->GetNumAtomsSelected(true) > 0) {
            RemoveStructure(*model);
            model->Redraw(true, true, false);
        }
        return true;
    case 33593:
    case 33594: {
        const bool spin = id == 33593;
        // The old state is read before StopDemo and before demo.spin is overwritten. Choosing the
        // running kind again only stops it; choosing the other kind stops the first and starts the
        // second.
        const bool wasRunning = IsDemoRunning(), wasSpin = demo.spin;
        if (wasRunning) StopDemo();
        if (!(wasRunning && wasSpin == spin)) {
            demo.spin = spin;
            StartDemoFromSettings();
        }
        return true;
    }
    case 33602:
        StopDemo();
        return true;
    // The demo sliders: a running demo takes the value at its next turn, a stopped one at once.
    case 33600:
    case 33601: {
        double value = 0;
        // A missing, zero, infinite or NaN value is dropped and the old speed or amplitude stays;
        // the command still counts as taken.
        if (!TakeSliderValue(id, value) || value == 0 || !std::isfinite(value)) return true;
        double& field = id == 33600 ? (IsDemoRunning() ? demo.pendingSpeed : demo.speed)
                                    : (IsDemoRunning() ? demo.pendingAmplitude : demo.amplitude);
        field = value;
        return true;
    }
    case 33571: {
        // The colour picked on the command's colour button (0x00BBGGRR).
        double value = 0;
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // as well. The bounds also keep the conversion to an unsigned integer in range.
        if (!TakeSliderValue(id, value) || !(value >= 0 && value <= 0xFFFFFF)) return true;
        const auto colour = static_cast<std::uint32_t>(value);
        if (colour != s.backgroundColor && BeginSettingStep("Change Background Color")) {
            s.backgroundColor = colour;
            EndSettingStep(false, true, false);
        }
        return true;
    }
    case 33290:
        // Select all: every visible atom and bond.
        model->ClearSelection();
        for (Atom* atom : model->GetAtoms())
            if (atom && model->IsAtomVisible(atom)) model->SelectAtom(atom, true);
        for (Bond* bond : model->GetBonds())
            if (bond && model->IsAtomVisible(bond->GetAtom1()) && model->IsAtomVisible(bond->GetAtom2()))
                model->SelectBond(bond, true);
        model->Redraw(true, false, false);
        return true;
    case 33295:
        // Invert selection: over the whole group tree.
        if (ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy(); hierarchy && hierarchy->GetRoot()) {
            model->InvertGroupSelection(hierarchy->GetRoot(), false);
            model->Redraw(true, false, false);
        }
        return true;
    case 33291: {
        // Select fragment: the whole fragment of the first selected object.
        std::vector<ModelObject*> selected;
        model->GetSelectionState().CollectSelected(selected, nullptr, false);
        // The fragment is looked up before the selection is cleared, since the selection is what
        // leads to it. If nothing is selected or the object has no fragment, the selection stays
        // as it was.
        ModelFragment* fragment = selected.empty() ? nullptr : selected.front()->GetFragment();
        if (!fragment) return true;
        model->ClearSelection();
        model->SelectWithMembers(fragment, true, nullptr);
        model->Redraw(true, false, false);
        return true;
    }
    case 33287:
    case 33293:
        CopyAsPicture(*this, id == 33293);
        return true;
    case 33595:
        // Choose demo axis: X, Y, Z, the two selected atoms (X when there are none), X again.
        demo.axisCommand = demo.axisCommand == 33596   ? 33597
                           : demo.axisCommand == 33597 ? 33598
                           : demo.axisCommand == 33598
                               ? (ProjectSelectedAtomPair(nullptr, nullptr) ? 33599 : 33596)
                               : 33596;
        return true;
    case 33596:
    case 33597:
    case 33598:
    case 33599:
        demo.axisCommand = static_cast<std::int32_t>(id);
        return true;
    case 57634: {
        VrxMLFilter filter;
        CopyThroughFilter(*this, filter, GetVeranthClipboardFormat());
        return true;
    }
    case 57635: {
        VrxMLFilter filter;
        // Cut removes the selected structure only after the copy has succeeded; otherwise a failed
        // copy would take the atoms away with nothing on the clipboard to paste.
        if (CopyThroughFilter(*this, filter, GetVeranthClipboardFormat()) &&
            model->GetNumAtomsSelected(true) > 0) {
            RemoveStructure(*model);
            model->Redraw(true, true, false);
        }
        return true;
    }
    case 33285: {
        PLXFilter filter;
        CopyThroughFilter(*this, filter, GetPlexaneClipboardFormat());
        return true;
    }
    case 33286: {
        SMILESFilter filter;
        CopyThroughFilter(*this, filter, compat::ui::CF_TEXT);
        return true;
    }
    case 33288: {
        InChIFilter filter;
        CopyThroughFilter(*this, filter, compat::ui::CF_TEXT);
        return true;
    }
    case 33294:
        CopyAsHtml(*this, kSiteAddress);
        return true;
    case 33292: {
        // Paste keeping the coordinates: the fit to the window is off for the paste, also when it fails.
        BuildingOptions& options = model->GetBuildingOptionsRecord();
        const std::uint8_t fit = options.autoCenter;
        options.autoCenter = 0;
        PasteInto(*this, compat::ui::SystemDataClipboard());
        options.autoCenter = fit;
        return true;
    }
    default:
        break;
    }
    if (id >= kFirstOrbitalCommand && id < kFirstOrbitalCommand + kOrbitalCommandCount) {
        // The orbital ids cover a window of the list that begins at orbitalMenuFirst_: if that is
        // 10, the third id selects orbital 12.
        SelectSurfaceOrbital(orbitalMenuFirst_ + static_cast<std::int32_t>(id - kFirstOrbitalCommand));
        return true;
    }
    if (OnSurfaceCommand(id)) return true;
    if (id == 31492) {
        // The previous orbital, wrapping from the first (or from none chosen) to the last.
        ESCalcResults* result = model->GetCalculationResults().GetCurrent();
        // Only these two surfaces have an orbital to step: 34051 uses the mapped orbital and 34054
        // the selected one. With fewer than two orbitals there is nowhere to go, and the command
        // is taken without effect.
        if (result && (currentSurface_ == 34051 || currentSurface_ == 34054)) {
            ESCalcSurfaces& set = result->GetSurfaces();
            const std::int32_t n = set.CountOrbitals();
            const std::int32_t a =
                currentSurface_ == 34051 ? set.GetMappedOrbital() : set.GetSelectedOrbital();
            if (n > 1) SelectSurfaceOrbital(PreviousOrbitalIndex(a, n));
        }
        return true;
    }
    if (id >= 33615 && id <= 33637) {
        SetBackgroundShape(static_cast<std::int32_t>(id));
        return true;
    }
    if (id >= 32513 && id <= 32523) {
        SetTool(static_cast<std::int32_t>(id - 32512));
        return true;
    }
    return HVWView::OnCommand(id);
}
