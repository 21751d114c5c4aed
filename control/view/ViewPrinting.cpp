/*
 * Renders the model view onto a page of a device context and runs the dialog that sets how.
 * PrintPage works on the live view and model: it saves zoom, label size, background and selection,
 * changes them for the page that ComputePrintLayout worked out, draws the tiles and then the
 * footer, and puts them back. The process-wide options feed that path. They are filled from the
 * registry and edited through a dialog handler that holds its own copy of the values, which
 * reaches the options, the preference and the model only after OK.
 */
#include "control/view/ViewPrinting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "compat/clock/Clock.h"
#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Windows.h"
#include "control/view/PartModelView.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/ModelSelectionState.h"
#include "platform/Alerts.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"

// The one instance is built on the first call and handed out by reference, so a change made
// through it holds for later prints and dialogs.
PrintOptions& GetPrintOptions() {
    static PrintOptions options;
    return options;
}

// When the section does not open, the options stay as they are. A negative scale is raised to 0,
// which means the full page, and a value that is not finite is dropped.
void LoadPrintOptions(PrintOptions& options) {
    RegistryTool tool(false, u"", u"");
    if (!tool.OpenSection(u"General\\Global", true)) return;
    double scale = options.printScale;
    if (tool.ReadFloat(u"Print Scale mm/A", scale) && std::isfinite(scale))
        options.printScale = std::max(scale, 0.0);
    tool.ReadBool(u"Always Print Using White Background", options.whiteBackground);
}

PrintLayout ComputePrintLayout(std::int32_t W, std::int32_t H, std::int32_t viewWidth,
                               std::int32_t viewHeight, double zoom, double printScale,
                               std::int32_t dotsPerInch) {
    PrintLayout layout;
    // Margins are cut to whole pixels: a page of 2400 x 3000 gets 120 and 150, which leaves 2160 x
    // 2700 for the model.
    layout.marginX = static_cast<std::int32_t>(W * 0.05);
    layout.marginY = static_cast<std::int32_t>(H * 0.05);
    // The sides go in as top, left, bottom, right, so marginY comes first.
    layout.page = PortRect{layout.marginY, layout.marginX, H - layout.marginY, W - layout.marginX};
    // A set scale goes through inches per millimetre: 10 mm per angstrom at 300 dots per inch
    // gives about 118.1. Otherwise the tighter side decides: on the page above, a view of 800 x
    // 600 at zoom 20 gives 20 * min(2.7, 4.5) = 54. With neither a scale nor a view size the
    // result stays 0.
    if (printScale > 0)
        layout.scale = dotsPerInch * 0.039370079 * printScale;
    else if (viewWidth > 0 && viewHeight > 0)
        layout.scale = zoom * std::min(double(W - 2 * layout.marginX) / viewWidth,
                                       double(H - 2 * layout.marginY) / viewHeight);
    return layout;
}

bool PartModelView::PrintPage(compat::gdi::DeviceContext& dc, std::int32_t W, std::int32_t H,
                              std::int32_t dotsPerInch) {
    PartModel* model = GetModel();
    if (!model || W <= 0 || H <= 0) return false;
    const PrintOptions& options = GetPrintOptions();
    ModelDisplaySettings& settings = model->GetDisplaySettings();
    const double z = zoom;
    const std::int16_t labelSize = settings.labelFontSize;
    const std::uint32_t background = settings.backgroundColor;
    if (options.whiteBackground) settings.backgroundColor = 0xFFFFFF;
    // The view's size and the old zoom are taken before SetZoom, since the full-page scale is the
    // old zoom enlarged by page over view.
    const PortRect view = GetViewRect();
    const PrintLayout layout =
        ComputePrintLayout(W, H, view.Width(), view.Height(), z, options.printScale, dotsPerInch);
    lastPrintScale_ = layout.scale;
    // The zoom of the page has no upper limit.
    SetZoom(layout.scale, false);
    // Labels grow with the model: size 12 at zoom 20 becomes 32 at a page scale of 54. The clamp
    // keeps the result at 1 or more and within the 16-bit field.
    if (z > 0)
        settings.labelFontSize =
            static_cast<std::int16_t>(std::clamp(labelSize * layout.scale / z, 1.0, 32767.0));
    // No selection marks print.
    const ModelSelectionState selection = model->GetSelectionState();
    model->SetSelectionState(ModelSelectionState());
    const bool drawn = RenderTiles(dc, layout.page, GetPreferenceSettings()->highResolutionPrint ? 1 : 4);
    // The footer uses the enlarged label size, so it has to be drawn before the settings are put
    // back.
    if (drawn && settings.includeFooter) DrawFooter(dc, layout.page, settings.labelFontSize);
    // From here on the steps run whether or not drawing succeeded, since the changed settings
    // belong to the model and not to the print.
    model->SetSelectionState(selection);
    UpdateLayout(false);
    SetZoom(z, true);
    settings.labelFontSize = labelSize;
    settings.backgroundColor = background;
    UpdateLayout(false);
    projectionDirty = true;
    InvalidateDynViews();
    RenderFrame();
    return drawn;
}

