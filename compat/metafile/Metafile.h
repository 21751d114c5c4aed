// The metafile stand-in, from the published record layouts: enhanced metafiles (EMF) and Windows
// metafiles (WMF) are recorded from the few drawing calls the picture code makes (a picture stretched into a
// rectangle, a picture blended by its alpha, comments) and walked record by record. A walk checks every
// size and count against the bytes present; a metafile that lies about them is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace compat::metafile {

// Record types of enhanced metafiles.
constexpr std::uint32_t EMR_HEADER = 1;
constexpr std::uint32_t EMR_EOF = 14;
constexpr std::uint32_t EMR_GDICOMMENT = 70;
constexpr std::uint32_t EMR_STRETCHDIBITS = 81;
constexpr std::uint32_t EMR_ALPHABLEND = 114;
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"

// Raster operations of bitmap records: copy, and the AND and OR of a masked draw.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcPaint = 0x00EE0086;

// Functions of Windows-metafile records.
constexpr std::uint16_t META_EOF = 0x0000;
constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
constexpr std::uint16_t META_ESCAPE = 0x0626;
constexpr std::uint16_t META_STRETCHDIB = 0x0F43;
constexpr std::uint16_t MFCOMMENT = 15;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Rectangles in device pixels: left, top, right, bottom, the right and bottom edges outside.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
};

// Records an enhanced metafile for a reference device of the given resolution (pixels per inch); the
// picture frame is the union of what was drawn, in hundredths of a millimetre.
class EmfRecorder {
public:
    explicit EmfRecorder(int dpiX = 96, int dpiY = 96);
    // A comment record (EMR_GDICOMMENT) holding the bytes, padded to a multiple of four.
    void Comment(std::string_view data);
    // A packed DIB (header, colour table, pixels) stretched from the source rectangle (pixels of the DIB,
    // top row first) into the destination, combined with what lies there by the raster operation (copied
    // over it unless told otherwise).
    bool StretchDIBits(const Rect& destination, const Rect& source, const std::vector<std::uint8_t>& dib,
                       std::uint32_t rop = kSrcCopy);
    // A 32-bit packed DIB of premultiplied colours with alpha, blended over the destination by its alpha
    // (source over destination).
    bool AlphaBlend(const Rect& destination, const Rect& source, const std::vector<std::uint8_t>& dib);
    // Sets the frame of the picture (pixels of the reference device) in place of the union of the drawing.
    void SetFrame(const Rect& frame);
    // The metafile: the header, the records and the end record.
    std::vector<std::uint8_t> Finish() const;

private:
    void Include(const Rect& r);
    int dpiX_, dpiY_;
    std::vector<std::uint8_t> records_;
    std::uint32_t count_ = 0;
    bool drawn_ = false;
    Rect bounds_;
    bool framed_ = false;
    Rect frame_;
};

// Records a Windows metafile (a memory metafile: the standard 18-byte header, no placeable header) whose
// window is the picture's pixels.
class WmfRecorder {
public:
    WmfRecorder(std::int32_t width, std::int32_t height);
    // A comment: an escape record MFCOMMENT with the bytes (at most 65535 of them); false when longer.
    bool Comment(std::string_view data);
    bool StretchDIB(const Rect& destination, const Rect& source, const std::vector<std::uint8_t>& dib);
    std::vector<std::uint8_t> Finish() const;

private:
    void Record(std::uint16_t function, const std::vector<std::uint16_t>& words, std::string_view tail = {});
    std::vector<std::uint8_t> records_;
    std::uint32_t largest_ = 3; // the end record's words
};

// One record of a walk: its type (EMF) or function (WMF) and all its bytes, type and size included.
struct MetaRecord {
    std::uint32_t type = 0;
    std::string_view bytes;
};
using RecordVisitor = std::function<void(const MetaRecord&)>;

// What an enhanced metafile's header says of its picture.
struct EmfInfo {
    Rect bounds;             // device pixels, inclusive as stored
    Rect frame;              // hundredths of a millimetre, inclusive as stored
    std::uint32_t bytes = 0; // of the whole metafile
    std::uint32_t records = 0;
};

// Walks an enhanced metafile: the header first (its signature, its size and its record count checked), then
// every record up to and including the end record; each record's size must be a multiple of four of at least
// eight bytes and lie within the metafile's stated size. False, with the reason, for a metafile that breaks
// any of that; the visitor has then seen only records before the fault.
bool WalkEnhMetafile(std::string_view metafile, const RecordVisitor& visit, std::string* error = nullptr,
                     EmfInfo* info = nullptr);

// Walks a Windows metafile, with or without the placeable header: the standard header (its header size and
// stated size checked), then every record (size in 16-bit words, at least three, within the metafile) up to
// the end record. False, with the reason, for a metafile that breaks any of that.
bool WalkMetafile(std::string_view metafile, const RecordVisitor& visit, std::string* error = nullptr);

// The comment bytes of a Windows-metafile escape record MFCOMMENT (its stated count checked against the
// record); false for another record.
bool MetafileComment(const MetaRecord& record, std::string_view& data);

} // namespace compat::metafile
