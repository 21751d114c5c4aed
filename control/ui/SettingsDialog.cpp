/*
 * Edits a model's display and building settings through six tab pages, each loading its controls
 * from the target records and storing them back. The target is the dialog's working copy, or the
 * model's own records while preview is on; switching preview swaps the two, and the working copy
 * then keeps the earlier values for cancelling. SettingsHandler passes control events to the
 * page's OnControl, which as a rule stores the page and enables Apply. Apply records an undo step
 * before the new values are written to the model. The functions at the end fit and sample the
 * background picture.
 */
#include "control/ui/SettingsDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "compat/imaging/Image.h"
#include "compat/resources/Resources.h"
#include "compat/ui/Backend.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Toolkit.h"
#include "control/ui/AtomPropertyMapping.h"
#include "control/ui/BalloonHelp.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/undo/UndoViewActions.h"
#include "platform/Alerts.h"
#include "render/PortFonts.h"

using Kind = compat::res::ControlKind;

namespace {

// Widens the result char by char, which suits plain ASCII formats. Longer text is cut to 63
// characters by snprintf.
std::u16string Format(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Display-mode lists: rows Wire Frame, Sticks, Ball & Stick, Cylindrical Bonds, Space Filling, and then
// Ribbons and Cartoons (the model list) or None (ligands, solvent).
constexpr int kRowToMode[] = {0, 4, 1, 2, 3, 5, 6};

// Row 1, "Sticks", gives mode 4. In the shorter list row 5, "None", gives -1, the same answer as
// for no selection.
int ModeForRow(int row, bool modelList) {
    if (row >= 0 && row < (modelList ? 7 : 5)) return kRowToMode[row];
    return -1;
}

// The inverse of ModeForRow. A mode without a row of its own shows as "None" (row 5) in the ligand
// and solvent lists, which is how a stored -1 comes back; the model list falls back to "Wire
// Frame", except for mode 7.
int RowForMode(int mode, bool modelList) {
    switch (mode) {
    case 0:
        return 0;
    case 4:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        break;
    }
    if (modelList) {
        if (mode == 5 || mode == 6) return mode;
        if (mode == 7) return -1; // a row the list does not have: no selection
        return 0;
    }
    return 5;
}

// ---- "Model Display" -----------------------------------------------------------------------------------

class ModelDisplayPage : public CguiTab {
public:
    explicit ModelDisplayPage(CguiSetting& d) : CguiTab(d, 737, u"Model Display") {
        const std::vector<std::u16string> modes = {u"Wire Frame", u"Sticks", u"Ball & Stick",
                                                   u"Cylindrical Bonds", u"Space Filling"};
        std::vector<std::u16string> model = modes, other = modes;
        model.insert(model.end(), {u"Ribbons", u"Cartoons"});
        // "None" must stay at row 5: RowForMode answers 5 for it, and ModeForRow turns rows from 5
        // on into -1.
        other.push_back(u"None");
        Add(Kind::ComboBox, 1005, model);
        Add(Kind::ComboBox, 1006, other);
        Add(Kind::ComboBox, 1053, other);
        Add(Kind::ComboBox, 1135, {u"Hide", u"Show Polar", u"Show All"});
        Add(Kind::ComboBox, 1133, {u"Hide", u"Show Intermolecular", u"Show All"});
        Add(Kind::ComboBox, 1134, {u"Hide", u"Show"});
        Add(Kind::CheckBox, 1070);
        Add(Kind::CheckBox, 1008);
        Add(Kind::CheckBox, 1009);
    }
    void LoadSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        ModelDisplayProperties& p = dialog_.GetTargetDisplayProperties();
        SetRow(1005, RowForMode(p.displayMode, true));
        SetRow(1006, RowForMode(s.ligandsModelType, false));
        SetRow(1053, RowForMode(s.solventModelType, false));
        // Values other than 1 and 2 show as the first row, "Hide".
        SetRow(1135, s.hydrogenAtomDisplay == 1 ? 1 : s.hydrogenAtomDisplay == 2 ? 2 : 0);
        SetRow(1133, s.hydrogenBondDisplay == 1 ? 1 : s.hydrogenBondDisplay == 2 ? 2 : 0);
        SetRow(1134, s.lonePairDisplay == 1 ? 1 : 0);
        SetCheck(1070, s.displayDelocalizedSystems != 0);
        SetCheck(1008, p.symbolLabel == 1);
        SetCheck(1009, p.serialLabel == 1);
    }
    void StoreSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        ModelDisplayProperties& p = dialog_.GetTargetDisplayProperties();
        // A list without a selection (a mode the list has no row for) leaves the model's mode as it is
        // rather than writing a mode that does not exist.
        if (const int row = Row(1005); row >= 0 && row < 7)
            p.displayMode = static_cast<std::int8_t>(ModeForRow(row, true));
        // "None" and an empty selection both store -1 for ligands and solvent.
        s.ligandsModelType = ModeForRow(Row(1006), false);
        s.solventModelType = ModeForRow(Row(1053), false);
        const int h = Row(1135);
        // Rows equal the stored values here. Without a selection (-1) this falls to the last
        // branch and stores 2, while the hydrogen bonds below store 0.
        s.hydrogenAtomDisplay = h == 0 ? 0 : h == 1 ? 1 : 2;
        const int hb = Row(1133);
        s.hydrogenBondDisplay = hb == 1 ? 1 : hb == 2 ? 2 : 0;
        s.lonePairDisplay = Row(1134) == 0 ? 0 : 1;
        s.displayDelocalizedSystems = Checked(1070) ? 1 : 0;
        p.symbolLabel = Checked(1008) ? 1 : 0;
        p.serialLabel = Checked(1009) ? 1 : 0;
        // Called after the last property is written, so the owner is told once and finds the full
        // set.
        p.NotifyOwner();
    }
    void OnControl(int) override { StoreApplyRefresh(); }
};

// ---- "Model Building" ----------------------------------------------------------------------------------

class ModelBuildPage : public CguiTab {
public:
    // Control ids are unique within a page, not across pages: 1013 is a track bar here, a check
    // box on the atom page and a colour button on the colours page.
    explicit ModelBuildPage(CguiSetting& d) : CguiTab(d, 731, u"Model Building") {
        for (int id : {1021, 1022, 1023, 1024})
            Add(Kind::CheckBox, id);
        Add(Kind::TrackBar, 1013);
        Add(Kind::Static, 1123);
    }
    void LoadSettings() override {
        BuildingOptions& b = dialog_.GetTargetBuildingOptions();
        SetCheck(1021, b.autoCleanup);
        SetCheck(1022, b.autoRectify);
        SetCheck(1023, b.autoApplyStandards);
        SetCheck(1024, b.autoCenter);
        // SetPosition holds the value within the bar's range, so a stored value outside it shows
        // at the nearer end and is replaced by that end at the next store.
        SetPosition(1013, b.bondProx);
        Text();
    }
    void StoreSettings() override {
        BuildingOptions& b = dialog_.GetTargetBuildingOptions();
        b.autoCleanup = Checked(1021);
        b.autoRectify = Checked(1022);
        b.autoApplyStandards = Checked(1023);
        b.autoCenter = Checked(1024);
        b.bondProx = static_cast<std::int16_t>(Position(1013));
    }
    void OnControl(int id) override {
        StoreSettings();
        dialog_.EnableApply(true); // no refresh: the picture does not show building options
        if (id == 1013) Text();
    }
    // While the thumb moves just the percentage follows; the option itself is stored when
    // OnControl runs.
    void OnTrack(int id) override {
        if (id == 1013) Text();
    }

private:
    void Text() { SetText(1123, Format("%d%%", Position(1013))); }
};

