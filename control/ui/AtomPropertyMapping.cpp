/*
 * Lets the user colour a surface by a numeric atom property: a sorted property list, two colour
 * schemes and a value range. FillAtomPropertyList carries a ColorRamp into the controls and
 * ReadColorMapping carries the controls back into one; rowColumns, filled with the list, ties each
 * row to its column in the model's property table. The dialog class adds the modal run, undo and
 * redraw around these functions. The enabled state of its Apply button doubles as the mark that
 * something is still to be applied, and OK goes through the same path.
 */
#include "control/ui/AtomPropertyMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "control/view/PartModelView.h"
#include "hvutil/TextUtil.h"
#include "model/containers/PartModel.h"
#include "model/objects/PropertyValueText.h"
#include "surfaces/IVeranthSurface.h"

namespace {

std::u16string Fixed3(double value) {
    // Large enough for the widest double: "%.3f" can give 309 digits before the point, plus sign,
    // point and three decimals.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return compat::text::FromUtf8(buffer);
}

// The result may be null; the helpers below accept that, so a window may lack some of the
// controls.
compat::ui::Control* MappingControl(AtomPropertyControls& c, int id) {
    return c.window.FindControl(id);
}

void EnableMapping(AtomPropertyControls& c, int id, bool on) {
    if (compat::ui::Control* control = MappingControl(c, id)) control->enabled = on;
}

void SetMappingText(AtomPropertyControls& c, int id, const std::u16string& text) {
    if (compat::ui::Control* control = MappingControl(c, id)) control->text = text;
}

// The number that begins the control's text, 0 when it begins with none.
double LeadingNumber(AtomPropertyControls& c, int id) {
    const compat::ui::Control* control = MappingControl(c, id);
    return control ? hv::ParseDoubleStr(compat::text::ToUtf8(control->text)) : 0.0;
}

// The column the selected row stands for, or -1.
int SelectedColumn(AtomPropertyControls& c) {
    // The list is sorted, so a row number is not a column number; rowColumns translates. A missing
    // list, no selection or a row beyond the table gives -1.
    const compat::ui::Control* list = MappingControl(c, mapping::kPropertyList);
    if (!list || list->selection < 0 || static_cast<std::size_t>(list->selection) >= c.rowColumns.size())
        return -1;
    return c.rowColumns[static_cast<std::size_t>(list->selection)];
}

// Name "Charge" with source "calc" gives "Charge(calc)", which keeps columns of the same name but
// different source apart.
std::u16string RowText(const IAtomProperty<Atom*>& column) {
    return compat::text::FromUtf8(column.name + "(" + column.source + ")");
}

} // namespace

bool IsMappablePropertyType(std::int32_t t) {
    // A range test on the enumeration's order: a type placed between the two ends becomes mappable
    // unless it is excluded here, as kNameValueUChar is.
    return t >= kNameValueShort && t <= kNameValueDouble && t != kNameValueUChar;
}

