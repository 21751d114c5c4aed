// The view's picture captured into images of the imaging kit: one frame, two layers (model and translucent
// surfaces) or a rotation series, and from them picture files, metafiles, clipboard data, drawing into a
// device context and rotation movies. Made on the stack for one command: the capture happens in the
// constructor, and everything it changes on the view is restored before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/imaging/Image.h"
#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class GLModelView;
class HVWDocument;
class HVWStorageRecord;
struct PictureRequest;

// Picture types of the kit by file extension (lower-cased): the kit's format codes, 10 for metafiles and
// 9999 for movies; 0 for anything else.
constexpr int kPictureMetafile = 10;
constexpr int kPictureMovie = 9999;
int PictureTypeFromExtension(std::string_view extension);

// The base that holds the frame list.
class XImage {
protected:
    std::vector<std::unique_ptr<compat::imaging::Image>> frames;
};

class ModelImage : public XImage {
public:
    ModelImage(GLModelView* view, std::int32_t dpi, bool selectionOnly, bool transparent, bool layered,
               bool usePictureSize, std::int32_t frameCount, char16_t axis);
    virtual ~ModelImage();
    ModelImage(const ModelImage&) = delete;
    ModelImage& operator=(const ModelImage&) = delete;

    // Writes the picture by the path's extension; quality is the JPEG quality, options may hold "CMYK"
    // (TIFF). False for a path without extension, an unknown one, no frames or a failed encoder.
    bool SaveToFile(std::u16string_view path, std::int32_t quality, std::u16string_view options);
    // The same with the picture type given (a file written under a temporary name has no extension).
    bool SaveToFileOfType(std::u16string_view path, int type, std::int32_t quality,
                          std::u16string_view options);
    // Renders and writes a movie of the view turning about the axis: 0, 'Cncl' when the user cancels
    // (compression or progress dialog), or an error code. A movie that is not finished leaves no file.
    ErrCode SaveAVIMovie(std::u16string_view path, std::int32_t framesPerSecond,
                         std::int32_t degreesPerSecond, std::int32_t seconds, char16_t axis);
    // The enhanced metafile (with the model's compound in a comment) or the Windows metafile of the
    // picture, written to the path when one is given; empty when there are no frames or the file cannot be
    // written. frame: the picture's rectangle in screen pixels (null: its size in screen pixels at 0, 0).
    std::vector<std::uint8_t> WriteEnhMetafile(std::u16string_view path, const compat::gdi::Rect* frame);
    std::vector<std::uint8_t> WriteMetafile(std::u16string_view path, const compat::gdi::Rect* frame);
    // Draws the first frame stretched into the rectangle (null: its size in screen pixels at 0, 0), clipped
    // to it, leaving out its transparent colour.
    void DrawTo(compat::gdi::DeviceContext& dc, const compat::gdi::Rect* rect);
    // Clipboard data of formats 8 (a packed DIB), 3 (an old-style metafile with its extents in hundredths of
    // a millimetre) and 14 (an enhanced metafile); empty without frames or for another format.
    std::vector<std::uint8_t> ClipboardData(std::uint32_t format);
    // The model data an enhanced metafile carries in a comment (a 'VRNT' block), set by the caller.
    void SetEmbeddedData(std::string block);
    void Crop(std::int32_t margin);
    void SetTransparency(bool on);
    compat::gdi::Point GetSizeInScreenPixels() const;
    void Clear();

    std::size_t GetFrameCount() const { return frames.size(); }
    const compat::imaging::Image* GetFrame(std::size_t i) const {
        return i < frames.size() ? frames[i].get() : nullptr;
    }
    const compat::imaging::Image* GetSurfaceImage() const { return surfaceImage_.get(); }
    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    std::int32_t GetResolution() const { return resolution_; }
    bool IsLayered() const { return layered_; }

private:
    bool CaptureFrame(compat::imaging::Image& image);
    bool HasValidFrames() const;
    void Quantise();
    bool WriteMultiFrame(std::u16string_view path, int type);
    std::vector<std::uint8_t> WriteMetafileCommon(bool enhanced, std::u16string_view path,
                                                  const compat::gdi::Rect* frame);

    std::unique_ptr<compat::imaging::Image> surfaceImage_;
    std::string embeddedData_;
    compat::imaging::RGBQuad backgroundColour_;
    std::int32_t resolution_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    bool layered_ = false;
    GLModelView* view_;
    bool selectionOnly_;
    bool transparent_;
    bool usePictureSize_;
};

// The axis vector of a rotation named by a letter: X, Z, anything else Y.
Point3D RotationAxis(char16_t letter);

// The picture filters' rendering step: the view of the document's model written as the request asks.
// StartRendering installs it.
ErrCode WriteViewPicture(HVWDocument& document, const PictureRequest& request);

// The EPS and 3D-metafile filters' step: the view of the document's model written to the path (EPS) or into
// the storage (3D metafile); 0 without a view. StartRendering installs both.
ErrCode WriteViewEPS(HVWDocument& document, std::u16string_view path);
ErrCode WriteView3DMF(HVWDocument& document, HVWStorageRecord& storage);