// ---- "Atom && Bond" ------------------------------------------------------------------------------------

class AtomDisplayPage : public CguiTab {
public:
    explicit AtomDisplayPage(CguiSetting& d) : CguiTab(d, 732, u"Atom && Bond") {
        Add(Kind::TrackBar, 1016);
        Add(Kind::Static, 1085);
        Add(Kind::TrackBar, 1017);
        Add(Kind::Static, 1087);
        Add(Kind::CheckBox, 1013);
        Add(Kind::TrackBar, 1006);
        Add(Kind::Static, 1086);
    }
    void LoadSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        SetPosition(1016, s.atomScale);
        SetPosition(1017, s.widthMultiple);
        SetCheck(1013, dialog_.GetTargetDisplayProperties().atomDots == 1);
        SetPosition(1006, s.vdwDotDensity);
        // Must follow the tick of 1013 and the display mode, both of which the rule reads.
        EnablingRule();
        Texts();
    }
    void StoreSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        s.atomScale = static_cast<std::int16_t>(Position(1016));
        s.widthMultiple = static_cast<std::int16_t>(Position(1017));
        ModelDisplayProperties& p = dialog_.GetTargetDisplayProperties();
        p.atomDots = Checked(1013) ? 1 : 0;
        p.NotifyOwner();
        s.vdwDotDensity = static_cast<std::int16_t>(Position(1006));
    }
    void OnControl(int) override {
        StoreSettings();
        // The rule runs after the store so that a newly ticked 1013 enables the density bar at
        // once.
        EnablingRule();
        dialog_.EnableApply(true);
        dialog_.RefreshPreview();
        Texts();
    }
    void OnTrack(int) override { Texts(); }
    // Also when the page becomes visible: the model type may have changed on the first page.
    void EnablingRule() {
        // Ball & Stick (1) and Cylindrical Bonds (2) enable both size bars, Sticks (4) just 1017,
        // and the other modes neither. The density bar depends on the dots box alone.
        const int mode = dialog_.GetTargetDisplayProperties().displayMode;
        Enable(1016, mode == 1 || mode == 2);
        Enable(1017, mode == 1 || mode == 2 || mode == 4);
        Enable(1006, Checked(1013));
    }

private:
    void Texts() {
        SetText(1085, Format("Size:%d%%", Position(1016)));
        SetText(1087, Format("Size:%d%%", Position(1017)));
        SetText(1086, Format("Density:%d%%", Position(1006)));
    }
};

// ---- "Colors && Fonts" ---------------------------------------------------------------------------------

// Colour buttons keep their colour (0x00BBGGRR) as the control's position. The atom-property mapping
// controls edit the settings' ramp while "by atom property" is chosen.
class AtomLabelPage : public CguiTab {
public:
    // The two arrays belong together by index: button 1009 stands for code 4. Code 3 has no
    // button, so a record holding it loads with no button ticked, and a store then leaves it as it
    // is.
    static constexpr int kColouring[] = {1001, 1006, 1007, 1009, 1032, 1033};
    static constexpr int kColourCodes[] = {0, 1, 2, 4, 5, 6};
    static constexpr int kByAtomProperty = 1033;
    explicit AtomLabelPage(CguiSetting& d) : CguiTab(d, 733, u"Colors && Fonts") {
        for (int id : kColouring)
            Add(Kind::CheckBox, id); // radio buttons
        for (int id : {1012, 1013, 1031, 1015, 1016, 1039})
            Add(Kind::Button, id);
        Add(Kind::ComboBox, 1126);
        Add(Kind::ComboBox, 1127);
        Add(Kind::ComboBox, mapping::kPropertyList);
        Add(Kind::Radio, mapping::kSpectrum1);
        Add(Kind::Static, mapping::kStrip1);
        Add(Kind::Radio, mapping::kSpectrum2);
        Add(Kind::Static, mapping::kStrip2);
        Add(Kind::Edit, mapping::kMinimum);
        Add(Kind::Edit, mapping::kMaximum);
        Add(Kind::Button, mapping::kUseValueRange);
    }
    // Gives the list filling, the range button and the reading of the mapping the same page and
    // the same rowColumns_.
    AtomPropertyControls Mapping() { return {page, rowColumns_}; }
    void LoadSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        // Colours pass through SetPosition unchanged, because it limits track bars and these are
        // buttons.
        SetPosition(1012, static_cast<int>(s.highlightedColor));
        SetPosition(1013, static_cast<int>(s.helixColor));
        SetPosition(1031, static_cast<int>(s.sheetsColor));
        SetPosition(1015, static_cast<int>(s.turnColor));
        SetPosition(1016, static_cast<int>(s.nucleoColor));
        SetPosition(1039, static_cast<int>(s.labelColor));
        // Installed fonts in number order up to the first gap, without "System", kept sorted.
        std::vector<std::u16string> names;
        for (std::int16_t id = 0;; ++id) {
            const std::u16string name = GetInstalledFontName(id);
            if (name.empty()) break;
            if (!SameIgnoringCase(name, u"System")) names.push_back(name);
        }
        // Sorting breaks the link between row and font number, so selecting and storing both go by
        // the font's name.
        std::sort(names.begin(), names.end());
        Find(1126)->items = names;
        // The first row that begins with the name is taken. As the list is sorted, "Arial" stands
        // before "Arial Black" and is found first. A font without a matching row leaves no
        // selection.
        SetRow(1126, RowBeginningWith(1126, GetInstalledFontName(s.labelFont)));
        std::vector<std::u16string> sizes;
        for (int v = 6; v <= 11; ++v)
            sizes.push_back(Format("%d", v));
        for (int v = 12; v <= 28; v += 2)
            sizes.push_back(Format("%d", v));
        for (int v : {36, 48, 72})
            sizes.push_back(Format("%d", v));
        Find(1127)->items = sizes;
        const std::u16string current = Format("%d", s.labelFontSize);
        int row = RowBeginningWith(1127, current);
        // A size the list lacks is put in front: 13 becomes row 0, ahead of 6. The items were
        // rebuilt just above, so such extra rows do not pile up over repeated loads.
        if (row < 0) {
            Find(1127)->items.insert(Find(1127)->items.begin(), current);
            row = 0;
        }
        SetRow(1127, row);
        for (std::size_t i = 0; i < std::size(kColouring); ++i)
            SetCheck(kColouring[i], s.colorByType == kColourCodes[i]);
        // The list shows the mapping of the model's own record, the range edits the target's range.
        PartModel* model = dialog_.GetModel();
        ColorRamp shown = model ? model->GetDisplaySettings().atomPropertyRamp : s.atomPropertyRamp;
        // The range comes from the target so that a range edited but not yet applied survives a
        // reload of the page.
        shown.minimum = s.atomPropertyRamp.minimum;
        shown.maximum = s.atomPropertyRamp.maximum;
        FillAtomPropertyList(Mapping(), model, shown);
    }
    void StoreSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        s.highlightedColor = Colour(1012);
        s.helixColor = Colour(1013);
        s.sheetsColor = Colour(1031);
        s.turnColor = Colour(1015);
        s.nucleoColor = Colour(1016);
        s.labelColor = Colour(1039);
        // The row is turned back into a font number by name. Without a selection, or when the
        // answer is 0, labelFont stays as it was.
        if (const int row = Row(1126); row >= 0)
            if (const std::int16_t id = InstalledFontId(Find(1126)->items[static_cast<std::size_t>(row)]);
                id != 0)
                s.labelFont = id;
        if (const int row = Row(1127); row >= 0) {
            const std::u16string& text = Find(1127)->items[static_cast<std::size_t>(row)];
            int size = 0;
            for (char16_t c : text) {
                // The bound on `size` stops the loop before the number can overflow: the largest
                // value it can reach is 10009.
                if (c < u'0' || c > u'9' || size > 1000) break;
                size = size * 10 + (c - u'0');
            }
            // A size outside 6 to 99 is not stored. If the record holds 120, its row is shown at
            // the top of the list, and storing that row leaves the 120 alone.
            if (size >= 6 && size < 100) s.labelFontSize = static_cast<std::int16_t>(size);
        }
        // The first ticked button wins, so OnControl has to clear the others before it stores. If
        // none is ticked, colorByType keeps its value.
        for (std::size_t i = 0; i < std::size(kColouring); ++i)
            if (Checked(kColouring[i])) {
                s.colorByType = kColourCodes[i];
                break;
            }
        // Edits of the ramp reach the record just while button 1033 is ticked; otherwise the
        // stored ramp stays.
        if (Checked(kByAtomProperty)) ReadColorMapping(Mapping(), dialog_.GetModel(), s.atomPropertyRamp);
    }
    // First brings the controls into agreement, then stores. With 1001 still ticked, choosing 1007
    // would store code 0 instead of 2.
    void OnControl(int id) override {
        // Radio buttons of one group: choosing one clears the others.
        if (std::find(std::begin(kColouring), std::end(kColouring), id) != std::end(kColouring))
            for (int other : kColouring)
                SetCheck(other, other == id);
        if (id == mapping::kSpectrum1 || id == mapping::kSpectrum2)
            for (int other : {mapping::kSpectrum1, mapping::kSpectrum2})
                SetCheck(other, other == id);
        // Another property starts from the range -1 to 1.
        if (id == mapping::kPropertyList) {
            // Written before the store below, which reads the two edits back into the ramp.
            SetText(mapping::kMinimum, u"-1.000");
            SetText(mapping::kMaximum, u"1.000");
        }
        // Needs a model to take the values from; without one the edits stay as they are.
        if (id == mapping::kUseValueRange)
            if (PartModel* model = dialog_.GetModel()) UseValueRange(Mapping(), *model);
        StoreApplyRefresh();
    }

