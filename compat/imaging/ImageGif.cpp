// GIF through giflib: paletted frames of at most 8 bits, the first frame's palette as the global colour table
// (a frame with another palette carries its own), a comment, the loop extension of animations and a graphic
// control block per frame with its delay, disposal method and transparent index.
#include <cstring>

#include <gif_lib.h>

#include "compat/imaging/Image.h"

namespace compat::imaging {
namespace {

// Writes paletted frames as one GIF held in a byte vector, which giflib fills through the callback
// here. EncodeGif checks the frames, opens the encoder, then writes the screen description with
// the first palette, the loop and comment extensions, and the frames in order; giflib depends on
// that sequence. Each step reports success as a bool, and the first failure stops the rest and
// empties the output.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A colour map of 2^k entries holding the palette.
ColorMapObject* MakeColorMap(const std::vector<RGBQuad>& palette) {
    // Sizes are powers of two because giflib refuses a map of another size. A palette of 5 colours
    // grows size 2, 4, 8 and leaves entries 5 to 7 black.
    int size = 2;
    while (size < static_cast<int>(palette.size()) && size < 256)
        size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size() && i < colours.size(); ++i)
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
    return GifMakeMapObject(size, colours.data());
}

bool SamePalette(const Image& a, const Image& b) {
    return a.GetPalette() == b.GetPalette();
}

bool WriteLoopExtension(GifFileType* gif, int loops) {
    // A count of 0 means endless looping in this extension, so negative values are folded into it.
    // The count is stored low byte first: 300 becomes 44, 1.
    const std::uint16_t count = loops <= 0 ? 0 : static_cast<std::uint16_t>(std::min(loops, 65535));
    const GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType data[] = {1, static_cast<GifByteType>(count & 0xFF),
                                static_cast<GifByteType>(count >> 8)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof data, data) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

// The graphic control block has to come before the image descriptor it applies to, and the pixel
// rows directly after the descriptor.
bool WriteFrame(GifFileType* gif, const Image& frame, bool localMap, const GifOptions& options,
                bool animated) {
    GraphicsControlBlock control{};
    control.DisposalMode = animated ? options.disposal : DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = frame.GetFrameDelay();
    control.TransparentColor = frame.IsTransparent() ? frame.GetTransIndex() : NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof block, block) != GIF_OK) return false;
    ColorMapObject* map = localMap ? MakeColorMap(frame.GetPalette()) : nullptr;
    const bool described =
        EGifPutImageDesc(gif, 0, 0, frame.GetWidth(), frame.GetHeight(), false, map) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed whether or not the descriptor was
    // written.
    if (map) GifFreeMapObject(map);
    if (!described) return false;
    std::vector<GifPixelType> row(static_cast<std::size_t>(frame.GetWidth()));
    for (int r = 0; r < frame.GetHeight(); ++r) {
        // GIF rows run from the top while the kit's row 0 is the bottom: with height 3, r = 0
        // reads y = 2.
        const int y = frame.GetHeight() - 1 - r;
        for (int x = 0; x < frame.GetWidth(); ++x)
            row[static_cast<std::size_t>(x)] = frame.GetPixelIndex(x, y);
        if (EGifPutLine(gif, row.data(), frame.GetWidth()) != GIF_OK) return false;
    }
    return true;
}

} // namespace

// Needs at least one frame, since the first supplies the global table.
bool EncodeGif(const std::vector<const Image*>& frames, const GifOptions& options,
               std::vector<std::uint8_t>& out) {
    out.clear();
    for (const Image* f : frames)
        if (f->GetBpp() > 8 || !f->HasPalette()) return false;
    const Image& first = *frames.front();
    // The screen takes the largest width and height separately, so frames of 10x40 and 30x20 give
    // 30x40.
    int width = 0, height = 0;
    for (const Image* f : frames) {
        width = std::max(width, f->GetWidth());
        height = std::max(height, f->GetHeight());
    }
    if (width > 65535 || height > 65535) return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, &AppendGifBytes, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = MakeColorMap(first.GetPalette());
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    const bool animated = frames.size() > 1;
    if (ok && animated) ok = WriteLoopExtension(gif, options.loops);
    if (ok && !options.comment.empty()) ok = EGifPutComment(gif, options.comment.c_str()) == GIF_OK;
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        const bool local = i > 0 && (options.localColorTables || !SamePalette(*frames[i], first));
        ok = WriteFrame(gif, *frames[i], local, options, animated);
    }
    // Closing writes the trailer and releases the encoder, so it runs after a failure too, and its
    // own failure counts.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) out.clear();
    return ok;
}

} // namespace compat::imaging
