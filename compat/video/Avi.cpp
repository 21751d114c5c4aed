/*
 * Builds an AVI movie sample by sample and goes back at the end to fill in its headers. Calls run
 * in a fixed order: Create, CreateStream, an optional SetCompression, SetFormat, then WriteSample
 * for the frames and Close. SetFormat derives the format the file stores from the one handed in.
 * WriteSample reserves room for the headers on its first call and passes the sample, as it is or
 * coded as JPEG, to WriteChunk, which appends it and notes it in the index held in memory. An
 * error recorded by Fail stops further samples and makes Close leave the headers and index
 * unwritten.
 */
#include "compat/video/Avi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compat/fs/Fs.h"
#include "compat/jpeg/Jpeg.h"

namespace compat::video {
namespace {

constexpr std::uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t kList = FourCC('L', 'I', 'S', 'T');
constexpr std::uint32_t kAvih = 0x10; // AVIF_HASINDEX
// The 32-bit sizes of a RIFF file: the movie stops well before they would wrap.
constexpr std::uint64_t kLargestFile = 0xFFFF0000u;

// Low byte first, as RIFF stores its numbers: 0x1234 becomes 34 12. Bits above the low 16 are
// dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Widening the bytes before the shift keeps a top byte of 0x80 or more out of the sign bit of an
// int.
std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// Overwrites four bytes in place, so b must already reach at + 4.
void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

// Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
std::uint64_t RowBytes(std::int64_t width, std::int32_t bits) {
    return static_cast<std::uint64_t>((width * bits + 31) / 32) * 4;
}

} // namespace

// The result of this Close is lost, so a caller who must know whether the movie is complete calls
// Close itself.
AviWriter::~AviWriter() {
    if (file_) Close();
}

// Keeps the first error for Close to report but hands back the one just met. Nothing resets it, so
// even a refused call, such as a second CreateStream, ends the movie.
int AviWriter::Fail(int error) {
    if (!error_) error_ = error;
    return error;
}

int AviWriter::Create(const std::string& nativePath) {
    if (file_) return Fail(kErrNotReady);
    file_ = std::fopen(nativePath.c_str(), "wb");
    // This does not go through Fail: file_ stays null and no error is recorded, so Create may be
    // called again with another path.
    if (!file_) return compat::fs::ErrorFromErrno(errno);
    return 0;
}

int AviWriter::CreateStream(const StreamInfo& info) {
    if (!file_ || haveStream_) return Fail(kErrNotReady);
    // Close divides by both scale and rate, so neither may be zero.
    if (info.type != kStreamVideo || info.scale <= 0 || info.rate <= 0) return Fail(kErrBadFormat);
    info_ = info;
    haveStream_ = true;
    return 0;
}

int AviWriter::SetCompression(const CompressionOptions& options) {
    // SetFormat shapes storedFormat_ by the handler, so the handler may not change once a format
    // is set.
    if (!haveStream_ || !sourceFormat_.empty()) return Fail(kErrNotReady);
    if (options.handler != kHandlerUncompressed && options.handler != kHandlerMotionJpeg)
        return Fail(kErrBadFormat);
    options_ = options;
    options_.quality = std::clamp(options.quality, 1, 100);
    return 0;
}

int AviWriter::SetFormat(const std::uint8_t* header, std::size_t size) {
    if (!haveStream_ || !sourceFormat_.empty()) return Fail(kErrNotReady);
    // The size is tested before any field is read. Offset 16 holds the bitmap's compression, where
    // 0 means plain pixels.
    if (!header || size < 40 || Get32(header) != 40 || Get32(header + 16) != 0) return Fail(kErrBadFormat);
    const std::int32_t width = static_cast<std::int32_t>(Get32(header + 4));
    const std::int32_t height = static_cast<std::int32_t>(Get32(header + 8));
    const std::int32_t bits = header[14] | (header[15] << 8);
    // The table has 4 bytes for each possible pixel value: 8 bits give 256 entries and a size of
    // 40 + 1024 = 1064, while 24 and 32 bits give just 40.
    const std::size_t colours = bits <= 8 ? std::size_t{1} << bits : 0;
    // A negative height, the mark of a top-down bitmap, is refused because WriteSample takes the
    // bottom row as the first. At the 32767 limit width * height * 4 is 4294705156, which still
    // fits in 32 bits.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || size != 40 + 4 * colours ||
        (bits != 8 && bits != 24 && bits != 32 && bits != 4 && bits != 1))
        return Fail(kErrBadFormat);
    width_ = width;
    height_ = height;
    bitCount_ = bits;
    sourceFormat_.assign(header, header + size);
    if (options_.handler == kHandlerMotionJpeg) {
        // Every sample becomes a 24-bit JPEG picture of the frame.
        storedFormat_.assign(sourceFormat_.begin(), sourceFormat_.begin() + 40);
        storedFormat_[14] = 24;
        storedFormat_[15] = 0;
        Set32(storedFormat_, 16, kHandlerMotionJpeg);
        Set32(storedFormat_, 20, static_cast<std::uint32_t>(static_cast<std::uint64_t>(width) * height * 3));
        // The count of colours used becomes 0, since the stored header no longer has a table
        // behind it.
        Set32(storedFormat_, 32, 0);
    } else {
        storedFormat_ = sourceFormat_;
    }
    return 0;
}