private:
    // Compares with A to Z folded; other letters must match exactly.
    static bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto lower = [](char16_t c) {
                return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
            };
            if (lower(a[i]) != lower(b[i])) return false;
        }
        return true;
    }
    int RowBeginningWith(int id, const std::u16string& text) {
        const compat::ui::Control* c = Find(id);
        // An empty text would match the first row, since every string begins with it, so it is
        // answered with -1.
        if (!c || text.empty()) return -1;
        for (std::size_t i = 0; i < c->items.size(); ++i)
            if (c->items[i].rfind(text, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // Masks the position to the 24 colour bits.
    std::uint32_t Colour(int id) { return static_cast<std::uint32_t>(Position(id)) & 0xFFFFFF; }
    std::vector<int> rowColumns_;
};

// ---- "Stereo && Depth" ---------------------------------------------------------------------------------

class StereoViewPage : public CguiTab {
public:
    // Two groups of radio buttons: 1066, 1067 and 1068 choose the kind of view, and 1001 and 1002
    // choose between modes 1 and 2 when 1067 is ticked.
    explicit StereoViewPage(CguiSetting& d) : CguiTab(d, 734, u"Stereo && Depth") {
        for (int id : {1066, 1067, 1068, 1001, 1002})
            Add(Kind::CheckBox, id); // radio buttons
        Add(Kind::TrackBar, 1018);
        Add(Kind::TrackBar, 1019);
        Add(Kind::Static, 1125);
        Add(Kind::CheckBox, 1034);
        Add(Kind::CheckBox, 1033);
        Add(Kind::TrackBar, 1035);
    }
    // Maps 0 to pi/2 onto 0 to 100 and drops the fraction: 1 radian gives 63.
    static int FieldOfViewPosition(double angle) {
        return static_cast<int>(std::trunc(angle * 200 / std::numbers::pi));
    }
    // Position 0 counts as 1, so the angle stays above zero. Position 63 gives about 0.990, so an
    // angle of 1 radian comes back slightly smaller after a load and a store.
    static double FieldOfViewAngle(int position) {
        return std::max(position, 1) * (std::numbers::pi / 2) / 100;
    }
    void LoadSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        const int mode = s.showStereoView;
        SetCheck(1066, mode == 0);
        SetCheck(1068, mode == 3);
        SetCheck(1067, mode == 1 || mode == 2);
        SetCheck(1002, mode == 2);
        // Ticked in modes 0 and 3 too, so that a later choice of 1067 has a variant ready and
        // stores mode 1.
        SetCheck(1001, mode != 2);
        SetPosition(1018, s.stereoOffset);
        SetPosition(1019, s.stereoSeparation);
        SetCheck(1034, s.perspective != 0);
        SetCheck(1033, s.depthFading != 0);
        SetPosition(1035, FieldOfViewPosition(s.fieldOfView));
        EnablingRule();
        SetText(1125, Format("%d%%", Position(1019)));
    }
    void StoreSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        // 1066 and 1068 must be tested before 1001 and 1002, because one of the latter pair stays
        // ticked in modes 0 and 3 as well.
        if (Checked(1066))
            s.showStereoView = 0;
        else if (Checked(1068))
            s.showStereoView = 3;
        else if (Checked(1001))
            s.showStereoView = 1;
        else if (Checked(1002))
            s.showStereoView = 2;
        s.stereoOffset = static_cast<std::int16_t>(Position(1018));
        s.stereoSeparation = static_cast<std::int16_t>(Position(1019));
        s.perspective = Checked(1034) ? 1 : 0;
        s.depthFading = Checked(1033) ? 1 : 0;
        s.fieldOfView = FieldOfViewAngle(Position(1035));
    }
    void OnControl(int id) override {
        // Radio buttons of one group: choosing one clears the others.
        if (id == 1066 || id == 1067 || id == 1068)
            for (int other : {1066, 1067, 1068})
                SetCheck(other, other == id);
        if (id == 1001 || id == 1002)
            for (int other : {1001, 1002})
                SetCheck(other, other == id);
        // Stored after both groups are cleared, since the store takes the first ticked button of
        // its chain.
        StoreSettings();
        EnablingRule();
        dialog_.EnableApply(true);
        dialog_.RefreshPreview();
        // Tied to the box itself, so other controls changed while perspective is on do not bring
        // up the note.
        if (id == 1034 && Checked(1034))
            ShowInfoOnce(CguiSetting::kPerspectiveNote, u"Building disabled for perspective viewing");
        SetText(1125, Format("%d%%", Position(1019)));
    }
    // The eye separation and the field of view act while their thumbs move; the pair separation's text
    // follows its thumb, its setting waits for the let-go.
    void OnTrack(int id) override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        if (id == 1019) {
            // Just the text changes here; neither Apply nor the picture is touched.
            SetText(1125, Format("%d%%", Position(1019)));
        } else if (id == 1018 && Position(1018) != s.stereoOffset) {
            // The branch is entered when the position differs from the record, which spares a
            // redraw for track events that do not move the thumb.
            s.stereoOffset = static_cast<std::int16_t>(Position(1018));
            dialog_.EnableApply(true);
            dialog_.RefreshPreview();
        } else if (const int p = std::max(Position(1035), 1);
                   id == 1035 && p != FieldOfViewPosition(s.fieldOfView)) {
            // `p` is held at 1 or above, as in FieldOfViewAngle, and compared as a position
            // because the record holds an angle.
            s.fieldOfView = FieldOfViewAngle(p);
            dialog_.EnableApply(true);
            dialog_.RefreshPreview();
        }
    }