void FillAtomPropertyList(AtomPropertyControls c, ViewableModel* model, const ColorRamp& ramp) {
    compat::ui::Control* list = MappingControl(c, mapping::kPropertyList);
    if (!list) return;
    // Items and rowColumns are emptied together because SelectedColumn relies on their rows
    // matching.
    list->items.clear();
    list->selection = -1;
    c.rowColumns.clear();
    const IAtomProperty<Atom*>* current = model ? ramp.FindProperty(*model) : nullptr;
    std::u16string currentText;
    if (model) {
        const AtomProperties<Atom*>& table = model->GetAtomProperties();
        for (int i = 0; i < table.GetNumProperties(); ++i) {
            const IAtomProperty<Atom*>* column = table.GetPropertyAt(i);
            if (!IsMappablePropertyType(column->valueType)) continue;
            const std::u16string text = RowText(*column);
            // A sorted list: the row goes after every row that does not sort after it.
            const auto at = std::upper_bound(list->items.begin(), list->items.end(), text);
            // Taken before the insertion, which invalidates the iterator, and then used for
            // rowColumns so that both stay in step. Columns 0 "Mass(a)" and 1 "Charge(a)" end as
            // rows Charge, Mass with rowColumns {1, 0}.
            const auto row = at - list->items.begin();
            list->items.insert(at, text);
            c.rowColumns.insert(c.rowColumns.begin() + row, i);
            if (column == current) currentText = text;
        }
    }
    const bool any = !list->items.empty();
    for (int id : {mapping::kPropertyList, mapping::kSpectrum1, mapping::kSpectrum2, mapping::kMinimum,
                   mapping::kMaximum, mapping::kUseValueRange})
        EnableMapping(c, id, any);
    if (any) {
        // The first row is the default; it stays selected when the ramp's property is not in the
        // model or is not of a mappable type.
        list->selection = 0;
        if (current)
            for (std::size_t i = 0; i < list->items.size(); ++i)
                if (list->items[i].rfind(currentText, 0) == 0) {
                    list->selection = static_cast<int>(i);
                    break;
                }
    }
    if (compat::ui::Control* one = MappingControl(c, mapping::kSpectrum1))
        one->checked = ramp.spectrum == ColorRamp::kBlueWhiteRed;
    if (compat::ui::Control* two = MappingControl(c, mapping::kSpectrum2))
        two->checked = ramp.spectrum == ColorRamp::kSixColour;
    SetMappingText(c, mapping::kMinimum, Fixed3(ramp.minimum));
    SetMappingText(c, mapping::kMaximum, Fixed3(ramp.maximum));
    // Must come after the list is filled, since the preview looks at its items to choose between
    // grey and colours.
    ShowSpectrumStrips(c);
}

void ShowSpectrumStrips(AtomPropertyControls c) {
    for (int id : {mapping::kStrip1, mapping::kStrip2}) {
        compat::ui::Control* strip = MappingControl(c, id);
        if (!strip) continue;
        strip->ownerDrawn = true;
        // The old picture is dropped before the size check, so a strip without area keeps no stale
        // pixels.
        strip->picture.clear();
        strip->pictureWidth = 0;
        const int w = strip->rect.Width(), h = strip->rect.Height();
        if (w <= 0 || h <= 0) continue;
        compat::gdi::Bitmap bitmap(w, h);
        compat::gdi::DeviceContext dc(&bitmap);
        DrawSpectrumPreview(c, id, dc, {0, 0, w, h});
        strip->picture.assign(bitmap.Data(), bitmap.Data() + static_cast<std::size_t>(w) * h);
        // Sets full alpha in each copied pixel, whatever the drawing left in the top byte.
        for (std::uint32_t& pixel : strip->picture)
            pixel |= 0xFF000000u;
        strip->pictureWidth = w;
    }
}

void ReadColorMapping(AtomPropertyControls c, ViewableModel* model, ColorRamp& ramp) {
    // A text such as "1.5x" counts as 1.5 here and one that begins with no number as 0; the strict
    // check is ExchangeNumber's.
    ramp.minimum = LeadingNumber(c, mapping::kMinimum);
    ramp.maximum = LeadingNumber(c, mapping::kMaximum);
    const compat::ui::Control* one = MappingControl(c, mapping::kSpectrum1);
    const compat::ui::Control* two = MappingControl(c, mapping::kSpectrum2);
    if (one && one->checked)
        ramp.spectrum = ColorRamp::kBlueWhiteRed;
    else if (two && two->checked)
        ramp.spectrum = ColorRamp::kSixColour;
    const int column = SelectedColumn(c);
    const IAtomProperty<Atom*>* property =
        model && column >= 0 ? model->GetAtomProperties().GetPropertyAt(column) : nullptr;
    // The property is stored by name and source rather than by index, and without a selected row
    // both are cleared.
    ramp.propertyName = property ? property->name : std::string();
    ramp.propertyQualifier = property ? property->source : std::string();
}