std::string FooterText(const std::string& name, std::uint64_t fileTimeUnits) {
    // The division drops the part below a second; a time at or before the Unix epoch is written as
    // the epoch itself.
    const std::time_t seconds =
        fileTimeUnits > compat::clock::kFileTimeUnixEpoch
            ? static_cast<std::time_t>((fileTimeUnits - compat::clock::kFileTimeUnixEpoch) /
                                       compat::clock::kFileTimeUnitsPerSecond)
            : 0;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return name + " " + stamp;
}

void PartModelView::DrawFooter(compat::gdi::DeviceContext& dc, const PortRect& page,
                               std::int32_t fontHeight) {
    PartModel* model = GetModel();
    // The model's date and time: when its document was last changed, else the time of the print.
    std::uint64_t when = 0;
    if (HVWDocument* document = GetDocument()) when = document->GetModificationTime().Units();
    if (when == 0) when = compat::clock::CurrentFileTime().Units();
    const std::u16string text = compat::text::FromUtf8(FooterText(model->GetName(), when));
    const compat::gdi::Font font =
        compat::gdi::CreateFont({u"", std::clamp(fontHeight, 1, compat::gdi::kMaxFontHeight)});
    const compat::gdi::Font old = dc.SelectFont(font);
    const compat::gdi::Color oldColour = dc.SetTextColor(0);
    // The line stands over the page's background, not in a box of its own.
    const compat::gdi::BackgroundMode oldMode = dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
    // The extent depends on the selected font, so it is measured after SelectFont; its height
    // lifts the line to end on the lower edge of the page area.
    const compat::gdi::Size size = dc.GetTextExtent(text);
    dc.TextOut({page.left, page.bottom - size.cy}, text);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColour);
    dc.SelectFont(old);
}

// ---- the print options dialog's hooks ----

void InitPrintOptions(PrintOptionsDialog& dialog, const PartModel& model) {
    const PrintOptions& options = GetPrintOptions();
    dialog.fullPage = !(options.printScale > 0);
    dialog.scaleText.clear();
    // The scale becomes text with two decimals, 12.5 as "12.50"; for the full page the field stays
    // empty.
    if (options.printScale > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", options.printScale);
        dialog.scaleText = text;
    }
    dialog.includeFooter = model.GetDisplaySettings().includeFooter != 0;
    dialog.highResolution = GetPreferenceSettings()->highResolutionPrint;
    dialog.whiteBackground = options.whiteBackground;
}