private:
    // The field of view can be changed just while perspective is ticked.
    void EnablingRule() { Enable(1035, Checked(1034)); }
};

// ---- "Background" --------------------------------------------------------------------------------------

// Colour buttons keep their colour (0x00BBGGRR) as the control's position.
class BackgroundPage : public CguiTab {
public:
    explicit BackgroundPage(CguiSetting& d) : CguiTab(d, 1174, u"Background") {
        Add(Kind::Button, 1227);
        // The row is stored as backgroundShape without conversion, so the order of these texts is
        // part of the settings' format; row 0 is the plain background.
        Add(Kind::ComboBox, 1128,
            {u"Solid Background",
             u"Sunrise",
             u"Sunset",
             u"Sunset over the Sea",
             u"Sea and Sky",
             u"Left",
             u"Right",
             u"Middle",
             u"Dual Sides",
             u"Diagonal Top-Right",
             u"Diagonal Bottom-Left",
             u"Diagonal Slash",
             u"Reversed Slash",
             u"Diagonal Top-Left",
             u"Diagonal Bottom-Right",
             u"Backslash",
             u"Reversed Backslash",
             u"Bottom-Left Corner",
             u"Bottom-Right Corner",
             u"Top-Right Corner",
             u"Top-Left Corner",
             u"Diamond",
             u"Reversed Diamond"});
        Add(Kind::TrackBar, 1195);
        Add(Kind::CheckBox, 1199);
        Add(Kind::Button, 1226);
        Add(Kind::CheckBox, 1215);
        Add(Kind::Edit, 1204);
        // Rows are one above the stored alignment: "Stretch" is -1, "Center" 0 and "Top-Left" 1.
        Add(Kind::ComboBox, 1220,
            {u"Stretch", u"Center", u"Top-Left", u"Top-Center", u"Top-Right", u"Center-Right",
             u"Bottom-Right", u"Bottom-Center", u"Bottom-Left", u"Center-Left"});
        Add(Kind::Edit, 1209);
        Add(Kind::Edit, 1207);
        Add(Kind::CheckBox, 1214);
        Add(Kind::Button, kLoadPicture);
        Add(Kind::Static, kPreview).ownerDrawn = true;
        for (int id : {kTransparencyArrows, kOffsetXArrows, kOffsetYArrows})
            Add(Kind::UpDown, id);
    }
    static constexpr int kTransparencyArrows = 1205, kOffsetXArrows = 1210, kOffsetYArrows = 1208,
                         kLoadPicture = 1206, kPreview = 1212;

