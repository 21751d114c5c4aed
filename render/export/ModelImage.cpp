/*
 * Renders a view into bitmaps and turns them into picture files, metafiles, clipboard blocks or a
 * drawing on a device context. The constructor does the rendering: a single frame, a full turn of
 * frames, or a model frame with a separate image of its translucent surfaces. Saving crops the
 * frames in place and then encodes them by picture type, so a saved object no longer holds what
 * was captured. Movies take another path, a job that works on the view instead of these frames.
 * The functions at the end find the document's view and run these steps for one request.
 */
#include "render/export/ModelImage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "compat/fs/Fs.h"
#include "compat/metafile/Metafile.h"
#include "compat/text/Text.h"
#include "fileio/PictureExport.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "platform/FileIO.h"
#include "platform/PreferenceSettings.h"
#include "render/GLModelView.h"
#include "render/ImageHelpers.h"
#include "render/ModelDynView.h"
#include "render/export/MovieExport.h"
#include "render/export/OffscreenPicture.h"
#include "render/export/Quantizer.h"

using compat::imaging::Image;
using compat::imaging::RGBQuad;

// Takes the extension without its dot and in either case. An unknown one gives 0, which the
// callers treat as a refusal.
int PictureTypeFromExtension(std::string_view extension) {
    std::string e(extension);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, int> kTable[] = {
        {"bmp", 1},
        {"gif", 2},
        {"jpg", 3},
        {"jpeg", 3},
        {"png", 4},
        {"ico", 5},
        {"tif", 6},
        {"tiff", 6},
        {"tga", 7},
        {"pcx", 8},
        {"wbmp", 9},
        {"wmf", 10},
        {"emf", 10},
        {"jp2", 11},
        {"j2k", 11},
        {"jpc", 12},
        {"j2c", 12},
        {"pgx", 13},
        {"pnm", 14},
        {"pgm", 14},
        {"ppm", 14},
        {"ras", 15},
        {"avi", kPictureMovie},
    };
    for (const auto& [name, type] : kTable)
        if (e == name) return type;
    return 0;
}

// The letters are compared as capitals, and anything but X or Z, a small x included, means the Y
// axis.
Point3D RotationAxis(char16_t letter) {
    if (letter == u'X') return Point3D(1, 0, 0);
    if (letter == u'Z') return Point3D(0, 0, 1);
    return Point3D(0, 1, 0);
}

