// The colour ramp's members that reach the model and the device contexts.
#include "compat/gdi/Gdi.h"
#include "grids/ColorRamp.h"
#include "model/containers/ViewableModel.h"
#include "platform/StorageRecord.h"
#include "render/GLModelView.h"

const IAtomProperty<Atom*>* ColorRamp::FindProperty(ViewableModel& model) const {
    return model.GetAtomProperties().FindProperty(propertyName, propertyQualifier);
}

// Fills the rectangle from left to right with the ramp's colours; a spectrum other than the two
// handled here draws nothing.
void ColorRamp::DrawLegend(compat::gdi::DeviceContext& dc, const HVWRect& rect) const {
    const std::int32_t width = rect.right - rect.left;
    auto band = [&](std::int32_t from, std::int32_t to, std::uint32_t c1, std::uint32_t c2) {
        FillGradientRect(dc, from, rect.top, to, rect.bottom, c1, c2, false);
    };
    if (spectrum == kBlueWhiteRed) {
        // Both halves meet at this column in white, also when the width is odd: 101 pixels split
        // into 50 and 51.
        const std::int32_t mid = rect.left + width / 2;
        band(rect.left, mid, RGBColorRef(0, 0, 255), RGBColorRef(255, 255, 255));
        band(mid, rect.right, RGBColorRef(255, 255, 255), RGBColorRef(255, 0, 0));
    } else if (spectrum == kSixColour) {
        static constexpr std::uint32_t stops[6] = {RGBColorRef(128, 0, 255), RGBColorRef(0, 0, 255),
                                                   RGBColorRef(0, 255, 255), RGBColorRef(0, 255, 0),
                                                   RGBColorRef(255, 255, 0), RGBColorRef(255, 0, 0)};
        // Multiplying before dividing spreads the rounding over the bands. A width of 103 gives
        // edges at 0, 20, 41, 61, 82 and 103, and each band starts where the one before it ended.
        for (std::int32_t k = 0; k < 5; ++k)
            band(rect.left + k * width / 5, k == 4 ? rect.right : rect.left + (k + 1) * width / 5, stops[k],
                 stops[k + 1]);
    }
}