    // "Load Picture": a picture file chosen by the user becomes the record's picture file and is loaded
    // (a file that does not load leaves no picture); false when the user chose none.
    bool LoadPicture() {
        compat::ui::FileChooserSpec spec;
        spec.title = u"Load Picture";
        spec.filters = {{u"All Pictures", u"*.bmp;*.jpg;*.jpeg;*.gif;*.emf;*.wmf;*.png;*.tiff;*.tif"}};
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        // The chooser starts from the file name the record holds.
        spec.defaultName = s.backgroundPictureFile;
        const std::optional<std::u16string> chosen = compat::ui::Tk().ChooseFile(nullptr, spec);
        if (!chosen) return false;
        // The name is kept even when loading fails; the picture is then cleared and the preview
        // shows "No Picture".
        s.backgroundPictureFile = *chosen;
        if (!s.backgroundPicture.Load(*chosen)) s.backgroundPicture.Clear();
        return true;
    }
    void LoadSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        // The range must be set before SetPosition(1195) below, which limits the position to it.
        Find(1195)->minimum = 0;
        Find(1195)->maximum = 255;
        SetRow(1220, s.backgroundPictureAlign + 1);
        SetPosition(1227, static_cast<int>(s.backgroundColor));
        SetPosition(1226, static_cast<int>(s.backgroundShapeColor));
        SetCheck(1215, s.backgroundPicture.IsValid());
        SetCheck(1214, s.backgroundPictureTransparent != 0);
        // The edit shows transparency while the record holds opacity: an alpha of 55 shows as 200.
        SetText(1204, Format("%d", 255 - s.backgroundPictureAlpha));
        SetText(1209, Format("%d", s.backgroundPictureOffset.x));
        SetText(1207, Format("%d", s.backgroundPictureOffset.y));
        SetRow(1128, s.backgroundShape);
        const std::uint32_t c = s.backgroundShapeColor;
        // Equal channels mean a shade of grey, edited by the brightness bar: 0x808080 leaves box
        // 1199 unticked and puts the bar at 128. Any other colour, such as 0x0000FF, ticks the box
        // and puts the bar at 0.
        const bool grey = (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
        SetCheck(1199, !grey);
        SetPosition(1195, grey ? static_cast<int>(c & 0xFF) : 0);
        // Comes after the ticks and rows above, as the rule is worked out from them.
        EnablingRule();
        DrawPreview();
    }
    void StoreSettings() override {
        ModelDisplaySettings& s = dialog_.GetTargetSettings();
        s.backgroundColor = static_cast<std::uint32_t>(Position(1227)) & 0xFFFFFF;
        if (Checked(1199)) {
            s.backgroundShapeColor = static_cast<std::uint32_t>(Position(1226)) & 0xFFFFFF;
        } else {
            // One brightness fills all three channels, which is what lets LoadSettings recognise
            // the colour as grey.
            const auto b = static_cast<std::uint8_t>(std::clamp(Position(1195), 0, 255));
            s.backgroundShapeColor = MakeColorRef(b, b, b);
        }
        s.backgroundShape = Row(1128);
        // Unticking the box drops the picture from the target record and leaves the file name,
        // transparency, alignment and offset as they were.
        if (!Checked(1215)) {
            s.backgroundPicture.Clear();
            return;
        }
        // Without a valid picture the transparent flag keeps its stored value, whatever the box
        // shows.
        if (s.backgroundPicture.IsValid()) s.backgroundPictureTransparent = Checked(1214) ? 1 : 0;
        // A transparency outside 0 to 255 is held at the nearer end, not wrapped through its low byte.
        s.backgroundPictureAlpha = static_cast<std::uint8_t>(255 - std::clamp(Number(1204), 0, 255));
        const int row = Row(1220);
        // Without a selection the alignment becomes 0, "Center".
        s.backgroundPictureAlign = row >= 0 ? row - 1 : 0;
        s.backgroundPictureOffset.x = Number(1209);
        s.backgroundPictureOffset.y = Number(1207);
    }
    void OnControl(int id) override {
        // The arrows step their edit's value by one, the upper arrow (a negative delta) upwards, within
        // the value's bounds; a step beyond them beeps and changes nothing.
        if (id == kTransparencyArrows || id == kOffsetXArrows || id == kOffsetYArrows) {
            // Finds the edit that belongs to the arrows; the store below reads the new text from
            // it.
            const int edit = id == kTransparencyArrows ? 1204 : id == kOffsetXArrows ? 1209 : 1207;
            const int low = id == kTransparencyArrows ? 0 : -1000,
                      high = id == kTransparencyArrows ? 255 : 1000;
            const int value = Number(edit) + (Position(id) > 0 ? -1 : 1);
            if (value < low || value > high) {
                compat::ui::Beep();
                return;
            }
            SetText(edit, Format("%d", value));
        }
        // Returning here on a cancelled chooser means nothing is stored and Apply does not light
        // up. The next line does the same for a click that picked no colour.
        if (id == kLoadPicture && !LoadPicture()) return;
        if (id == kPreview && !PickTransparentColour()) return;
        if (id == 1214 && Checked(1214)) AskForTransparentColour();
        // The store comes before the preview is drawn, because DrawPreview takes its colours and
        // picture from the record, not from the controls.
        StoreSettings();
        EnablingRule();
        dialog_.EnableApply(true);
        dialog_.RefreshPreview();
        DrawPreview();
    }
    // The preview: the background colour with the picture over it, fitted and centred, its transparent
    // colour left out when it has one; "No Picture" without a picture.
    void DrawPreview() {
        compat::ui::Control* c = Find(kPreview);
        if (!c) return;
        const ModelDisplaySettings& s = dialog_.GetTargetSettings();
        const compat::imaging::Image* image = Picture();
        const int w = c->rect.Width(), h = c->rect.Height();
        // Reset to the state without a picture first, so that the early return below leaves a
        // consistent control.
        c->picture.clear();
        c->pictureWidth = 0;
        c->text = u"No Picture";
        if (!image || w <= 0 || h <= 0) return;
        c->text.clear();
        const std::uint32_t b = s.backgroundColor;
        // Starts from a full area of background colour, turned from 0x00BBGGRR into 0xFFRRGGBB:
        // 0x112233 becomes 0xFF332211.
        c->picture.assign(static_cast<std::size_t>(w) * h,
                          0xFF000000u | (b & 0xFF) << 16 | (b & 0xFF00) | (b >> 16 & 0xFF));
        c->pictureWidth = w;
        const int iw = image->GetWidth(), ih = image->GetHeight();
        const compat::ui::Rect r = PictureRectangle({0, 0, w, h}, iw, ih);
        const std::uint32_t t = s.backgroundPictureTransColor;
        const bool transparent = s.backgroundPictureTransparent != 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y) {
            // Image rows count from the bottom, so the top line of the rectangle reads row ih - 1.
            // With 100 image rows over 50 lines, the last line reads 99 - 98 = row 1. The product
            // is formed in 64 bits so that large pictures do not overflow it.
            const int row = ih - 1 - static_cast<int>(static_cast<long long>(y - r.top) * ih / r.Height());
            for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) {
                const compat::imaging::RGBQuad q = image->GetPixelColor(
                    static_cast<int>(static_cast<long long>(x - r.left) * iw / r.Width()), row);
                // Skipping the pixel leaves the background colour there. The match is exact; near
                // shades are drawn.
                if (transparent && MakeColorRef(q.red, q.green, q.blue) == t) continue;
                c->picture[static_cast<std::size_t>(y) * w + x] =
                    0xFF000000u | q.red << 16 | q.green << 8 | q.blue;
            }
        }
    }
    // A click on the preview while "Transparent" is ticked: the picture's colour under it becomes the
    // transparent colour; false for a click outside the picture or with "Transparent" off.
    bool PickTransparentColour() {
        const compat::ui::Control* c = Find(kPreview);
        const compat::imaging::Image* image = Picture();
        if (!c || !image || !Checked(1214)) return false;
        const int iw = image->GetWidth(), ih = image->GetHeight();
        // The same rectangle as in DrawPreview, with the control's corner as origin; `clicked` is
        // compared in those coordinates. If the fitting changes in one place, it must change in
        // the other.
        const compat::ui::Rect r = PictureRectangle({0, 0, c->rect.Width(), c->rect.Height()}, iw, ih);
        const compat::ui::Point at = c->clicked;
        if (at.x < r.left || at.x >= r.right || at.y < r.top || at.y >= r.bottom) return false;
        const compat::ui::Point pixel = PicturePixelAt(r, iw, ih, at);
        const compat::imaging::RGBQuad q = image->GetPixelColor(pixel.x, pixel.y);
        dialog_.GetTargetSettings().backgroundPictureTransColor = MakeColorRef(q.red, q.green, q.blue);
        return true;
    }
    // A balloon over the picture preview asks the user to click the colour to leave out.
    void AskForTransparentColour() {
        using compat::ui::DialogUnitsToPixelsX, compat::ui::DialogUnitsToPixelsY;
        // A default place for the balloon, used just when the page has no preview control.
        compat::ui::Rect preview{DialogUnitsToPixelsX(13), DialogUnitsToPixelsY(102),
                                 DialogUnitsToPixelsX(152), DialogUnitsToPixelsY(217)};
        if (const compat::ui::Control* c = Find(1212)) preview = c->rect;
        // The control's rectangle is relative to the page, so the page's corner is added; the
        // balloon points at the middle of the preview's top edge.
        const compat::ui::Rect& at = page.rect;
        LaunchBalloon(u"Choose Transparent Color", u"Please choose a color by clicking on the picture.",
                      {at.left + (preview.left + preview.right) / 2, at.top + preview.top}, true,
                      balloon::kCloseOnKey | balloon::kCloseOnLeftDown | balloon::kNoFadeOut,
                      compat::ui::kNoWindow, 2000);
    }
    void EnablingRule() {
        // Row 0 is the solid background and -1 no selection; both switch off the controls for the
        // second colour.
        const int e = Row(1128);
        const bool p = Checked(1215);
        Enable(1199, e > 0);
        // The colour button and the brightness bar exclude each other, as the store reads one or
        // the other depending on box 1199.
        Enable(1226, e > 0 && Checked(1199));
        for (int id : {1195, 1200, 1201})
            Enable(id, e > 0 && !Checked(1199));
        for (int id : {1212, 1206, 1221, 1204, kTransparencyArrows, 1222, 1220, 1225, 1214})
            Enable(id, p);
        // Offsets need a picture and an alignment other than "Stretch", which is row 0.
        for (int id : {1223, 1209, kOffsetXArrows, 1224, 1207, kOffsetYArrows})
            Enable(id, p && Row(1220) > 0);
    }

