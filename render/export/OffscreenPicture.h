// What an off-screen rendering of the view hands back besides its pixels: the 40-byte bitmap header of a
// device-independent bitmap, with the picture's resolution in pixels per metre.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "model/display/PortRect.h"
#include "model/objects/ModelSelectionState.h"

class DrawingPort;
class GLModelView;
class SelectedAtomBuffer;

// The off-screen bitmap's size: tiles of 1024 x 1024 pixels.
constexpr std::int32_t kTileSize = 1024;

struct DibHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;

    // The header as its 40 bytes, little-endian.
    std::vector<std::uint8_t> Bytes() const;
};

// Pixels per metre for a resolution: the truncation of dpi x 39.444444444444443 (the rendering's own
// factor, not 39.37).
std::int32_t PixelsPerMetre(std::int32_t dpi);

// A run of pictures of the view at one scale of its window, such as the frames of a movie. For the run's
// life the view is in its picture state: no selection marks, zoom and label size scaled, and with
// `selectionOnly` every atom that is not selected hidden. A picture that fits one tile is drawn through one
// bitmap port of the picture's own size, made at the first picture and kept: later pictures of the run
// draw the display lists the first one built, so that turning the view between them costs one frame each.
class PictureRun {
public:
    PictureRun(GLModelView& view, double scale, bool selectionOnly);
    ~PictureRun();
    PictureRun(const PictureRun&) = delete;
    PictureRun& operator=(const PictureRun&) = delete;

    // A new bitmap of the view as it stands: the view's rectangle at the run's scale (the width rounded up
    // to a multiple of 4), with dpi as its resolution; `header` receives its 40-byte header. Null when the
    // picture cannot be made (no model, a size beyond the bitmaps' limits).
    std::unique_ptr<compat::gdi::Bitmap> Render(std::int32_t dpi, DibHeader* header, bool withAlpha);
    // Draws the picture into `rect` of dc, tile by tile; false when nothing could be drawn. With
    // `withRotationZone`, a rotation zone the view shows on the screen is drawn over it too.
    bool DrawInto(compat::gdi::DeviceContext& dc, const PortRect& rect, bool withRotationZone = false);

private:
    GLModelView& view_;
    std::unique_ptr<SelectedAtomBuffer> hidden_;
    ModelSelectionState selection_;
    double scale_;
    double savedZoom_ = 0;
    std::int16_t labelSize_ = 0, threshold_ = 0;
    bool rotationZone_;
    bool active_ = false;
    std::unique_ptr<DrawingPort> port_;
};