int AviWriter::WriteChunk(std::uint32_t id, const std::uint8_t* data, std::size_t size, std::uint32_t flags) {
    // Chunks start at even offsets. A 5-byte sample takes 8 + 5 + 1 = 14 bytes in the file, while
    // its head and its index entry still say 5.
    const std::uint64_t padded = size + (size & 1);
    // The index grows by 16 bytes a chunk and is written after the samples.
    if (position_ + 8 + padded + 16 * (index_.size() + 1) + 8 > kLargestFile) return Fail(kErrFileTooLarge);
    std::vector<std::uint8_t> head;
    Put32(head, id);
    Put32(head, static_cast<std::uint32_t>(size));
    const std::uint8_t zero = 0;
    // An empty sample is the 8-byte head alone; data may then be null, as it is not touched.
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() ||
        (size && std::fwrite(data, 1, size, file_) != size) ||
        ((size & 1) && std::fwrite(&zero, 1, 1, file_) != 1))
        return Fail(compat::fs::ErrorFromErrno(errno ? errno : EIO));
    // Offsets count from the 'movi' type to the chunk's head, so the first chunk is at 4.
    // position_ must still be the chunk's start here and moves on only afterwards.
    index_.push_back(
        {id, flags, static_cast<std::uint32_t>(position_ - moviStart_), static_cast<std::uint32_t>(size)});
    position_ += 8 + padded;
    largest_ = std::max(largest_, static_cast<std::uint32_t>(size));
    return 0;
}