private:
    // Null unless both the record and the image itself count as valid, so callers need a single
    // test. The image belongs to the record: do not keep the pointer past a load or clear.
    const compat::imaging::Image* Picture() {
        const BackgroundPicture& p = dialog_.GetTargetSettings().backgroundPicture;
        const auto* image =
            p.IsValid() ? static_cast<const compat::imaging::Image*>(p.GetImage().get()) : nullptr;
        return image && image->IsValid() ? image : nullptr;
    }
    // Reads leading spaces, one sign and the digits, and stops at the first other character:
    // "12abc" gives 12 and an empty text 0.
    int Number(int id) {
        const compat::ui::Control* c = Find(id);
        if (!c) return 0;
        long long v = 0;
        bool negative = false;
        std::size_t i = 0;
        while (i < c->text.size() && c->text[i] == u' ')
            ++i;
        if (i < c->text.size() && (c->text[i] == u'-' || c->text[i] == u'+')) negative = c->text[i++] == u'-';
        // The value is capped at 2^31 in every round, so long input cannot overflow; "-9999999999"
        // ends as -2147483648 and the positive form as 2147483647.
        for (; i < c->text.size() && c->text[i] >= u'0' && c->text[i] <= u'9'; ++i)
            v = std::min<long long>(v * 10 + (c->text[i] - u'0'), 1LL << 31);
        return static_cast<int>(std::clamp<long long>(negative ? -v : v, INT32_MIN, INT32_MAX));
    }
};

} // namespace

// ---- the page base -------------------------------------------------------------------------------------

CguiTab::CguiTab(CguiSetting& dialog, int templateId, std::u16string tabText)
    : page(templateId, compat::ui::kNoWindow), dialog_(dialog), tabText_(std::move(tabText)) {
    // The page's layout and labels come from its template; the page adds what its controls hold.
    if (const compat::res::DialogTemplate* t =
            compat::res::FindDialog(static_cast<std::uint16_t>(templateId))) {
        // Replaces the whole control list. This works because the base constructor runs before the
        // page's own, whose Add calls then find the template's controls. Without a template the
        // page holds just what Add creates.
        page.controls = compat::ui::TemplateControls(*t);
        page.rect = {0, 0, compat::ui::DialogUnitsToPixelsX(t->width),
                     compat::ui::DialogUnitsToPixelsY(t->height)};
    }
}

// A control from the template keeps its kind, place and text; its items are replaced, also by an
// empty list. A new control is appended, so the returned reference holds until the next Add.
compat::ui::Control& CguiTab::Add(Kind kind, int id, std::vector<std::u16string> items) {
    if (compat::ui::Control* laid = Find(id)) {
        laid->items = std::move(items);
        return *laid;
    }
    compat::ui::Control c;
    c.kind = kind;
    c.id = id;
    c.items = std::move(items);
    page.controls.push_back(std::move(c));
    return page.controls.back();
}
// The setters below ignore an id the page lacks, and the getters answer false, -1 or 0 for it, so
// a page works with a template that leaves out a control.
void CguiTab::SetCheck(int id, bool on) {
    if (compat::ui::Control* c = Find(id)) c->checked = on;
}
bool CguiTab::Checked(int id) {
    const compat::ui::Control* c = Find(id);
    return c && c->checked;
}
// A row outside the list clears the selection, so the items must be filled before a row is set.
void CguiTab::SetRow(int id, int row) {
    if (compat::ui::Control* c = Find(id))
        c->selection = row >= 0 && row < static_cast<int>(c->items.size()) ? row : -1;
}
int CguiTab::Row(int id) {
    const compat::ui::Control* c = Find(id);
    return c ? c->selection : -1;
}
void CguiTab::SetPosition(int id, int position) {
    compat::ui::Control* c = Find(id);
    if (!c) return;
    // Limits track bars alone, and accepts a bar whose minimum lies above its maximum. Buttons use
    // the position to hold a colour, and arrows a step, so those go in as given.
    if (c->kind == Kind::TrackBar)
        position = std::clamp(position, std::min(c->minimum, c->maximum), std::max(c->minimum, c->maximum));
    c->position = position;
}
int CguiTab::Position(int id) {
    const compat::ui::Control* c = Find(id);
    return c ? c->position : 0;
}
void CguiTab::Enable(int id, bool on) {
    if (compat::ui::Control* c = Find(id)) c->enabled = on;
}
void CguiTab::SetText(int id, const std::u16string& text) {
    if (compat::ui::Control* c = Find(id)) c->text = text;
}
// The target record has to be written before the refresh, which redraws from the model.
void CguiTab::StoreApplyRefresh() {
    StoreSettings();
    dialog_.EnableApply(true);
    dialog_.RefreshPreview();
}

// ---- the dialog ----------------------------------------------------------------------------------------

bool& CguiSetting::RememberedPreview() {
    // Outlives the dialog, so the next one opens with the same choice. OnOK writes it; cancelling
    // leaves it.
    static bool preview = false;
    return preview;
}

CguiSetting::CguiSetting(PartModel* model, PartModelView* view, int initialTab)
    : model_(model), view_(view), initialTab_(initialTab) {
    // Defaults for a dialog without a model; CopyFromModel replaces them when there is one.
    workingBuilding_.SetDefaults();
    workingMovie_.SetDefaults();
    // The order here is the order of the tabs and the meaning of page indexes. The pages take a
    // reference to the dialog while it is still being built, so they load their values later, in
    // OnInitDialog.
    pages_.push_back(std::make_unique<ModelDisplayPage>(*this));
    pages_.push_back(std::make_unique<ModelBuildPage>(*this));
    pages_.push_back(std::make_unique<AtomDisplayPage>(*this));
    pages_.push_back(std::make_unique<AtomLabelPage>(*this));
    pages_.push_back(std::make_unique<StereoViewPage>(*this));
    pages_.push_back(std::make_unique<BackgroundPage>(*this));
    CopyFromModel();
}

CguiSetting::~CguiSetting() = default;

// With preview on the model's record is the one edited and workingSettings_ holds the earlier
// values; with preview off it is the other way round. Ask for the record each time, since
// OnPreview changes which one is the target.
ModelDisplaySettings& CguiSetting::GetTargetSettings() {
    return preview_ && model_ ? model_->GetDisplaySettings() : workingSettings_;
}
ModelDisplayProperties& CguiSetting::GetTargetDisplayProperties() {
    // A model can be without display properties; the working copy then stays the target even with
    // preview on.
    ModelDisplayProperties* own = model_ ? model_->GetDisplayProperties() : nullptr;
    return preview_ && own ? *own : workingProperties_;
}
BuildingOptions& CguiSetting::GetTargetBuildingOptions() {
    return preview_ && model_ ? model_->GetBuildingOptionsRecord() : workingBuilding_;
}
MovieSettings& CguiSetting::GetTargetMovieSettings() {
    return preview_ && model_ ? model_->GetMovieSettings() : workingMovie_;
}

