// Colouring by an atom property: the controls that edit a colour ramp (the property list, the two spectra
// with their sample strips, the value range and "Use Value Range"), shared by the "Colors && Fonts" page of
// the settings dialog and the dialog that maps the view's current surface by an atom property (command
// 34065).
#pragma once

#include <cstdint>
#include <vector>

#include "compat/ui/Dialog.h"
#include "grids/ColorRamp.h"

class ViewableModel;
class PartModelView;
namespace compat::gdi {
class DeviceContext;
}

// The mapping controls' ids, the same on the page and in the dialog.
namespace mapping {
constexpr int kPropertyList = 1128;
constexpr int kSpectrum1 = 1257, kStrip1 = 1249;
constexpr int kSpectrum2 = 1258, kStrip2 = 1251;
constexpr int kMinimum = 1246, kMaximum = 1247;
constexpr int kUseValueRange = 1019;
} // namespace mapping

// The controls of one page or dialog and the column index each row of the property list stands for (the
// rows are kept in text order, so a row's column is not its position).
struct AtomPropertyControls {
    compat::ui::Dialog& window;
    std::vector<int>& rowColumns;
};

// Short, Int, Long, UShort, UInt, ULong, Float and Double columns can be mapped.
bool IsMappablePropertyType(std::int32_t valueType);

// The list rows "name(qualifier)" of the model's mappable columns with the ramp's property selected (the
// first row when the model has no such column), the ramp's spectrum and range ("%.3f"). Without mappable
// columns the list, spectra, range and "Use Value Range" are disabled.
void FillAtomPropertyList(AtomPropertyControls controls, ViewableModel* model, const ColorRamp& ramp);
// The controls into the ramp: the numbers that begin the range texts (0 without one), the spectrum chosen
// (unchanged when neither is), the selected row's column (empty name and qualifier without one).
void ReadColorMapping(AtomPropertyControls controls, ViewableModel* model, ColorRamp& ramp);
// The range edits from the selected column's values: -m to m, m the largest absolute value, each truncated
// to three significant digits.
void UseValueRange(AtomPropertyControls controls, ViewableModel& model);
// x cut toward zero to `digits` significant digits; 0 for 0.
double TruncateToSignificantDigits(double x, int digits);
// Draws strip 1249 (two-stop spectrum) or 1251 (five-stop) over the rectangle, grey while the property list
// is empty; false for any other control.
bool DrawSpectrumPreview(AtomPropertyControls controls, int id, compat::gdi::DeviceContext& dc,
                         const compat::ui::Rect& rect);
// Both strips as owner-drawn statics: each one's picture drawn at its size by DrawSpectrumPreview. Filling
// the property list shows them.
void ShowSpectrumStrips(AtomPropertyControls controls);

// The modal dialog of template 761 on the view that opened it: it edits the colour ramp of the view's
// current surface; Apply (and OK) make one "Change Surface Map Color" step that maps the surface by atom
// property.
class CguiMapColorAtomProp {
public:
    static constexpr int kTemplate = 761;
    static constexpr int kOK = 1270, kApply = 1272, kCancel = 1271;

    explicit CguiMapColorAtomProp(PartModelView& view) : view_(view) {}
    // Runs the dialog through the backend; the code that ended it.
    int DoModal();

    void OnInitDialog(compat::ui::Dialog& dialog);
    // A button, or a control the user changed (the list's row, a spectrum, a range text).
    void OnCommand(compat::ui::Dialog& dialog, int id);
    void OnApply(compat::ui::Dialog& dialog);

    // The two range fields of the dialog's numeric data exchange, as OK left them.
    double minimum = 0, maximum = 0;

private:
    PartModelView& view_;
    std::vector<int> rowColumns_;
};

// The view's command 34065.
void ShowSurfaceAtomPropertyMapping(PartModelView& view);
