// Off-screen rendering of the view: the picture at any resolution, drawn tile by tile through a bitmap port
// of its own (with its own GL context) into a device context.
#include <cmath>
#include <memory>

#include "compat/gdi/Dib.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/AtomSet.h"
#include "model/records/ESCalcResults.h"
#include "platform/PreferenceSettings.h"
#include "render/GLModelView.h"
#include "render/ImageHelpers.h"
#include "render/OGLContext.h"
#include "render/PortFonts.h"
#include "render/export/OffscreenPicture.h"

namespace {

// Appends the four bytes of v lowest first, so the result does not depend on the byte order of the
// machine.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
}

} // namespace

// Writes the fields one at a time instead of copying the struct, so padding and byte order cannot
// creep in. Nine 32-bit values and the planes/bitCount pair, which shares one, make the 40 bytes
// announced in the first field. With planes 1 and bitCount 24 the pair is 0x00180001, written as
// 01 00 18 00.
std::vector<std::uint8_t> DibHeader::Bytes() const {
    std::vector<std::uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put32(out, planes | static_cast<std::uint32_t>(bitCount) << 16);
    Put32(out, compression);
    Put32(out, imageSize);
    Put32(out, static_cast<std::uint32_t>(xPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(yPelsPerMeter));
    Put32(out, colorsUsed);
    Put32(out, colorsImportant);
    return out;
}

// The product is cut, not rounded: 96 dpi gives 3786.67 and so 3786, 300 dpi gives 11833.
std::int32_t PixelsPerMetre(std::int32_t dpi) {
    return static_cast<std::int32_t>(std::trunc(dpi * 39.444444444444443));
}

// Draws rect of dc in square tiles, each rendered at kTileSize and enlarged n times. The result is
// true once at least one tile has been copied, and false for a missing model, n below 1 or an
// empty rectangle, in which case dc is left untouched.
bool GLModelView::RenderTiles(compat::gdi::DeviceContext& dc, const PortRect& rect, std::int32_t n,
                              bool rotationZone) {
    if (!model_ || n < 1 || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    ModelDisplaySettings& settings = model_->GetDisplaySettings();
    // Kept so that the caller's size is back in place at the end, whatever happens to the setting
    // during the frames.
    const std::int16_t labelSize = settings.labelFontSize;
    bool drawn = false;
    {
        // The inner block ends the life of the port before lastPort is cleared below.
        DrawingPort port;
        port.SetBitmapSize(kTileSize, kTileSize);
        std::unique_ptr<FontRecord> font;
        if (CreateFontRecord(font, settings.labelFont, settings.labelFontSize, 0) == 0 && font)
            port.SetFont(std::move(font));
        // Declared after the port, so it is destroyed first and never outlives the port it points
        // to.
        PortSwitcher switcher(&port);
        // White goes down first, so a tile that cannot be drawn leaves white and not old content.
        dc.FillRect({rect.left, rect.top, rect.right, rect.bottom}, 0xFFFFFF);
        // Tiles are counted from the origin of dc out to the rectangle's right and bottom edges, so that a
        // rectangle away from the origin (a page with margins) is covered whole; tiles that miss it are
        // left out, and each tile is copied only where it meets the rectangle.
        const std::int64_t b = std::int64_t{kTileSize} * n;
        // Division rounded up: with b = 1000 a right edge at 2500 gives 3499 / 1000 = 3 columns,
        // the last one partly used.
        const std::int64_t columns = (rect.right + b - 1) / b, rows = (rect.bottom + b - 1) / b;
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < columns; ++j) {
                // PortRect takes top, left, bottom, right, so the row index comes first; the gdi
                // Rect further down takes left, top, right, bottom.
                const PortRect tile{static_cast<std::int32_t>(i * b), static_cast<std::int32_t>(j * b),
                                    static_cast<std::int32_t>(i * b + b),
                                    static_cast<std::int32_t>(j * b + b)};
                const PortRect part = PortRect::Intersect(tile, rect);
                if (part.right <= part.left || part.bottom <= part.top) continue;
                OGLContext* context = port.GetDrawingContext();
                // Without a drawing context no later tile could be drawn either: i = rows ends the
                // outer loop once break has left the inner one. Tiles already copied still count
                // as drawn.
                if (!context) {
                    i = rows;
                    break;
                }
                // The context must know its tile and the factor n before the frame is rendered,
                // since RenderFrame itself receives the whole rectangle for every tile.
                context->SetTileMode(true, tile, n);
                InvalidateDynViews();
                RenderFrame(&port, &rect, nullptr);
                // The zone goes over the finished frame, and the Swap comes before the port is
                // read as the source of the copy.
                if (rotationZone) {
                    context->DrawRotationZone(rect);
                    context->Swap();
                }
                compat::gdi::DeviceContext* source = port.GetContext();
                if (!source) continue;
                // The tile's pixel (x, y) covers dc's pixels from (left + x n, top + y n).
                const compat::gdi::Rect from{(part.left - tile.left) / n, (part.top - tile.top) / n,
                                             (part.right - tile.left + n - 1) / n,
                                             (part.bottom - tile.top + n - 1) / n};
                // Built from the rounded source and not from part, so that it measures exactly n
                // times the source. With n = 4 and a part from 10 to 21 inside the tile, the
                // source is 2 to 6 and the target 8 to 24.
                const compat::gdi::Rect to{tile.left + from.left * n, tile.top + from.top * n,
                                           tile.left + from.right * n, tile.top + from.bottom * n};
                if (n == 1)
                    dc.BitBlt(to, *source, {from.left, from.top});
                else
                    dc.StretchBlt(to, *source, from);
                drawn = true;
            }
        // Only a context that already lives is taken out of tile mode; a port without one is not
        // asked for it.
        if (OGLContext* context = port.HasLiveDrawingContext() ? port.GetDrawingContext() : nullptr)
            context->SetTileMode(false, {}, 1);
    }
    // The port and its context are gone: the next frame of any port rebuilds the display lists.
    lastPort = nullptr;
    InvalidateDynViews();
    settings.labelFontSize = labelSize;
    return drawn;
}

// Puts the view into picture state for the lifetime of the object: zoom and label size multiplied
// by scale, selection cleared. The destructor undoes it, so the run must not outlive the view.
// Without a model, or with a scale that is zero, negative, infinite or not a number, the run stays
// inactive and changes nothing.
PictureRun::PictureRun(GLModelView& view, double scale, bool selectionOnly)
    : view_(view), scale_(scale), rotationZone_(view.rotationZoneShown) {
    PartModel* model = view_.GetModel();
    if (!model || !(scale > 0) || !std::isfinite(scale)) return;
    active_ = true;
    // Made while the model still has its selection, which is cleared just below.
    if (selectionOnly) hidden_ = std::make_unique<SelectedAtomBuffer>(model, true, false);
    // No selection marks in a picture.
    selection_ = model->GetSelectionState();
    model->SetSelectionState(ModelSelectionState());
    view_.InvalidateDynViews();
    ModelDisplaySettings& settings = model->GetDisplaySettings();
    savedZoom_ = view_.zoom;
    labelSize_ = settings.labelFontSize;
    threshold_ = settings.outlineLabelThreshold;
    view_.SetZoom(savedZoom_ * scale, false);
    // Cut to a whole number: size 10 at scale 3.125 becomes 31.
    settings.labelFontSize = static_cast<std::int16_t>(std::trunc(labelSize_ * scale));
    // The test reads the copy preference, not the scale of this run.
    if (GetPreferenceSettings()->imageDpiCopy >= 300) settings.outlineLabelThreshold = 20;
}

// An inactive run has saved nothing, so it must not write its fields back.
PictureRun::~PictureRun() {
    if (!active_) return;
    PartModel* model = view_.GetModel();
    if (port_) {
        // The run's port and its context go: the next frame of any port rebuilds the display lists.
        port_.reset();
        view_.lastPort = nullptr;
        view_.InvalidateDynViews();
    }
    view_.SetZoom(savedZoom_, true);
    ModelDisplaySettings& settings = model->GetDisplaySettings();
    settings.labelFontSize = labelSize_;
    settings.outlineLabelThreshold = threshold_;
    view_.GetViewport(false);
    // hidden_ is a member and is released after this body, so the selection is back before the
    // buffer goes.
    model->SetSelectionState(selection_);
    // The screen still shows the rotation zone it showed: the run's frames went elsewhere.
    view_.rotationZoneShown = rotationZone_;
}

// Uses n = 1 because the constructor has already put the scale into the zoom. The zone is drawn
// only if the caller wants it and the view showed it when the run began.
bool PictureRun::DrawInto(compat::gdi::DeviceContext& dc, const PortRect& rect, bool withRotationZone) {
    return active_ && view_.RenderTiles(dc, rect, 1, withRotationZone && rotationZone_);
}

// Renders the view into a new bitmap that the caller owns, or returns null on failure. Size comes
// from scale_ alone; dpi only sets the recorded resolution. The header is filled even when the
// picture is then refused, and withAlpha changes just its bitCount and imageSize.
std::unique_ptr<compat::gdi::Bitmap> PictureRun::Render(std::int32_t dpi, DibHeader* header, bool withAlpha) {
    const PortRect v = view_.GetViewRect();
    std::int64_t w = static_cast<std::int64_t>(std::trunc(scale_ * (v.right - v.left)));
    // Rounded up to a multiple of 4, so 801 becomes 804. A 24-bit row is then 2412 bytes, already
    // a multiple of 4, and imageSize needs no row padding.
    w = (w + 3) / 4 * 4;
    const std::int64_t h = static_cast<std::int64_t>(std::trunc(scale_ * (v.bottom - v.top)));

    DibHeader local;
    DibHeader& info = header ? *header : local;
    info = DibHeader();
    info.width = static_cast<std::int32_t>(w);
    info.height = static_cast<std::int32_t>(h);
    info.bitCount = withAlpha ? 32 : 24;
    info.imageSize =
        static_cast<std::uint32_t>(std::min<std::int64_t>(w * (withAlpha ? 4 : 3) * h, 0xFFFFFFFF));
    info.xPelsPerMeter = info.yPelsPerMeter = PixelsPerMetre(dpi);

    // A picture beyond the bitmaps' limits is refused before any pixel memory is taken.
    if (!active_ || w <= 0 || h <= 0 || w > compat::gdi::kMaxDibSide || h > compat::gdi::kMaxDibSide ||
        w * h > compat::gdi::kMaxDibPixels)
        return nullptr;
    const PortRect rect{0, 0, static_cast<std::int32_t>(h), static_cast<std::int32_t>(w)};
    auto bitmap = std::make_unique<compat::gdi::Bitmap>(static_cast<int>(w), static_cast<int>(h), 0xFFFFFF);
    // Too large for one port bitmap: the tiles are drawn straight into the result.
    if (w > kTileSize || h > kTileSize) {
        compat::gdi::DeviceContext memory(bitmap.get());
        memory.SetResolution(dpi, dpi);
        if (!DrawInto(memory, rect)) bitmap.reset();
        return bitmap;
    }
    // The port is kept between calls, so a series of pictures of one size shares its bitmap,
    // context and font. A change of size replaces it.
    if (!port_ || !port_->GetBitmap() || port_->GetBitmap()->Width() != w ||
        port_->GetBitmap()->Height() != h) {
        port_ = std::make_unique<DrawingPort>();
        port_->SetBitmapSize(static_cast<int>(w), static_cast<int>(h));
        const ModelDisplaySettings& settings = view_.GetModel()->GetDisplaySettings();
        std::unique_ptr<FontRecord> font;
        if (CreateFontRecord(font, settings.labelFont, settings.labelFontSize, 0) == 0 && font)
            port_->SetFont(std::move(font));
    }
    PortSwitcher switcher(port_.get());
    compat::gdi::DeviceContext* source = port_->GetContext();
    if (!port_->GetDrawingContext() || !source) return nullptr;
    view_.RenderFrame(port_.get(), &rect, nullptr);
    compat::gdi::DeviceContext memory(bitmap.get());
    memory.SetResolution(dpi, dpi);
    // Copied out because the port stays with the run and its bitmap is drawn over by the next
    // call.
    memory.BitBlt({0, 0, static_cast<int>(w), static_cast<int>(h)}, *source, {0, 0});
    return bitmap;
}

// A dpi of zero or less means the screen's, which gives scale 1; 300 on a 96 dpi screen gives
// 3.125. The view gets its own state back when run is destroyed on return.
std::unique_ptr<compat::gdi::Bitmap> GLModelView::RenderToDIB(bool selectionOnly, std::int32_t dpi,
                                                              DibHeader* header, bool withAlpha) {
    if (!model_) return nullptr;
    const std::int32_t screen = GetScreenDpi();
    if (dpi <= 0) dpi = screen;
    PictureRun run(*this, static_cast<double>(dpi) / screen, selectionOnly);
    return run.Render(dpi, header, withAlpha);
}

// A surface counts only if it has data, is shown and has display mode 5. Of the calculation
// results just the current one is searched.
bool GLModelView::HasTranslucentSurface() const {
    if (!model_) return false;
    auto translucent = [](const DrawnSurface* s) {
        return s && s->HasData() && s->IsShown() && s->GetDisplayMode() == 5;
    };
    if (translucent(&model_->GetSolventSurface()) || translucent(&model_->GetConnollySurface())) return true;
    if (const ESCalcResults* current = model_->GetCalculationResults().GetCurrent())
        for (const auto& s : current->surfaces)
            if (translucent(s)) return true;
    return false;
}

// True without a model as well.
bool GLModelView::NoAtomSelected() const {
    return !model_ || model_->GetNumAtomsSelected(true) == 0;
}