// Gives the view the font of `b` if it differs from that of `a`. The answer tells whether they
// differ, also when there is no view to receive it.
bool CguiSetting::ApplyLabelFont(const ModelDisplaySettings& a, const ModelDisplaySettings& b) {
    if (a.labelFont == b.labelFont && a.labelFontSize == b.labelFontSize) return false;
    if (view_) view_->SetLabelFont(b.labelFont, b.labelFontSize);
    return true;
}

void CguiSetting::CopyFromModel() {
    if (!model_) return;
    ApplyLabelFont(model_->GetDisplaySettings(), workingSettings_);
    if (ModelDisplayProperties* own = model_->GetDisplayProperties()) workingProperties_ = *own;
    workingSettings_ = model_->GetDisplaySettings();
    workingBuilding_ = model_->GetBuildingOptionsRecord();
    workingMovie_ = model_->GetMovieSettings();
}

void CguiSetting::WriteBackToModel() {
    if (!model_) return;
    // Must come before the records are copied: afterwards both hold the same font and the view
    // would not be given the new one.
    ApplyLabelFont(model_->GetDisplaySettings(), workingSettings_);
    if (ModelDisplayProperties* own = model_->GetDisplayProperties()) *own = workingProperties_;
    model_->GetDisplaySettings() = workingSettings_;
    model_->GetBuildingOptionsRecord() = workingBuilding_;
    model_->GetMovieSettings() = workingMovie_;
}

// Exchanges all four records, so two calls in a row restore the starting state. Callers rely on
// this to move the edited values between the model and the working copy without losing either set.
void CguiSetting::SwapWithModel() {
    if (!model_) return;
    if (ModelDisplayProperties* own = model_->GetDisplayProperties()) {
        const ModelDisplayProperties held(*own);
        *own = workingProperties_;
        workingProperties_ = held;
    }
    std::swap(model_->GetDisplaySettings(), workingSettings_);
    std::swap(model_->GetBuildingOptionsRecord(), workingBuilding_);
    std::swap(model_->GetMovieSettings(), workingMovie_);
}

void CguiSetting::RefreshPreview() {
    if (!model_) return;
    ApplyLabelFont(model_->GetDisplaySettings(), workingSettings_);
    // Cached views and display lists are dropped before the frame is drawn, or it could show the
    // earlier settings. The pages call this whether preview is on or off; with preview off the
    // model's records still hold their old values.
    model_->InvalidateDynViews();
    model_->InvalidateDisplayLists();
    if (view_) view_->GetViewport(false);
    model_->UpdateAtomTypeColors(true);
    if (view_) view_->RenderFrame();
}

void CguiSetting::OnInitDialog() {
    // No swap is needed when preview starts on: the constructor has just copied the model, so both
    // sides are equal. It must be set before the pages load, since it decides where they read
    // from.
    preview_ = RememberedPreview();
    for (auto& page : pages_)
        page->LoadSettings();
    ShowPage(std::clamp(initialTab_, 0, static_cast<int>(pages_.size()) - 1));
    EnableApply(false);
}

void CguiSetting::ShowPage(int index) {
    // `index` must be a valid page; at() throws otherwise. Both callers check or clamp it.
    currentPage_ = index;
    // The atom page's size bars depend on the display mode, which another page edits, so the rule
    // is worked out again whenever this page is shown.
    if (auto* atoms = dynamic_cast<AtomDisplayPage*>(pages_.at(static_cast<std::size_t>(index)).get()))
        atoms->EnablingRule();
}

// Does nothing without a pending change, so OnOK and OnSetAsDefault can call it freely.
void CguiSetting::OnApply() {
    if (!applyEnabled_ || !model_) return;
    // The undo entry must be made while the model holds the old settings. If a label size of 10
    // was edited to 14 with preview on, the model has 14 and the copy 10; the swap turns this into
    // 10 and 14, the entry is recorded, and WriteBackToModel leaves 14 on both sides.
    if (preview_) SwapWithModel();
    UndoRedoSys3D& undo = model_->GetUndoSystem();
    undo.BeginCommand("Change setting");
    model_->RecordUndo(std::make_unique<UndoModifySetting>(model_));
    undo.EndCommand(false);
    WriteBackToModel();
    model_->MarkDocumentModified();
    RefreshPreview();
    // Both sides are equal now, so preview can stay on and a later Cancel goes back to this state,
    // not to the one at opening.
    EnableApply(false);
}

void CguiSetting::OnOK() {
    // Applies what is pending; when nothing is, the model already holds the shown values.
    OnApply();
    ended_ = true;
    SyncViewFont();
    if (view_) view_->RenderFrame();
    RememberedPreview() = preview_;
}

void CguiSetting::OnCancel() {
    // With preview on the model carries the unapplied edits, and the working copy the values from
    // opening or from the last Apply. With preview off the edits are in the working copy and are
    // dropped with it.
    if (preview_) WriteBackToModel();
    ended_ = true;
    RefreshPreview();
    SyncViewFont();
}

void CguiSetting::SyncViewFont() {
    // Whatever the pages and the preview gave the view meanwhile, once the dialog closes the view draws
    // labels with the font the model's record holds.
    if (view_ && model_)
        view_->SetLabelFont(model_->GetDisplaySettings().labelFont,
                            model_->GetDisplaySettings().labelFontSize);
}

void CguiSetting::OnPreview(bool on) {
    // A repeated call must not swap, or preview_ would no longer tell which side holds the edits.
    if (on == preview_) return;
    preview_ = on;
    // The edited values move to the new target together with the flag, so the pages' controls stay
    // right without loading again.
    SwapWithModel();
    RefreshPreview();
}

void CguiSetting::OnRestoreDefaults() {
    // Writes to the target records, so with preview on the defaults show in the picture at once,
    // and with it off they wait for Apply. Cancel undoes them in both cases.
    ModelDisplayProperties& p = GetTargetDisplayProperties();
    p.SetDefaults(true);
    p.NotifyOwner();
    GetTargetSettings().SetDefaults();
    GetTargetBuildingOptions().SetDefaults();
    GetTargetMovieSettings().SetDefaults();
    // The controls must be loaded again, or the next store would write their old values over the
    // defaults.
    for (auto& page : pages_)
        page->LoadSettings();
    RefreshPreview();
    EnableApply(true);
}

void CguiSetting::OnSetAsDefault() {
    // Applied first because the saving reads from the model, not from the working copy.
    OnApply();
    if (model_) SaveModelDisplaySettings(*model_);
}