namespace {

// Bits 16 to 23 go to the quad's first member and the low byte to its third: 0x00FF8040 gives 255,
// 128, 64.
RGBQuad FromColorRef(std::uint32_t c) {
    return RGBQuad{static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                   static_cast<std::uint8_t>(c & 0xFF), 0};
}

bool WriteBytes(std::u16string_view path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(compat::fs::ToNativePath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the test so that an error in writing the last buffered bytes is
    // reported too.
    return static_cast<bool>(out.flush());
}

// A packed DIB's header: 40 bytes, uncompressed, bottom-up, with `colours` table entries to follow.
std::vector<std::uint8_t> PackedDibHeader(int w, int h, int bits, std::uint32_t colours) {
    std::vector<std::uint8_t> dib(40, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            dib[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
    };
    // Rows are rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which take 4
    // words or 16 bytes.
    const std::uint32_t row =
        (static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(bits) + 31) / 32 * 4;
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(w));
    put32(8, static_cast<std::uint32_t>(h));
    // Two 16-bit fields are written as one value: the plane count, 1, in the low half and the bits
    // per pixel in the high half.
    put32(12, 1u | static_cast<std::uint32_t>(bits) << 16);
    put32(20, row * static_cast<std::uint32_t>(h));
    put32(32, colours);
    return dib;
}

// The frame as a 32-bit packed DIB for blending with the alpha a: background pixels clear when asked, every
// other pixel premultiplied by a.
std::vector<std::uint8_t> BlendDib(const Image& frame, const RGBQuad& background, int a, bool clear) {
    const int w = frame.GetWidth(), h = frame.GetHeight();
    std::vector<std::uint8_t> dib = PackedDibHeader(w, h, 32, 0);
    // At 4 bytes per pixel the rows need no padding, so the pixels can simply be appended, and the
    // space is reserved once.
    dib.reserve(40 + static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBQuad c = frame.GetPixelColor(x, y);
            // Background is told by its exact colour alone, so a picture pixel that happens to
            // have that colour is treated as background as well.
            if (SameRGB(c, background)) {
                if (clear)
                    dib.insert(dib.end(), {0, 0, 0, 0});
                else
                    dib.insert(dib.end(), {c.blue, c.green, c.red, 255});
                continue;
            }
            // Alpha blending expects colours already multiplied by the alpha: with a = 102 a
            // channel of 200 is stored as 80.
            dib.insert(dib.end(), {static_cast<std::uint8_t>(c.blue * a / 255),
                                   static_cast<std::uint8_t>(c.green * a / 255),
                                   static_cast<std::uint8_t>(c.red * a / 255), static_cast<std::uint8_t>(a)});
        }
    return dib;
}

// The two bitmaps of a masked draw of the frame, which leaves its background colour out: a 1-bit mask,
// white where the background shows through and black on the picture (ANDed with what lies there), and the
// picture with black in place of the background (ORed over it). Every reader of metafiles draws bitmaps
// this way; one that ignores the operations shows the picture on black.
void MaskedDibs(const Image& frame, const RGBQuad& background, std::vector<std::uint8_t>& mask,
                std::vector<std::uint8_t>& picture) {
    const int w = frame.GetWidth(), h = frame.GetHeight();
    // One bit per pixel, again padded to 4 bytes: 33 pixels take 8 bytes.
    const std::size_t maskRow = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    const std::size_t pictureRow = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    mask = PackedDibHeader(w, h, 1, 2);
    // Table entry 0 is black and entry 1 white, so the zero-filled mask starts as all picture and
    // a set bit marks background.
    mask.insert(mask.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    const std::size_t maskBits = mask.size();
    mask.resize(maskBits + maskRow * static_cast<std::size_t>(h), 0);
    picture = PackedDibHeader(w, h, 24, 0);
    picture.resize(40 + pictureRow * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const RGBQuad c = frame.GetPixelColor(x, y);
            const std::size_t row = static_cast<std::size_t>(y);
            const std::size_t column = static_cast<std::size_t>(x);
            if (SameRGB(c, background)) {
                // The leftmost pixel is the highest bit of its byte: column 10 is bit 0x20 of byte
                // 1.
                mask[maskBits + row * maskRow + column / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (column % 8));
                continue;
            }
            std::uint8_t* p = &picture[40 + row * pictureRow + 3 * column];
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
}

} // namespace

// ---- Capture ----

ModelImage::ModelImage(GLModelView* view, std::int32_t dpi, bool selectionOnly, bool transparent,
                       bool layered, bool usePictureSize, std::int32_t frameCount, char16_t axis)
    : layered_(layered), view_(view), selectionOnly_(selectionOnly), transparent_(transparent),
      usePictureSize_(usePictureSize) {
    PartModel* model = view_ ? view_->GetModel() : nullptr;
    // Without a model no frame is made; the methods that save or draw test for an empty frame
    // list.
    if (!model) return;
    backgroundColour_ = FromColorRef(model->GetDisplaySettings().backgroundColor);

    // A picture at the zoom of the preferences: the view is made as much larger as the zoom is.
    const double z = GetPreferenceSettings()->imageOlePictureSize;
    const double z0 = view_->zoom;
    const PortRect savedRect = view_->GetViewRect();
    bool resized = false;
    if (usePictureSize_ && z > 0) {
        // The view's size grows by the same ratio as its zoom, so the picture shows the same part
        // of the scene: 400 pixels at zoom 20 become 600 at zoom 30.
        if (z != z0) {
            view_->SetViewSize(static_cast<int>(savedRect.Width() * z / z0),
                               static_cast<int>(savedRect.Height() * z / z0));
            resized = true;
        }
        view_->SetZoom(z, false);
    } else {
        // The flag also decides whether the view is restored at the end, so it is dropped when the
        // zoom was not touched.
        usePictureSize_ = false;
    }
    resolution_ = dpi > 0 ? dpi : GetScreenDpi();

    if (frameCount >= 2) {
        // A turning picture has no separate surface image, so its surfaces must be part of each
        // frame.
        layered_ = false;
        ModelDynView* main = view_->GetMainDynView();
        // The transform is kept and set back whole, because many small turns multiplied together
        // would not return exactly to the start.
        const hv::MatrixTemplate3D<double> saved = main->GetTransform();
        hv::MatrixTemplate3D<double> turn;
        turn.RotateAboutLine(Point3D(0, 0, 0), RotationAxis(axis), 2 * std::numbers::pi / frameCount);
        for (std::int32_t i = 1; i <= frameCount; ++i) {
            // The turn comes before the capture: four frames show 90, 180, 270 and 360 degrees, so
            // the last has the starting position and a loop runs on without a doubled frame.
            main->MultiplyTransform(turn);
            frames.push_back(std::make_unique<Image>());
            CaptureFrame(*frames.back());
        }
        main->SetTransform(saved);
        view_->InvalidateDynViews();
    } else {
        layered_ = layered_ && view_->HasTranslucentSurface();
        // Two captures of the same view split the picture: first the model without its surfaces,
        // then the surfaces without the model. Their equal size lets one be laid over the other
        // later.
        if (layered_) model->SetHideSurfaces(true);
        frames.push_back(std::make_unique<Image>());
        CaptureFrame(*frames.back());
        if (layered_) {
            model->SetHideSurfaces(false);
            model->SetHideModel(true);
            surfaceImage_ = std::make_unique<Image>();
            CaptureFrame(*surfaceImage_);
            model->SetHideModel(false);
        }
    }
    // The results of the captures are judged here together: one failed frame or one of another
    // size empties the whole object.
    if (!HasValidFrames()) {
        Clear();
    } else {
        width_ = frames.front()->GetWidth();
        height_ = frames.front()->GetHeight();
        if (resolution_ > 0)
            for (auto& f : frames) {
                f->SetXDpi(resolution_);
                f->SetYDpi(resolution_);
            }
        // This follows the captures because it marks the background colour in the finished images.
        SetTransparency(transparent_);
    }
    if (usePictureSize_) {
        // The size goes back before the zoom, and only when it was changed above.
        if (resized) view_->SetViewSize(savedRect.Width(), savedRect.Height());
        view_->SetZoom(z0, true);
    }
}

ModelImage::~ModelImage() {
    Clear();
}

// Equal sizes are required because one width, one height and one crop rectangle serve all frames.
bool ModelImage::HasValidFrames() const {
    if (frames.empty() || !frames.front()->IsValid()) return false;
    for (const auto& f : frames)
        if (!f->IsValid() || f->GetWidth() != frames.front()->GetWidth() ||
            f->GetHeight() != frames.front()->GetHeight())
            return false;
    return true;
}

bool ModelImage::CaptureFrame(Image& image) {
    ModelDisplaySettings& settings = view_->GetModel()->GetDisplaySettings();
    const std::uint8_t effects = settings.backgroundEffects;
    // The effects are switched off for a transparent picture, since the background is later
    // recognised by its one plain colour. The setting belongs to the model, so it is put back
    // whether or not the bitmap was made.
    settings.backgroundEffects = transparent_ ? 0 : 1;
    std::unique_ptr<compat::gdi::Bitmap> bitmap =
        view_->RenderToDIB(selectionOnly_, resolution_, nullptr, false);
    const bool made = bitmap && image.CreateFromBitmap(*bitmap);
    settings.backgroundEffects = effects;
    return made;
}

void ModelImage::Clear() {
    surfaceImage_.reset();
    frames.clear();
}

compat::gdi::Point ModelImage::GetSizeInScreenPixels() const {
    if (resolution_ <= 0) return {width_, height_};
    // The size is scaled by the ratio of the resolutions and cut to whole pixels: 600 pixels at
    // 192 dpi are 300 on a 96 dpi screen.
    const double f = static_cast<double>(GetScreenDpi()) / resolution_;
    return {static_cast<int>(width_ * f), static_cast<int>(height_ * f)};
}

void ModelImage::SetTransparency(bool on) {
    if (surfaceImage_) SetImageTransparency(*surfaceImage_, on, backgroundColour_);
    for (auto& f : frames)
        SetImageTransparency(*f, on, backgroundColour_);
}

// ---- Cropping ----

void ModelImage::Crop(std::int32_t margin) {
    // Crops every image to one common rectangle around the content, with up to the given margin,
    // and changes the stored width and height to match.
    if (frames.empty()) return;
    bool found = false;
    ImageBounds r;
    PartModel* model = view_ ? view_->GetModel() : nullptr;
    if (!transparent_ && frames.size() == 1 && model && model->GetDisplaySettings().backgroundShape != 0) {
        // The background shape would count as content: a plain picture of the same view tells where the
        // model lies.
        ModelImage probe(view_, resolution_, selectionOnly_, true, false, usePictureSize_, 0, u'Y');
        if (probe.GetFrameCount() > 0) {
            r = GetContentBounds(*probe.frames.front(), backgroundColour_);
            found = true;
        }
    }
    if (!found) {
        bool first = true;
        auto unite = [&](Image& image) {
            // The rectangles of all images are united, so a model that turns is not cut in any
            // frame and the frames stay equal in size.
            const ImageBounds b = GetContentBounds(image, backgroundColour_);
            if (first) {
                r = b;
                first = false;
                return;
            }
            r.left = std::min(r.left, b.left);
            r.bottom = std::min(r.bottom, b.bottom);
            r.right = std::max(r.right, b.right);
            r.top = std::max(r.top, b.top);
        };
        if (surfaceImage_) unite(*surfaceImage_);
        for (auto& f : frames)
            unite(*f);
    }
    // The margin is limited by the narrowest free side so that it is the same all round: with 3,
    // 10, 8 and 12 pixels free and a margin of 5, each side gets 3.
    const std::int32_t m = std::min({r.left, r.bottom, width_ - r.right, height_ - r.top, margin});
    if (m > 0) {
        r.left -= m;
        r.bottom -= m;
        r.right += m;
        r.top += m;
    }
    // Content that reaches all four edges leaves the images untouched.
    if (r.left <= 0 && r.bottom <= 0 && r.right >= width_ && r.top >= height_) return;
    width_ = r.right - r.left;
    height_ = r.top - r.bottom;
    if (surfaceImage_) surfaceImage_->Crop(r.left, r.bottom, r.right, r.top);
    for (auto& f : frames) {
        f->Crop(r.left, r.bottom, r.right, r.top);
        f->SetXDpi(resolution_);
        f->SetYDpi(resolution_);
    }
}

// ---- Files ----

void ModelImage::Quantise() {
    // Reduces all frames to one shared palette of at most 256 colours. At least one frame must
    // exist, which SaveToFileOfType checks before the call.
    const bool wasTransparent = frames.front()->IsTransparent();
    CQuantizer quantizer(256, 7);
    // Every frame is fed to the quantizer before any is reduced, so the palette covers the colours
    // of the whole sequence.
    for (auto& f : frames) {
        const std::vector<std::uint8_t> dib = f->ToPackedDib();
        quantizer.AddImage(dib.data(), dib.size());
    }
    std::vector<RGBQuad> palette(256);
    quantizer.FillPalette(palette.data());
    // The palette is shortened to the colours found but keeps at least one entry.
    palette.resize(std::max<std::uint32_t>(quantizer.GetColorCount(), 1));
    for (auto& f : frames)
        f->ReduceToPalette(palette);
    if (wasTransparent) SetTransparency(true);
}

bool ModelImage::WriteMultiFrame(std::u16string_view path, int type) {
    // The list only borrows the images, in playing order; the frames keep owning them.
    std::vector<const Image*> list;
    for (auto& f : frames) {
        if (type == compat::imaging::kFormatGif) f->SetFrameDelay(20);
        list.push_back(f.get());
    }
    std::vector<std::uint8_t> bytes;
    const compat::imaging::GifOptions gif{"Veranth Animated GIF", -1, 2, false};
    // The file is opened only after the encoding succeeded, so a failed encoding does not truncate
    // an existing file.
    return Image::EncodeFrames(list, type, gif, bytes) && WriteBytes(path, bytes);
}

bool ModelImage::SaveToFile(std::u16string_view path, std::int32_t quality, std::u16string_view options) {
    const std::size_t dot = path.rfind(u'.');
    // A name without a dot, with its only dot in front, or ending in a dot is refused: ".png" and
    // "model." both fail, while "a.b.png" is taken as png.
    if (dot == std::u16string_view::npos || dot == 0 || dot + 1 >= path.size()) return false;
    return SaveToFileOfType(path, PictureTypeFromExtension(compat::text::ToUtf8(path.substr(dot + 1))),
                            quality, options);
}

bool ModelImage::SaveToFileOfType(std::u16string_view path, int type, std::int32_t quality,
                                  std::u16string_view options) {
    if (type == 0 || frames.empty()) return false;
    // Cropping comes first, so the palette, the options and the encoders work on the final frames.
    // It may render through the view, which must therefore still be alive.
    Crop(5);
    if (type == compat::imaging::kFormatGif) {
        Quantise();
    } else if (type == compat::imaging::kFormatTif) {
        // The word is searched anywhere in the options and must be in capitals.
        const bool cmyk = options.find(u"CMYK") != std::u16string_view::npos;
        for (auto& f : frames)
            f->SetTiffOptions({1, cmyk ? 5 : 2, 1});
    } else if (type == compat::imaging::kFormatJpg) {
        for (auto& f : frames)
            f->SetJpegQuality(quality);
    }
    // Metafiles are built by a recorder and not by the image encoders, so they leave here; no
    // bytes means failure.
    if (type == kPictureMetafile) return !WriteEnhMetafile(path, nullptr).empty();
    // Several frames fit only into GIF and TIFF here; the other image formats save the first frame
    // alone.
    if (frames.size() >= 2 && (type == compat::imaging::kFormatGif || type == compat::imaging::kFormatTif))
        return WriteMultiFrame(path, type);
    if (type == kPictureMovie) return false;
    std::vector<std::uint8_t> bytes;
    return frames.front()->Encode(bytes, type) && WriteBytes(path, bytes);
}

// ---- Metafiles, drawing and the clipboard ----

void ModelImage::SetEmbeddedData(std::string block) {
    // The block goes only into an enhanced metafile, so it has to be set before one is written.
    embeddedData_ = std::move(block);
}

// Both kinds of metafile return their bytes and also write them when a path is given. An empty
// result means failure, including a file that could not be written.
std::vector<std::uint8_t> ModelImage::WriteMetafileCommon(bool enhanced, std::u16string_view path,
                                                          const compat::gdi::Rect* frame) {
    if (frames.empty()) return {};
    const compat::gdi::Point size = GetSizeInScreenPixels();
    // Without a given rectangle the picture takes its size in screen pixels, while the source
    // stays the whole frame in its own pixels, so a high resolution keeps its detail.
    const compat::gdi::Rect r = frame ? *frame : compat::gdi::Rect{0, 0, size.x, size.y};
    const compat::metafile::Rect d{r.left, r.top, r.right, r.bottom};
    const compat::metafile::Rect source{0, 0, width_, height_};
    std::vector<std::uint8_t> bytes;
    if (enhanced) {
        compat::metafile::EmfRecorder recorder(GetScreenDpi(), GetScreenDpi());
        if (!embeddedData_.empty()) recorder.Comment(embeddedData_);
        // The model: copied when opaque, else drawn through its mask. Blending it at full alpha over a clear
        // background, as a layered picture asks, gives the same pixels, and readers that skip blended
        // records still draw it.
        const Image& frame = *frames.front();
        bool drawn;
        if (frame.IsTransparent()) {
            std::vector<std::uint8_t> mask, picture;
            MaskedDibs(frame, backgroundColour_, mask, picture);
            drawn = recorder.StretchDIBits(d, source, mask, compat::metafile::kSrcAnd) &&
                    recorder.StretchDIBits(d, source, picture, compat::metafile::kSrcPaint);
        } else {
            drawn = recorder.StretchDIBits(d, source, frame.ToPackedDib());
        }
        // The translucent surfaces over it at their opacity; their background is left clear even in an
        // opaque picture, where it would cover the model.
        if (drawn && layered_ && surfaceImage_)
            drawn = recorder.AlphaBlend(d, source, BlendDib(*surfaceImage_, backgroundColour_, 102, true));
        recorder.SetFrame(d);
        if (!drawn) return {};
        bytes = recorder.Finish();
    } else {
        // The older format gets a plain copy of the first frame: no mask, no blended surfaces and
        // no embedded block.
        compat::metafile::WmfRecorder recorder(d.Width(), d.Height());
        if (!recorder.StretchDIB(d, source, frames.front()->ToPackedDib())) return {};
        bytes = recorder.Finish();
    }
    if (!path.empty() && !WriteBytes(path, bytes)) return {};
    return bytes;
}

std::vector<std::uint8_t> ModelImage::WriteEnhMetafile(std::u16string_view path,
                                                       const compat::gdi::Rect* frame) {
    return WriteMetafileCommon(true, path, frame);
}

std::vector<std::uint8_t> ModelImage::WriteMetafile(std::u16string_view path,
                                                    const compat::gdi::Rect* frame) {
    return WriteMetafileCommon(false, path, frame);
}

// Draws the first frame scaled into the rectangle, writing pixels straight into the context's
// bitmap. The separate surface image of a layered picture is not drawn.
void ModelImage::DrawTo(compat::gdi::DeviceContext& dc, const compat::gdi::Rect* rect) {
    if (frames.empty() || !dc.GetBitmap()) return;
    const compat::gdi::Point size = GetSizeInScreenPixels();
    const compat::gdi::Rect r = rect ? *rect : compat::gdi::Rect{0, 0, size.x, size.y};
    if (r.IsEmpty()) return;
    const Image& frame = *frames.front();
    compat::gdi::Bitmap& target = *dc.GetBitmap();
    const compat::gdi::Point origin = dc.GetWindowOrigin();
    const bool clear = frame.IsTransparent();
    const RGBQuad key = frame.GetTransColor();
    // Nearest pixels, the transparent colour left out, clipped to the rectangle, the bitmap and the clip.
    for (int y = std::max(r.top, origin.y); y < r.bottom && y - origin.y < target.Height(); ++y) {
        // Image rows count from the bottom, so the row is mirrored: a frame 100 high in a
        // rectangle 50 high gives row 99 for the top line and row 1 for the last. The product is
        // made in 64 bits so that large sizes do not overflow.
        const int sy =
            frame.GetHeight() - 1 -
            static_cast<int>(static_cast<std::int64_t>(y - r.top) * frame.GetHeight() / r.Height());
        for (int x = std::max(r.left, origin.x); x < r.right && x - origin.x < target.Width(); ++x) {
            // Subtracting the window origin gives the bitmap's own coordinates, which the clip
            // region is tested in too.
            const int dx = x - origin.x, dy = y - origin.y;
            if (dc.HasClipRegion() && !dc.GetClipRegion().Contains(dx, dy)) continue;
            const RGBQuad c = frame.GetPixelColor(
                static_cast<int>(static_cast<std::int64_t>(x - r.left) * frame.GetWidth() / r.Width()), sy);
            if (clear && SameRGB(c, key)) continue;
            target.SetPixel(dx, dy, compat::gdi::MakeColor(c.red, c.green, c.blue));
        }
    }
}

// The formats are the numbers of the Windows clipboard: 8 is a DIB, 3 a metafile picture and 14 an
// enhanced metafile. Any other gives an empty block.
std::vector<std::uint8_t> ModelImage::ClipboardData(std::uint32_t format) {
    if (frames.empty()) return {};
    switch (format) {
    case 8: { // the header and the pixels, no colour table
        std::vector<std::uint8_t> dib = frames.front()->ToPackedDib();
        if (dib.size() < 40) return {};
        const std::uint32_t colours =
            dib[32] | dib[33] << 8 | dib[34] << 16 | static_cast<std::uint32_t>(dib[35]) << 24;
        if (colours) dib.erase(dib.begin() + 40, dib.begin() + 40 + 4 * colours);
        return dib;
    }
    case 3: { // mapping mode 8 (anisotropic), the extents in hundredths of a millimetre, then the metafile
        const std::vector<std::uint8_t> wmf = WriteMetafile({}, nullptr);
        if (wmf.empty()) return {};
        const compat::gdi::Point size = GetSizeInScreenPixels();
        // An inch is 2540 hundredths of a millimetre, so 96 pixels on a 96 dpi screen become 2540.
        const std::int32_t x = static_cast<std::int32_t>(std::lround(size.x * 2540.0 / GetScreenDpi()));
        const std::int32_t y = -static_cast<std::int32_t>(std::lround(size.y * 2540.0 / GetScreenDpi()));
        std::vector<std::uint8_t> picture;
        for (std::int32_t v : {8, x, y, 0})
            for (int k = 0; k < 4; ++k)
                picture.push_back(
                    static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
        picture.insert(picture.end(), wmf.begin(), wmf.end());
        return picture;
    }
    case 14:
        return WriteEnhMetafile({}, nullptr);
    default:
        return {};
    }
}

// ---- Movies ----

ErrCode ModelImage::SaveAVIMovie(std::u16string_view path, std::int32_t framesPerSecond,
                                 std::int32_t degreesPerSecond, std::int32_t seconds, char16_t axis) {
    // Zero seconds are allowed and give a movie of one frame; the frame rate must be positive
    // because it divides below.
    if (!view_ || !view_->GetModel() || framesPerSecond <= 0 || seconds < 0) return ErrCannotComplete();
    MovieJob job;
    job.view = view_;
    job.selectionOnly = selectionOnly_;
    job.resolution = 48;
    // The extra frame shows the end position: 5 frames per second for 4 seconds make 21. The
    // product is made in 64 bits and capped at 1,048,576 before it is narrowed.
    job.frames = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{framesPerSecond} * seconds + 1, 1 << 20));
    job.axis = RotationAxis(axis);
    // The angle between two frames, in radians: 90 degrees per second at 5 frames per second is 18
    // degrees, about 0.314. A negative speed turns the other way.
    job.step = static_cast<double>(degreesPerSecond) / framesPerSecond * std::numbers::pi / 180;
    return RunMovieJob(job, path, framesPerSecond);
}

// ---- The picture filters ----

ErrCode WriteViewPicture(HVWDocument& document, const PictureRequest& request) {
    ViewableModel* model = document.GetModelHolder().model;
    GLModelView* view = model ? dynamic_cast<GLModelView*>(model->GetAttachedView()) : nullptr;
    const int type = PictureTypeFromExtension(compat::text::ToUtf8(request.extension));
    if (!view || type == 0) return ErrCannotComplete();
    if (type == kPictureMovie) {
        ModelImage movie(view, request.dpi, false, request.transparent, request.transparent, false, 0, u'Y');
        return movie.SaveAVIMovie(request.path, request.framesPerSecond, request.degreesPerSecond,
                                  request.seconds, request.axis);
    }
    // A fixed scale: the view takes that zoom for the picture, at the screen's resolution.
    const double zoom = view->zoom;
    // The zoom has to be set before the image is constructed, since the constructor already
    // renders.
    if (request.fixedScale > 0) view->SetZoom(request.fixedScale, true);
    bool saved = false;
    {
        // Only a metafile keeps the translucent surfaces as a layer of their own; a bitmap saves the first
        // frame alone, which must then hold them.
        const bool layered = request.transparent && type == kPictureMetafile;
        ModelImage image(view, request.fixedScale > 0 ? 0 : request.dpi, false, request.transparent, layered,
                         false, request.frames, request.axis);
        if (!request.embedded.empty()) image.SetEmbeddedData(request.embedded);
        saved = image.SaveToFileOfType(request.path, type, request.jpegQuality, request.colourSpace);
    }
    // The zoom goes back only after the image is gone, because saving can render the view once
    // more to find the crop bounds.
    if (request.fixedScale > 0) view->SetZoom(zoom, true);
    return saved ? 0 : ErrCannotComplete();
}

ErrCode WriteViewEPS(HVWDocument& document, std::u16string_view path) {
    ViewableModel* model = document.GetModelHolder().model;
    GLModelView* view = model ? dynamic_cast<GLModelView*>(model->GetAttachedView()) : nullptr;
    // Unlike WriteViewPicture, a document without such a view gives 0 here and no file is written;
    // WriteView3DMF answers the same way.
    return view ? view->WriteEPS(path) : 0;
}

ErrCode WriteView3DMF(HVWDocument& document, HVWStorageRecord& storage) {
    ViewableModel* model = document.GetModelHolder().model;
    GLModelView* view = model ? dynamic_cast<GLModelView*>(model->GetAttachedView()) : nullptr;
    return view ? view->Write3DMF(storage) : 0;
}