// A refused scale does not hold back the other values: they are stored and the model is redrawn
// either way, and the answer leaves the alert to the caller.
bool ApplyPrintOptions(const PrintOptionsDialog& dialog, PartModel& model) {
    PrintOptions& options = GetPrintOptions();
    bool refused = false;
    if (dialog.fullPage) {
        options.printScale = 0;
    } else {
        double scale = 0;
        // The negated comparison also catches NaN, for which scale > 0 is false; infinity needs
        // its own test.
        refused = !hv::TryParseDouble(dialog.scaleText, &scale) || !(scale > 0) || !std::isfinite(scale);
        options.printScale = refused ? 0 : scale;
    }
    GetPreferenceSettings()->highResolutionPrint = dialog.highResolution;
    model.GetDisplaySettings().includeFooter = dialog.includeFooter ? 1 : 0;
    options.whiteBackground = dialog.whiteBackground;
    model.Redraw(true, true, false);
    return !refused;
}

// ---- the print options dialog ----

namespace {

constexpr int kFullPageItem = 5, kScaleToItem = 6, kScaleItem = 7, kFooterItem = 8, kHighResolutionItem = 10,
              kWhiteBackgroundItem = 11;

void Check(compat::ui::Dialog& dialog, int id, bool on) {
    if (compat::ui::Control* c = dialog.FindControl(id)) c->checked = on;
}

// `otherwise` answers for an item the dialog lacks. OK passes the old value for the check boxes,
// so such an option stays unchanged.
bool Checked(compat::ui::Dialog& dialog, int id, bool otherwise) {
    const compat::ui::Control* c = dialog.FindControl(id);
    return c ? c->checked : otherwise;
}

} // namespace

PrintOptionsDialogProc::PrintOptionsDialogProc(const PartModel& model) {
    InitPrintOptions(values, model);
}

void PrintOptionsDialogProc::OnInit(compat::ui::Dialog& dialog) {
    if (compat::ui::Control* scale = dialog.FindControl(kScaleItem))
        scale->text = compat::text::FromUtf8(values.scaleText);
    Check(dialog, kFullPageItem, values.fullPage);
    Check(dialog, kScaleToItem, !values.fullPage);
    Check(dialog, kFooterItem, values.includeFooter);
    Check(dialog, kHighResolutionItem, values.highResolution);
    Check(dialog, kWhiteBackgroundItem, values.whiteBackground);
}

void PrintOptionsDialogProc::OnCommand(compat::ui::Dialog& dialog, int id) {
    switch (id) {
    case kFullPageItem:
        // Check sets a single mark, so each choice has to clear the other radio button itself.
        Check(dialog, kFullPageItem, true);
        Check(dialog, kScaleToItem, false);
        return;
    case kScaleToItem:
    case kScaleItem:
        // Choosing the scale or typing one switches from the full page.
        if (Checked(dialog, kFullPageItem, false) || !Checked(dialog, kScaleToItem, false)) {
            Check(dialog, kFullPageItem, false);
            Check(dialog, kScaleToItem, true);
        }
        return;
    case compat::ui::IDOK: {
        // Read from item 6, with false as the fallback, so a dialog without that item counts as
        // full page.
        values.fullPage = !Checked(dialog, kScaleToItem, false);
        const compat::ui::Control* scale = dialog.FindControl(kScaleItem);
        values.scaleText = scale ? compat::text::ToUtf8(scale->text) : std::string();
        values.includeFooter = Checked(dialog, kFooterItem, values.includeFooter);
        values.highResolution = Checked(dialog, kHighResolutionItem, values.highResolution);
        values.whiteBackground = Checked(dialog, kWhiteBackgroundItem, values.whiteBackground);
        dialog.End(1);
        return;
    }
    case compat::ui::IDCANCEL:
        dialog.End(2);
        return;
    default:
        return; // the check boxes keep their own marks until OK reads them
    }
}

int ShowPrintOptions(PartModel& model, compat::ui::WindowHandle owner) {
    PrintOptionsDialogProc proc(model);
    const int code = compat::ui::RunModalDialog(kPrintOptionsTemplate, owner, proc);
    // Only end code 1 stores anything; after Cancel, or when the dialog could not be shown, the
    // options stay as they were.
    if (code != 1) return code;
    if (!ApplyPrintOptions(proc.values, model)) ShowCautionAlert(kPrintScaleAlert, true);
    return code;
}
