/*
 * Writes a series of bitmaps to an AVI file as 24-bit frames. Open only stores the name and checks
 * the library version; the file is created by the first AppendFrame, because the stream's size and
 * format come from that frame. Open must therefore succeed first. Each frame is converted by
 * MakePackedDIB, and frameCount_ both marks the first frame and sets each frame's position. Close
 * ends the file and also runs from the destructor, while Discard deletes what was written.
 */
#include "render/export/AVIMovie.h"

#include "compat/fs/Fs.h"
#include "compat/gdi/Gdi.h"
#include "platform/FourCC.h"

namespace {

// Stores the low byte first, so 0x01020304 becomes 04 03 02 01. The buffer must reach at least
// four bytes past at.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

} // namespace

AVIMovie::AVIMovie(const PortRect* rect) {
    if (rect) frameRect_ = *rect;
}

AVIMovie::~AVIMovie() {
    Close();
}

ErrCode AVIMovie::Open(std::u16string_view fileName) {
    fileName_ = std::u16string(fileName);
    if (compat::video::kLibraryVersion < 0x010A) return ErrCannotComplete();
    libraryOpen_ = true;
    return 0;
}

// Returns a 40-byte header, the colour table and the pixel rows in one block. An empty vector
// reports an empty bitmap, an unsupported depth or lack of memory.
std::vector<std::uint8_t> AVIMovie::MakePackedDIB(const compat::gdi::Bitmap& bitmap, int bits) {
    if (bitmap.IsEmpty() || (bits != 24 && bits != 8)) return {};
    const std::int64_t w = bitmap.Width(), h = bitmap.Height();
    // Rows are padded to four bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>((bits * w + 31) / 32) * 4;
    const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const std::uint64_t image = static_cast<std::uint64_t>(h) * rowBytes;
    std::vector<std::uint8_t> dib;
    try {
        dib.assign(40 + 4 * colours + image, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    Put32(dib, 0, 40);
    Put32(dib, 4, static_cast<std::uint32_t>(w));
    Put32(dib, 8, static_cast<std::uint32_t>(h));
    // The low half holds the plane count 1, the high half the bits per pixel.
    Put32(dib, 12, 1u | static_cast<std::uint32_t>(bits) << 16);
    Put32(dib, 20, static_cast<std::uint32_t>(image));
    Put32(dib, 32, colours);
    // A grey ramp, so that an 8-bit pixel's index is its grey level.
    for (std::uint32_t i = 0; i < colours; ++i)
        dib[40 + 4 * i] = dib[41 + 4 * i] = dib[42 + 4 * i] = static_cast<std::uint8_t>(i);
    std::uint8_t* pixels = dib.data() + 40 + 4 * colours;
    for (std::int64_t y = 0; y < h; ++y) {
        // Rows are stored bottom up: with h = 3 the first row written is bitmap row 2.
        const std::uint32_t* row = bitmap.Row(static_cast<int>(h - 1 - y));
        std::uint8_t* out = pixels + static_cast<std::uint64_t>(y) * rowBytes;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const std::uint8_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            if (bits == 24) {
                out[3 * x] = b;
                out[3 * x + 1] = g;
                out[3 * x + 2] = r;
            } else {
                // The weights add up to 1000, so white stays 255; pure red gives 76.
                out[x] = static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b) / 1000);
            }
        }
    }
    return dib;
}

ErrCode AVIMovie::AppendFrame(const compat::gdi::Bitmap& bitmap) {
    const std::vector<std::uint8_t> dib = MakePackedDIB(bitmap, 24);
    if (dib.empty()) return 8;
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    frameRect_.right = frameRect_.left + w;
    frameRect_.bottom = frameRect_.top + h;
    const std::size_t tableBytes = 0; // 24 bits per pixel: no colour table
    const std::uint32_t imageSize = static_cast<std::uint32_t>(dib.size() - 40 - tableBytes);
    if (frameCount_ == 0) {
        // A writer left over from a failed or cancelled first frame is refused here until Close or
        // Discard removes it.
        if (!libraryOpen_ || file_) return ErrCannotComplete();
        file_ = std::make_unique<compat::video::AviWriter>();
        if (file_->Create(compat::fs::ToNativePath(fileName_)) != 0) return ErrCannotComplete();
        streamHeader_ = compat::video::StreamInfo();
        streamHeader_.scale = 1;
        streamHeader_.rate = rate;
        streamHeader_.suggestedBufferSize = imageSize;
        streamHeader_.frame[0] = 0;
        streamHeader_.frame[1] = 0;
        streamHeader_.frame[2] = w;
        streamHeader_.frame[3] = h;
        if (file_->CreateStream(streamHeader_) != 0) return ErrCannotComplete();
        options_ = compat::video::CompressionOptions();
        // A cancelled dialog cancels the export.
        if (!compat::video::ChooseCompression(options_, compat::ui::kNoWindow)) return kErrCodeCancelled;
        if (file_->SetCompression(options_) != 0 || file_->SetFormat(dib.data(), 40 + tableBytes) != 0)
            return ErrCannotComplete();
    }
    if (!file_ || file_->WriteSample(step * frameCount_, dib.data() + 40 + tableBytes, imageSize,
                                     compat::video::kKeyFrame) != 0)
        return ErrCannotComplete();
    // Counted only after a successful write, so a failed frame leaves no gap in the positions.
    ++frameCount_;
    return 0;
}

ErrCode AVIMovie::Close() {
    if (!file_) return 0;
    const int err = file_->Close();
    // Released even when closing failed, so a second Close returns 0.
    file_.reset();
    return err ? ErrCannotComplete() : 0;
}

void AVIMovie::Discard() {
    // Read before Close, which clears file_. A file that was already closed is not deleted.
    const bool made = file_ != nullptr;
    Close();
    if (made) compat::fs::DeleteFile(fileName_);
}