int AviWriter::WriteSample(std::int32_t position, const std::uint8_t* bits, std::size_t size,
                           std::uint32_t flags) {
    if (!file_ || sourceFormat_.empty()) return Fail(kErrNotReady);
    if (error_) return error_;
    const std::uint64_t rowBytes = RowBytes(width_, bitCount_);
    // Positions may jump ahead but not repeat or go back; a negative one fails too, because
    // length_ starts at 0.
    if (position < length_ || !bits || size != rowBytes * static_cast<std::uint64_t>(height_))
        return Fail(kErrBadFormat);
    if (length_ == 0 && index_.empty()) {
        // The headers are written again, with their final numbers, when the file is closed.
        const std::vector<std::uint8_t> placeholder(12 + 8 + 4 + 64 + 12 + 64 + 8 + storedFormat_.size() + 12,
                                                    0);
        if (std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size())
            return Fail(compat::fs::ErrorFromErrno(errno ? errno : EIO));
        position_ = placeholder.size();
        moviStart_ = position_ - 4;
    }
    const bool jpeg = options_.handler == kHandlerMotionJpeg;
    const std::uint32_t id = FourCC('0', '0', 'd', jpeg ? 'c' : 'b');
    // A skipped position stands as an empty sample.
    while (length_ < position) {
        if (int err = WriteChunk(id, nullptr, 0, 0)) return err;
        ++length_;
    }
    if (!jpeg) {
        if (int err = WriteChunk(id, bits, size, flags)) return err;
    } else {
        // Top row first, blue, green and red, as the codec takes them.
        const std::size_t outRow = static_cast<std::size_t>(width_) * 3;
        std::vector<std::uint8_t> bgr(outRow * static_cast<std::size_t>(height_));
        const std::uint8_t* table = sourceFormat_.data() + 40;
        for (std::int32_t y = 0; y < height_; ++y) {
            const std::uint8_t* in = bits + static_cast<std::size_t>(height_ - 1 - y) * rowBytes;
            std::uint8_t* out = bgr.data() + static_cast<std::size_t>(y) * outRow;
            for (std::int32_t x = 0; x < width_; ++x) {
                const std::uint8_t* p;
                if (bitCount_ >= 24) {
                    p = in + static_cast<std::size_t>(x) * (bitCount_ / 8);
                } else {
                    // The leftmost pixel sits in the highest bits: a 4-bit row starting with 0x5A
                    // gives 5 for x = 0 and 10 for x = 1.
                    const int i = bitCount_ == 8   ? in[x]
                                  : bitCount_ == 4 ? (in[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                   : (in[x / 8] >> (7 - x % 8)) & 1;
                    p = table + 4 * i;
                }
                // Table entries and 32-bit pixels have a fourth byte after blue, green and red,
                // which is left out here.
                std::memcpy(out + static_cast<std::size_t>(x) * 3, p, 3);
            }
        }
        std::vector<std::uint8_t> picture;
        std::string error;
        if (!compat::jpeg::WriteImage(bgr.data(), width_, height_, options_.quality, picture, error, 0, 0))
            return Fail(kErrBadFormat);
        if (int err = WriteChunk(id, picture.data(), picture.size(), flags)) return err;
    }
    ++length_;
    return 0;
}

int AviWriter::Close() {
    if (!file_) return error_;
    int error = error_;
    // Without a sample not even the placeholder has been written, so the file is closed empty.
    if (!error && !storedFormat_.empty() && (length_ > 0 || !index_.empty())) {
        // The index.
        std::vector<std::uint8_t> idx;
        Put32(idx, FourCC('i', 'd', 'x', '1'));
        Put32(idx, static_cast<std::uint32_t>(16 * index_.size()));
        for (const IndexEntry& e : index_) {
            Put32(idx, e.id);
            Put32(idx, e.flags);
            Put32(idx, e.offset);
            Put32(idx, e.size);
        }
        const std::uint64_t moviEnd = position_;
        const bool indexed = std::fwrite(idx.data(), 1, idx.size(), file_) == idx.size();
        const std::uint64_t fileEnd = moviEnd + idx.size();

        // The headers with their final numbers.
        const std::uint32_t microSeconds = static_cast<std::uint32_t>(
            1000000ull * static_cast<std::uint64_t>(info_.scale) / static_cast<std::uint64_t>(info_.rate));
        const std::uint32_t buffer = std::max(info_.suggestedBufferSize, largest_);
        std::vector<std::uint8_t> h;
        Put32(h, kRiff);
        Put32(h, static_cast<std::uint32_t>(fileEnd - 8));
        Put32(h, FourCC('A', 'V', 'I', ' '));
        // A list's size counts its 4-byte type and its contents but not its own 8-byte head. With
        // a 40-byte format this is 4 + 64 + 8 + 40 = 116, and the 'hdrl' list around it takes 4 +
        // 64 + 8 + 116 = 192.
        const std::uint32_t strlSize = 4 + 64 + 8 + static_cast<std::uint32_t>(storedFormat_.size());
        Put32(h, kList);
        Put32(h, 4 + 64 + 8 + strlSize);
        Put32(h, FourCC('h', 'd', 'r', 'l'));
        Put32(h, FourCC('a', 'v', 'i', 'h'));
        Put32(h, 56);
        Put32(h, microSeconds);
        // The peak data rate, reckoned as if every sample were as large as the largest.
        Put32(h, static_cast<std::uint32_t>(static_cast<std::uint64_t>(largest_) *
                                            static_cast<std::uint64_t>(info_.rate) /
                                            static_cast<std::uint64_t>(info_.scale)));
        Put32(h, 0);
        Put32(h, kAvih);
        Put32(h, static_cast<std::uint32_t>(length_));
        Put32(h, 0);
        Put32(h, 1);
        Put32(h, buffer);
        Put32(h, static_cast<std::uint32_t>(width_));
        Put32(h, static_cast<std::uint32_t>(height_));
        for (int k = 0; k < 4; ++k)
            Put32(h, 0);
        Put32(h, kList);
        Put32(h, strlSize);
        Put32(h, FourCC('s', 't', 'r', 'l'));
        Put32(h, FourCC('s', 't', 'r', 'h'));
        Put32(h, 56);
        Put32(h, info_.type);
        Put32(h, options_.handler);
        Put32(h, 0);
        Put16(h, 0);
        Put16(h, 0);
        Put32(h, 0);
        Put32(h, static_cast<std::uint32_t>(info_.scale));
        Put32(h, static_cast<std::uint32_t>(info_.rate));
        Put32(h, 0);
        Put32(h, static_cast<std::uint32_t>(length_));
        Put32(h, buffer);
        Put32(h, 0xFFFFFFFFu);
        Put32(h, 0);
        for (std::int32_t v : info_.frame)
            Put16(h, static_cast<std::uint32_t>(static_cast<std::uint16_t>(v)));
        Put32(h, FourCC('s', 't', 'r', 'f'));
        Put32(h, static_cast<std::uint32_t>(storedFormat_.size()));
        h.insert(h.end(), storedFormat_.begin(), storedFormat_.end());
        Put32(h, kList);
        Put32(h, static_cast<std::uint32_t>(moviEnd - moviStart_));
        Put32(h, FourCC('m', 'o', 'v', 'i'));
        // The headers must fill the reserved room exactly, or they would run into the first chunk
        // or leave a gap before it.
        const bool headed = indexed && h.size() == moviStart_ + 4 && std::fseek(file_, 0, SEEK_SET) == 0 &&
                            std::fwrite(h.data(), 1, h.size(), file_) == h.size();
        if (!headed) error = compat::fs::ErrorFromErrno(errno ? errno : EIO);
    }
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (std::fclose(file_) != 0 && !error) error = compat::fs::ErrorFromErrno(errno ? errno : EIO);
    file_ = nullptr;
    error_ = error;
    return error;
}

} // namespace compat::video
