// The seam through which the picture, EPS and 3D-metafile filters reach the rendering layer above them: what
// a picture request holds, and the writers the rendering layer installs at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

class HVWDocument;
class HVWStorageRecord;

// What the rendering layer does for a picture filter: the picture of the document's view written to the
// path in the format of the extension (a movie for "AVI"). 0, 'Cncl' when the user stopped a movie, or an
// error (no view, a picture that cannot be written).
struct PictureRequest {
    std::u16string path;
    std::u16string extension;
    std::int32_t dpi = 0;
    std::int32_t jpegQuality = 0;
    bool transparent = false;
    std::u16string colourSpace;
    // Enhanced metafiles: the model's compound block carried in a comment.
    std::string embedded;
    // Pictures: a rotation series of this many frames about the axis (fewer than two: one picture), and a
    // zoom in pixels per angstrom that the view takes for the picture (0: the view's own, at `dpi`).
    std::int32_t frames = 0;
    std::int32_t fixedScale = 0;
    // Movies: frames per second, degrees per second, seconds and the axis letter (also a series' axis).
    std::int32_t framesPerSecond = 0;
    std::int32_t degreesPerSecond = 0;
    std::int32_t seconds = 0;
    char16_t axis = u'Y';
};
using PictureExportHook = ErrCode (*)(HVWDocument& document, const PictureRequest& request);
void SetPictureExportHook(PictureExportHook hook);

// What the view layer provides to the EPS and 3D-metafile filters: it writes the view of the document's
// model to the path (EPS) or into the stream (3D metafile), answering 0 for a model without a view.
// Registered by the rendering layer at start-up; without one the filters fail with 120.
using EPSExportHook = ErrCode (*)(HVWDocument& document, std::u16string_view path);
using QD3DMFExportHook = ErrCode (*)(HVWDocument& document, HVWStorageRecord& storage);
void SetEPSExportHook(EPSExportHook hook);
void SetQD3DMFExportHook(QD3DMFExportHook hook);
