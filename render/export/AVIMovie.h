// An AVI movie of one video stream made from bitmaps: the first frame creates the file and the stream and
// asks for the compressor; every frame is written at sample position step x frame number. The movie is
// complete when the object is destroyed (or closed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/video/Avi.h"
#include "model/display/PortRect.h"
#include "platform/ErrorCodes.h"

namespace compat::gdi {
class Bitmap;
}

class AVIMovie {
public:
    explicit AVIMovie(const PortRect* rect);
    virtual ~AVIMovie();
    AVIMovie(const AVIMovie&) = delete;
    AVIMovie& operator=(const AVIMovie&) = delete;

    // Stores the name and readies the movie library: 1003 when its version is below 1.10, else 0.
    ErrCode Open(std::u16string_view fileName);
    // Appends the bitmap (24 bits per pixel) as the next frame: 0, 8 (no memory for the DIB), 'Cncl' when
    // the user cancels the compression dialog of the first frame, or 1003 for any failure of the movie.
    ErrCode AppendFrame(const compat::gdi::Bitmap& bitmap);
    // Writes the headers and the index and closes the file; 0 or 1003. Destruction does the same.
    ErrCode Close();
    // Closes the movie and removes its file (a cancelled or failed export leaves none).
    void Discard();

    // A packed DIB of the bitmap at 24 or 8 bits per pixel (8: a grey palette): the 40-byte header, the
    // colour table (2^bits entries for 8 bits or fewer) and the rows bottom-up, each padded to 4 bytes.
    static std::vector<std::uint8_t> MakePackedDIB(const compat::gdi::Bitmap& bitmap, int bitsPerPixel);

    std::int32_t rate = 5; // frames per second
    std::int32_t step = 5; // samples per frame
    const PortRect& GetFrameRect() const { return frameRect_; }
    std::int32_t GetFrameCount() const { return frameCount_; }
    const std::u16string& GetFileName() const { return fileName_; }

private:
    PortRect frameRect_;
    compat::video::StreamInfo streamHeader_;
    std::unique_ptr<compat::video::AviWriter> file_;
    compat::video::CompressionOptions options_;
    std::int32_t frameCount_ = 0;
    std::u16string fileName_;
    bool libraryOpen_ = false;
};
