#include "control/view/ViewPrinting.h"

#include <algorithm>
#include <cmath>

#include "compat/ui/Windows.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/ModelSelectionState.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"

PrintOptions& GetPrintOptions() {
    static PrintOptions options;
    return options;
}

void LoadPrintOptions(PrintOptions& options) {
    RegistryTool tool(false, u"", u"");
    if (!tool.OpenSection(u"General\\Global", true)) return;
    double scale = options.printScale;
    if (tool.ReadFloat(u"Print Scale mm/A", scale) && std::isfinite(scale)) options.printScale = std::max(scale, 0.0);
    tool.ReadBool(u"Always Print Using White Background", options.whiteBackground);
}

PrintLayout ComputePrintLayout(std::int32_t W, std::int32_t H, std::int32_t viewWidth, std::int32_t viewHeight,
                               double zoom, double printScale, std::int32_t dotsPerInch) {
    PrintLayout layout;
    layout.marginX = static_cast<std::int32_t>(W * 0.05);
    layout.marginY = static_cast<std::int32_t>(H * 0.05);
    layout.page = PortRect{layout.marginY, layout.marginX, H - layout.marginY, W - layout.marginX};
    if (printScale > 0)
        layout.scale = dotsPerInch * 0.039370079 * printScale;
    else if (viewWidth > 0 && viewHeight > 0)
        layout.scale = zoom * std::min(double(W - 2 * layout.marginX) / viewWidth, double(H - 2 * layout.marginY) / viewHeight);
    return layout;
}

bool PartModelView::PrintPage(compat::gdi::DeviceContext& dc, std::int32_t W, std::int32_t H,
                              std::int32_t dotsPerInch) {
    PartModel* model = GetModel();
    if (!model || W <= 0 || H <= 0) return false;
    PrintOptions& options = GetPrintOptions();
    LoadPrintOptions(options);
    ModelDisplaySettings& settings = model->GetDisplaySettings();
    const double z = zoom;
    const std::int16_t labelSize = settings.labelFontSize;
    const std::uint32_t background = settings.backgroundColor;
    if (options.whiteBackground) settings.backgroundColor = 0xFFFFFF;
    const PortRect view = GetViewRect();
    const PrintLayout layout = ComputePrintLayout(W, H, view.Width(), view.Height(), z, options.printScale, dotsPerInch);
    lastPrintScale_ = layout.scale;
    // The zoom of the page has no upper limit.
    SetZoom(layout.scale, false);
    if (z > 0) settings.labelFontSize = static_cast<std::int16_t>(std::clamp(labelSize * layout.scale / z, 1.0, 32767.0));
    // No selection marks print.
    const ModelSelectionState selection = model->GetSelectionState();
    model->SetSelectionState(ModelSelectionState());
    const bool drawn = RenderTiles(dc, layout.page, GetPreferenceSettings()->highResolutionPrint ? 1 : 4);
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