namespace {

// The dialog's buttons through the backend; the pages' controls are worked by their own handlers.
class SettingsHandler : public compat::ui::DialogHandler {
public:
    explicit SettingsHandler(CguiSetting& s) : s_(s) {}
    // The dialog's state is loaded before the frame's controls are set from it.
    void OnInit(compat::ui::Dialog& dialog) override {
        s_.OnInitDialog();
        ShowApply(dialog);
    }
    void OnCommand(compat::ui::Dialog& dialog, int id) override {
        Handle(dialog, id);
        ShowApply(dialog);
    }
    void OnPageCommand(compat::ui::Dialog& dialog, int page, int id) override {
        // A page number outside the list is ignored.
        if (page >= 0 && page < static_cast<int>(s_.PageCount())) s_.Page(page).OnControl(id);
        ShowApply(dialog);
    }
    void OnTrack(compat::ui::Dialog& dialog, int page, int id) override {
        if (page >= 0 && page < static_cast<int>(s_.PageCount())) s_.Page(page).OnTrack(id);
        ShowApply(dialog);
    }

private:
    // Copies Apply's state and the current page into the frame's controls. It runs after each
    // event, because a page enables Apply in the CguiSetting and does not know the frame.
    void ShowApply(compat::ui::Dialog& dialog) {
        if (compat::ui::Control* apply = dialog.FindControl(CguiSetting::kApply))
            apply->enabled = s_.IsApplyEnabled();
        if (compat::ui::Control* tabs = dialog.FindControl(CguiSetting::kTabs))
            tabs->selection = s_.CurrentPage();
    }
    void Handle(compat::ui::Dialog& dialog, int id) {
        switch (id) {
        case CguiSetting::kTabs:
            // Reads the tab the user chose from the control and ignores an invalid one; ShowApply
            // then puts the tab back to the current page.
            if (const compat::ui::Control* tabs = dialog.FindControl(CguiSetting::kTabs);
                tabs && tabs->selection >= 0 && tabs->selection < static_cast<int>(s_.PageCount()))
                s_.ShowPage(tabs->selection);
            break;
        case CguiSetting::kApply:
            s_.OnApply();
            break;
        case CguiSetting::kOK:
        // Both ids end the dialog with kOK, so a caller of DoModal has one code to compare; Cancel
        // works the same way.
        case compat::ui::IDOK:
            s_.OnOK();
            dialog.End(CguiSetting::kOK);
            break;
        case CguiSetting::kCancel:
        case compat::ui::IDCANCEL:
            s_.OnCancel();
            dialog.End(CguiSetting::kCancel);
            break;
        case CguiSetting::kPreview: {
            const compat::ui::Control* box = dialog.FindControl(CguiSetting::kPreview);
            // The box's tick decides; if the frame has no such box, the command toggles the state.
            s_.OnPreview(box ? box->checked : !s_.IsPreviewOn());
            break;
        }
        case CguiSetting::kSetAsDefault:
            s_.OnSetAsDefault();
            break;
        case CguiSetting::kRestoreDefaults:
            s_.OnRestoreDefaults();
            break;
        default:
            break;
        }
    }

    CguiSetting& s_;
};

} // namespace

int CguiSetting::DoModal() {
    using compat::ui::DialogUnitsToPixelsX, compat::ui::DialogUnitsToPixelsY;
    compat::ui::Dialog dialog(kTemplate, view_ ? view_->GetWindow() : compat::ui::kNoWindow);
    dialog.caption = u"Model Settings";
    dialog.rect = {0, 0, DialogUnitsToPixelsX(266), DialogUnitsToPixelsY(301)};
    // The frame's buttons (dialog units).
    auto button = [&dialog](int id, const char16_t* text, int x, int y, int w, Kind kind = Kind::Button) {
        compat::ui::Control c;
        c.kind = kind;
        c.id = id;
        c.text = text;
        // The right and bottom edges are converted as coordinates rather than as a size added to
        // the corner, so that controls meeting at one dialog unit meet at one pixel.
        c.rect = {DialogUnitsToPixelsX(x), DialogUnitsToPixelsY(y), DialogUnitsToPixelsX(x + w),
                  DialogUnitsToPixelsY(y + 14)};
        dialog.controls.push_back(std::move(c));
    };
    // The two default buttons stand one above the other, wide enough for their texts in the desktop's font.
    button(kRestoreDefaults, u"Restore Default Settings", 8, 263, 100);
    button(kSetAsDefault, u"Set as Default", 8, 280, 70);
    button(kOK, u"OK", 144, 280, 35, Kind::DefButton);
    button(kCancel, u"Cancel", 182, 280, 35);
    button(kApply, u"Apply", 220, 280, 35);
    button(kPreview, u"Preview", 213, 263, 40, Kind::CheckBox);
    // Refers to the Preview box just added, so no other control may be added in between. It shows
    // the same remembered value that OnInitDialog puts into preview_.
    dialog.controls.back().checked = RememberedPreview();
    // The tab control over the six pages.
    compat::ui::Control tabs;
    tabs.kind = Kind::Tabs;
    tabs.id = kTabs;
    tabs.rect = {DialogUnitsToPixelsX(8), DialogUnitsToPixelsY(3), DialogUnitsToPixelsX(8 + 247),
                 DialogUnitsToPixelsY(3 + 256)};
    for (auto& page : pages_) {
        tabs.items.push_back(page->TabText());
        // The dialog borrows the pages' own control lists, which is how the handlers see the
        // user's changes; pages_ must not change while it runs.
        dialog.pages.push_back(&page->page);
    }
    // Clamped just as in OnInitDialog, so the marked tab and the shown page agree from the start.
    tabs.selection = std::clamp(initialTab_, 0, static_cast<int>(pages_.size()) - 1);
    // Put in front of the buttons already added, which makes it the first control of the frame.
    dialog.controls.insert(dialog.controls.begin(), std::move(tabs));
    SettingsHandler handler(*this);
    compat::ui::CurrentBackend().RunModal(dialog, handler);
    return dialog.EndCode();
}

// Fits the picture into `c` with its proportions kept, enlarging small ones. A 200 by 100 picture
// in a 100 by 100 area has scale 2 and half sizes 50 and 25, giving 0,25 to 100,75. Empty input
// gives an empty rectangle.
compat::ui::Rect PictureRectangle(const compat::ui::Rect& c, int w, int h) {
    if (c.Width() <= 0 || c.Height() <= 0 || w <= 0 || h <= 0) return {};
    const double scale = std::max(static_cast<double>(h) / c.Height(), static_cast<double>(w) / c.Width());
    // Cutting the half sizes makes width and height even, and a very flat picture may get a height
    // of 0: 1000 by 1 in 100 by 100 gives 0. DrawPreview's loops then run zero times and do not
    // divide by it.
    const int hw = static_cast<int>(std::trunc(w / (2 * scale))),
              hh = static_cast<int>(std::trunc(h / (2 * scale)));
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

// The counterpart of the drawing in DrawPreview. For a 200 by 100 picture shown at 0,25 to 100,75,
// a click at 50,25 gives column 100 and row 99.
compat::ui::Point PicturePixelAt(const compat::ui::Rect& r, int w, int h, compat::ui::Point click) {
    if (r.Width() <= 0 || r.Height() <= 0) return {0, 0};
    // The row drawn under the click, counted from the bottom: the top row of the rectangle shows row h - 1.
    const long long x = static_cast<long long>(w) * (click.x - r.left) / r.Width();
    const long long y = h - 1 - static_cast<long long>(click.y - r.top) * h / r.Height();
    // A click outside the rectangle gives the nearest edge pixel.
    return {static_cast<int>(std::clamp<long long>(x, 0, w - 1)),
            static_cast<int>(std::clamp<long long>(y, 0, h - 1))};
}

void ShowModelSettings(PartModelView& view) {
    PartModel* model = view.GetModel();
    // Without a model there is nothing to edit, so no dialog opens. The dialog lives on the stack
    // for the length of the modal run, and its end code is not needed here because OnOK and
    // OnCancel have already dealt with the model.
    if (!model) return;
    CguiSetting dialog(model, &view, 0);
    dialog.DoModal();
}