// Sets a range symmetrical about zero from the largest absolute value. Values -0.4567 and 0.3 give
// -0.456 and 0.456. Only the two texts change; the ramp follows when the mapping is read back.
void UseValueRange(AtomPropertyControls c, ViewableModel& model) {
    const int index = SelectedColumn(c);
    // The table is checked again because the index comes from the time the list was filled.
    if (index < 0 || index >= model.GetAtomProperties().GetNumProperties()) return;
    const IAtomProperty<Atom*>* column = model.GetAtomProperties().GetPropertyAt(index);
    double m = 0;
    for (Atom* atom : model.GetAtoms()) {
        double v = 0;
        // Atoms without a numeric value are passed over; if none has one, m stays 0 and both
        // fields read 0.000.
        if (column->HasValue(atom) && column->GetNumericValue(atom, &v)) m = std::max(m, std::fabs(v));
    }
    SetMappingText(c, mapping::kMinimum, Fixed3(TruncateToSignificantDigits(-m, 3)));
    SetMappingText(c, mapping::kMaximum, Fixed3(TruncateToSignificantDigits(m, 3)));
}

double TruncateToSignificantDigits(double x, int digits) {
    // Negative zero also compares equal to 0, so a minimum made from -m with m = 0 shows as
    // "0.000" without a minus sign.
    if (x == 0) return 0.0;
    // Infinity and NaN have no usable power of ten and are handed back unchanged.
    if (!std::isfinite(x)) return x;
    const double a = std::fabs(x);
    // The place value of the last digit kept. For 1234.5 and 3 digits the logarithm rounds up to
    // 4, the step is 10 and the result 1230; the sign is put back afterwards, so the cut is
    // towards zero.
    const double step = std::pow(10.0, std::ceil(std::log10(a)) - digits);
    return std::copysign(a - std::fmod(a, step), x);
}

bool DrawSpectrumPreview(AtomPropertyControls c, int id, compat::gdi::DeviceContext& dc,
                         const compat::ui::Rect& r) {
    // False tells the caller that the control is not one of the strips and that nothing was drawn.
    if (id != mapping::kStrip1 && id != mapping::kStrip2) return false;
    const compat::ui::Control* list = MappingControl(c, mapping::kPropertyList);
    if (!list || list->items.empty()) {
        dc.FillRect({r.left, r.top, r.right, r.bottom}, compat::gdi::MakeColor(128, 128, 128));
        return true;
    }
    // A fresh ramp with only the scheme set, so the preview does not depend on the surface's own
    // range or property.
    ColorRamp ramp;
    ramp.spectrum = id == mapping::kStrip1 ? ColorRamp::kBlueWhiteRed : ColorRamp::kSixColour;
    HVWRect rect;
    rect.left = r.left;
    rect.top = r.top;
    rect.right = r.right;
    rect.bottom = r.bottom;
    ramp.DrawLegend(dc, rect);
    return true;
}

// ---- the dialog ----------------------------------------------------------------------------------------

namespace {

class MappingHandler : public compat::ui::DialogHandler {
public:
    explicit MappingHandler(CguiMapColorAtomProp& d) : d_(d) {}
    void OnInit(compat::ui::Dialog& dialog) override { d_.OnInitDialog(dialog); }
    void OnCommand(compat::ui::Dialog& dialog, int id) override { d_.OnCommand(dialog, id); }

private:
    CguiMapColorAtomProp& d_;
};

void EnableApply(compat::ui::Dialog& dialog, bool on) {
    if (compat::ui::Control* apply = dialog.FindControl(CguiMapColorAtomProp::kApply)) apply->enabled = on;
}

// The numeric data exchange of a range field: the whole text must be a number.
bool ExchangeNumber(compat::ui::Dialog& dialog, int id, double& out) {
    // Unlike LeadingNumber this refuses trailing text, and a missing control counts as a failure
    // too.
    const compat::ui::Control* edit = dialog.FindControl(id);
    return edit && hv::ScanStrict(compat::text::ToUtf8(edit->text), out);
}

} // namespace

int CguiMapColorAtomProp::DoModal() {
    MappingHandler handler(*this);
    return compat::ui::RunModalDialog(kTemplate, view_.GetWindow(), handler);
}

