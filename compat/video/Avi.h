// The movie-writing stand-in: AVI files of one video stream, written as RIFF with our own code. A stream
// holds packed device-independent bitmaps, either as they are ("DIB ", uncompressed) or each coded as a
// JPEG picture ("MJPG", Motion-JPEG, through libjpeg). Frames are placed at sample positions; a position
// skipped stands as an empty sample. The headers and the index are written when the file is closed, so the
// movie is complete only then.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compat/ui/Window.h"

namespace compat::video {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
constexpr std::uint32_t kStreamVideo = FourCC('v', 'i', 'd', 's');
constexpr std::uint32_t kHandlerUncompressed = FourCC('D', 'I', 'B', ' ');
constexpr std::uint32_t kHandlerMotionJpeg = FourCC('M', 'J', 'P', 'G');
constexpr std::uint32_t kKeyFrame = 0x10;

// The library's version, as the platform's version query answers it: 1.10.
constexpr std::uint32_t kLibraryVersion = 0x010A;

// Errors beyond the file system's.
constexpr int kErrBadFormat = 13;     // a format or sample that does not fit the stream
constexpr int kErrNotReady = 21;      // a call out of order (no stream, no format yet)
constexpr int kErrFileTooLarge = 223; // the movie would outgrow the 32-bit sizes of a RIFF file

// What a video stream is: its rate (rate / scale samples per second), the buffer a reader needs for one
// sample and the frame rectangle (left, top, right, bottom).
struct StreamInfo {
    std::uint32_t type = kStreamVideo;
    std::int32_t scale = 1;
    std::int32_t rate = 5;
    std::uint32_t suggestedBufferSize = 0;
    std::int32_t frame[4] = {0, 0, 0, 0};
};

// How the samples are stored: the handler and, for Motion-JPEG, the quality (1 to 100).
struct CompressionOptions {
    std::uint32_t handler = kHandlerUncompressed;
    std::int32_t quality = 75;
};

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Creates the file (an existing one is emptied); 0 or the file system's error.
    int Create(const std::string& nativePath);
    int CreateStream(const StreamInfo& info);
    // The compression of the stream's samples; before the format is set.
    int SetCompression(const CompressionOptions& options);
    // The format of the samples handed in: a 40-byte bitmap header and its colour table (8 bits per pixel or
    // fewer), or 24 or 32 bits per pixel without one.
    int SetFormat(const std::uint8_t* header, std::size_t size);
    // Writes the pixels of one bitmap (bottom row first, rows padded to 4 bytes) at a sample position, which
    // must lie after every position written before.
    int WriteSample(std::int32_t position, const std::uint8_t* bits, std::size_t size, std::uint32_t flags);
    // Writes the headers and the index and closes the file; the first error met, or 0.
    int Close();
    bool IsOpen() const { return file_ != nullptr; }
    std::int32_t GetLength() const { return length_; }

private:
    int WriteChunk(std::uint32_t id, const std::uint8_t* data, std::size_t size, std::uint32_t flags);
    int Fail(int error);

    std::FILE* file_ = nullptr;
    int error_ = 0;
    bool haveStream_ = false;
    StreamInfo info_;
    CompressionOptions options_;
    std::vector<std::uint8_t> sourceFormat_; // as handed in
    std::vector<std::uint8_t> storedFormat_; // as the stream stores it
    std::int32_t width_ = 0, height_ = 0, bitCount_ = 0;
    std::int32_t length_ = 0;     // samples, empty ones included
    std::uint64_t moviStart_ = 0; // file offset of the 'movi' list's type
    std::uint64_t position_ = 0;  // end of what was written
    std::uint32_t largest_ = 0;   // largest sample
    struct IndexEntry {
        std::uint32_t id, flags, offset, size;
    };
    std::vector<IndexEntry> index_;
};

// The compression-options dialog for one stream: the compressor ("Full Frames (Uncompressed)" or "Motion
// JPEG") and its quality, starting from the last choice (kept in the user's settings, which also give the
// choice where no one answers the dialog). False when the user cancels.
bool ChooseCompression(CompressionOptions& options, compat::ui::WindowHandle owner);
// The dialog's template id.
constexpr int kCompressionDialog = 30300;

} // namespace compat::video