void CguiMapColorAtomProp::OnInitDialog(compat::ui::Dialog& dialog) {
    IVeranthSurface* surface = view_.GetSurfaceForCommand(view_.GetCurrentSurface());
    if (!surface) {
        // Nothing to map: the controls stay empty.
        for (int id : {mapping::kPropertyList, mapping::kSpectrum1, mapping::kSpectrum2, mapping::kMinimum,
                       mapping::kMaximum, mapping::kUseValueRange})
            if (compat::ui::Control* c = dialog.FindControl(id)) c->enabled = false;
        // The list has not been filled on this path, and an empty list makes the strips plain
        // grey.
        ShowSpectrumStrips({dialog, rowColumns_});
        return;
    }
    FillAtomPropertyList({dialog, rowColumns_}, view_.GetModel(), surface->GetColorRamp());
    // If the surface is not yet coloured by atom property, Apply starts enabled, so OK applies the
    // shown choice even without an edit. Otherwise it waits for a change.
    EnableApply(dialog, surface->GetColorMapping() != IVeranthSurface::kAtomProperty);
}

void CguiMapColorAtomProp::OnApply(compat::ui::Dialog& dialog) {
    const compat::ui::Control* apply = dialog.FindControl(kApply);
    // A disabled Apply means nothing is pending, so OK straight after Apply adds no second undo
    // step. A dialog without the button always applies.
    if (apply && !apply->enabled) return;
    PartModel* model = view_.GetModel();
    IVeranthSurface* surface = view_.GetSurfaceForCommand(view_.GetCurrentSurface());
    if (model && surface) {
        UndoRedoSys3D& undo = model->GetUndoSystem();
        undo.BeginCommand("Change Surface Map Color");
        // Must precede ReadColorMapping, which writes straight into the surface's ramp; recorded
        // later, the undo state would already hold the new values.
        surface->RecordUndo();
        ReadColorMapping({dialog, rowColumns_}, model, surface->GetColorRamp());
        surface->SetColorMapping(IVeranthSurface::kAtomProperty, false);
        surface->InvalidateColors(true);
        undo.EndCommand(false);
        // The cached drawing is discarded before the frame is rendered, so that the frame is built
        // with the new colours.
        model->InvalidateDisplayLists();
        view_.RenderFrame();
    }
    EnableApply(dialog, false);
}

void CguiMapColorAtomProp::OnCommand(compat::ui::Dialog& dialog, int id) {
    switch (id) {
    case kApply:
        OnApply(dialog);
        break;
    case kOK:
    case compat::ui::IDOK: {
        OnApply(dialog);
        double low = 0, high = 0;
        if (!ExchangeNumber(dialog, mapping::kMinimum, low) ||
            !ExchangeNumber(dialog, mapping::kMaximum, high)) {
            // The framework's validation: the dialog stays open on the field that is not a number.
            compat::ui::MessageBoxRequest request;
            request.owner = view_.GetWindow();
            request.text = u"Please enter a number.";
            request.style = compat::ui::MB_ICONEXCLAMATION;
            compat::ui::RunMessageBox(request);
            break;
        }
        // Reached only when both fields have parsed, so neither a rejected text nor Cancel changes
        // these members.
        minimum = low;
        maximum = high;
        dialog.End(compat::ui::IDOK);
        break;
    }
    case kCancel:
    case compat::ui::IDCANCEL:
        // Ends the dialog without touching the surface; a mapping applied earlier stays and has
        // its own undo command.
        dialog.End(compat::ui::IDCANCEL);
        break;
    case mapping::kUseValueRange:
        if (PartModel* model = view_.GetModel()) UseValueRange({dialog, rowColumns_}, *model);
        // The new range is only in the fields so far; enabling Apply marks it as pending.
        EnableApply(dialog, true);
        break;
    case mapping::kSpectrum1:
    case mapping::kSpectrum2:
        // One group: choosing one clears the other.
        for (int other : {mapping::kSpectrum1, mapping::kSpectrum2})
            if (compat::ui::Control* c = dialog.FindControl(other)) c->checked = other == id;
        EnableApply(dialog, true);
        break;
    case mapping::kMinimum:
    case mapping::kMaximum:
    case mapping::kPropertyList:
        // Edits and selections are not stored here; OnApply reads the controls when it runs.
        EnableApply(dialog, true);
        break;
    default:
        break;
    }
}

void ShowSurfaceAtomPropertyMapping(PartModelView& view) {
    CguiMapColorAtomProp dialog(view);
    // The result can be ignored because OnApply has already put the changes into the surface.
    dialog.DoModal();
}
