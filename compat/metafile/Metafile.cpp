/*
 * Builds enhanced and Windows metafiles in memory and walks existing ones record by record. The
 * recorders append finished little-endian records to records_ as drawing calls come in, along with
 * the totals that a header needs. Finish then writes the header, copies the records behind it and
 * adds the end record; it changes nothing in the recorder, so recording can go on afterwards. The
 * walkers go the other way: they check the header, then each record's size against the bytes left,
 * before the visitor gets that record. Bitmaps pass through SplitDib first, since the record
 * offsets are computed from its split.
 */
#include "compat/metafile/Metafile.h"

#include <algorithm>
#include <cstring>

namespace compat::metafile {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
}
// The float's bit pattern is copied with memcpy, which avoids the undefined behaviour of reading
// it through an integer pointer.
void PutFloat(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put32(out, v);
}
// Overwrites four bytes that already exist; it does not grow the buffer, so a placeholder must
// have been written at that position.
void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}
// Each byte is made unsigned before it is shifted: a plain char of 0x80 or more may be negative
// and would fill the upper bits with ones. There is no bounds check, so callers test the length
// first.
std::uint32_t Get32(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(b[at + 3])} << 24;
}
std::uint16_t Get16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
void PutRect(std::vector<std::uint8_t>& out, const Rect& r) {
    PutI32(out, r.left);
    PutI32(out, r.top);
    PutI32(out, r.right);
    PutI32(out, r.bottom);
}

// Where a packed DIB of the picture code splits into header with colour table, and pixels: a 40-byte
// header, uncompressed, rows padded to four bytes.
bool SplitDib(const std::vector<std::uint8_t>& dib, std::size_t& infoBytes, std::size_t& bitsBytes,
              std::int32_t& width, std::int32_t& height) {
    // The fixed header must be there in full before any of its fields is read.
    if (dib.size() < 40) return false;
    const std::string_view d(reinterpret_cast<const char*>(dib.data()), dib.size());
    if (Get32(d, 0) != 40 || Get32(d, 16) != 0) return false;
    width = static_cast<std::int32_t>(Get32(d, 4));
    height = static_cast<std::int32_t>(Get32(d, 8));
    const int bits = Get16(d, 14);
    if (width <= 0 || height == 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return false;
    const std::uint32_t used = Get32(d, 32);
    // A count of zero stands for the full table, so 8 bits without a count gives 256 colours, or
    // 1024 bytes of table.
    const std::uint64_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    // A negative height marks a top-down bitmap. It is widened before the sign is changed, because
    // the lowest 32-bit value has no positive counterpart.
    const std::uint64_t rows =
        static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes a row.
    const std::uint64_t pixels =
        static_cast<std::uint64_t>((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4 * rows;
    // The size must match exactly, neither short nor with bytes left over. Both parts are
    // multiples of four, so the recorders can append the bitmap to a record without padding.
    if (40 + 4 * colours + pixels != dib.size()) return false;
    infoBytes = static_cast<std::size_t>(40 + 4 * colours);
    bitsBytes = static_cast<std::size_t>(pixels);
    if (height < 0) height = -height;
    return true;
}

// Returns false so that a failed check is a single return statement; a null `error` means the
// caller wants no message.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

// ---- Recording enhanced metafiles ----

EmfRecorder::EmfRecorder(int dpiX, int dpiY) : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {}

// Grows the bounds to cover `r`. The first rectangle replaces them outright, as a union with the
// initial value could stretch the picture to a place where nothing was drawn. Right and bottom are
// exclusive here; Finish turns them into inclusive ones.
void EmfRecorder::Include(const Rect& r) {
    if (!drawn_) {
        bounds_ = r;
        drawn_ = true;
        return;
    }
    bounds_.left = std::min(bounds_.left, r.left);
    bounds_.top = std::min(bounds_.top, r.top);
    bounds_.right = std::max(bounds_.right, r.right);
    bounds_.bottom = std::max(bounds_.bottom, r.bottom);
}

// Sets the picture frame written by Finish in place of the drawn bounds; the header's separate
// bounds rectangle still comes from the drawing.
void EmfRecorder::SetFrame(const Rect& frame) {
    frame_ = frame;
    framed_ = true;
}

void EmfRecorder::Comment(std::string_view data) {
    // Records are whole multiples of four bytes, while the length field keeps the true size: 5
    // bytes of data are padded to 8 and give a record of 12 + 8 = 20 bytes.
    const std::size_t padded = (data.size() + 3) / 4 * 4;
    Put32(records_, EMR_GDICOMMENT);
    Put32(records_, static_cast<std::uint32_t>(12 + padded));
    Put32(records_, static_cast<std::uint32_t>(data.size()));
    records_.insert(records_.end(), data.begin(), data.end());
    records_.resize(records_.size() + (padded - data.size()), 0);
    ++count_;
}

bool EmfRecorder::StretchDIBits(const Rect& d, const Rect& s, const std::vector<std::uint8_t>& dib,
                                std::uint32_t rop) {
    std::size_t info = 0, bits = 0;
    std::int32_t w = 0, h = 0;
    // All checks come before the first byte is written, so a refused call leaves the recording
    // unchanged.
    if (!SplitDib(dib, info, bits, w, h) || d.Width() <= 0 || d.Height() <= 0) return false;
    Put32(records_, EMR_STRETCHDIBITS);
    Put32(records_, static_cast<std::uint32_t>(80 + dib.size()));
    // The record's bounds include their last pixel: a destination from 0 to 10 is stored as 0 to
    // 9.
    PutRect(records_, {d.left, d.top, d.right - 1, d.bottom - 1});
    PutI32(records_, d.left);
    PutI32(records_, d.top);
    // The source's corner counted from the bottom row, as a bottom-up bitmap stores it.
    PutI32(records_, s.left);
    // In a bitmap 100 rows high, a source from row 10 to row 30 starts at 100 - 30 = 70 from the
    // bottom.
    PutI32(records_, h - s.bottom);
    PutI32(records_, s.Width());
    PutI32(records_, s.Height());
    // Offsets count from the start of the record, whose fixed part is 80 bytes. A 24-bit bitmap
    // has no colour table, so its header lies at 80 and its pixels at 120.
    Put32(records_, 80);
    Put32(records_, static_cast<std::uint32_t>(info));
    Put32(records_, static_cast<std::uint32_t>(80 + info));
    Put32(records_, static_cast<std::uint32_t>(bits));
    Put32(records_, 0); // the colour table holds colours
    Put32(records_, rop);
    PutI32(records_, d.Width());
    PutI32(records_, d.Height());
    records_.insert(records_.end(), dib.begin(), dib.end());
    ++count_;
    Include(d);
    return true;
}

bool EmfRecorder::AlphaBlend(const Rect& d, const Rect& s, const std::vector<std::uint8_t>& dib) {
    std::size_t info = 0, bits = 0;
    std::int32_t w = 0, h = 0;
    // SplitDib runs first and guarantees that byte 14 exists. It also limits the depth to a few
    // small values, so the low byte alone identifies 32 bits.
    if (!SplitDib(dib, info, bits, w, h) || dib[14] != 32 || d.Width() <= 0 || d.Height() <= 0) return false;
    Put32(records_, EMR_ALPHABLEND);
    Put32(records_, static_cast<std::uint32_t>(108 + dib.size()));
    PutRect(records_, {d.left, d.top, d.right - 1, d.bottom - 1});
    PutI32(records_, d.left);
    PutI32(records_, d.top);
    PutI32(records_, d.Width());
    PutI32(records_, d.Height());
    Put32(records_, 0x01FF0000); // source over, constant alpha 255, per-pixel alpha
    PutI32(records_, s.left);
    PutI32(records_, h - s.bottom);
    // The identity transform for the source: no scaling, shift or rotation.
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        PutFloat(records_, f);
    Put32(records_, 0);
    Put32(records_, 0);
    // The same layout as in StretchDIBits, but behind a fixed part of 108 bytes.
    Put32(records_, 108);
    Put32(records_, static_cast<std::uint32_t>(info));
    Put32(records_, static_cast<std::uint32_t>(108 + info));
    Put32(records_, static_cast<std::uint32_t>(bits));
    PutI32(records_, s.Width());
    PutI32(records_, s.Height());
    records_.insert(records_.end(), dib.begin(), dib.end());
    ++count_;
    Include(d);
    return true;
}

std::vector<std::uint8_t> EmfRecorder::Finish() const {
    // A frame that was set wins over the drawn bounds; with neither, a single pixel keeps the
    // frame from being derived from nothing.
    const Rect picture = framed_ ? frame_ : drawn_ ? bounds_ : Rect{0, 0, 1, 1};
    // Pixels to hundredths of a millimetre, 2540 to the inch: at 96 dpi, 96 pixels give 2540. The
    // product is taken in 64 bits because large coordinates would overflow 32.
    auto hundredthsX = [&](std::int32_t px) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(px) * 2540 / dpiX_);
    };
    auto hundredthsY = [&](std::int32_t px) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(px) * 2540 / dpiY_);
    };
    // A reference device of 1024 by 768 pixels at the recorder's resolution.
    const std::int32_t deviceX = 1024, deviceY = 768;
    std::vector<std::uint8_t> out;
    Put32(out, EMR_HEADER);
    Put32(out, 108);
    // With nothing drawn, right and bottom lie before left and top, which marks inclusive bounds
    // as empty.
    PutRect(out, drawn_ ? Rect{bounds_.left, bounds_.top, bounds_.right - 1, bounds_.bottom - 1}
                        : Rect{0, 0, -1, -1});
    PutRect(out, {hundredthsX(picture.left), hundredthsY(picture.top), hundredthsX(picture.right) - 1,
                  hundredthsY(picture.bottom) - 1});
    Put32(out, kEmfSignature);
    Put32(out, 0x10000);
    const std::size_t bytesAt = out.size();
    Put32(out, 0); // bytes, set below
    // The header and the end record count too; WalkEnhMetafile refuses a file with more records
    // than this number.
    Put32(out, count_ + 2);
    Put16(out, 1); // handles: the reserved one
    Put16(out, 0);
    Put32(out, 0); // no description
    Put32(out, 0);
    Put32(out, 0); // no palette
    PutI32(out, deviceX);
    PutI32(out, deviceY);
    // The device size in whole millimetres: 1024 * 254 / 960 gives 270 at 96 dpi. The micrometres
    // further down keep the fraction lost here, as 270933.
    PutI32(out, static_cast<std::int32_t>(deviceX * 254 / (10 * dpiX_)));
    PutI32(out, static_cast<std::int32_t>(deviceY * 254 / (10 * dpiY_)));
    Put32(out, 0); // no pixel format
    Put32(out, 0);
    Put32(out, 0); // no OpenGL records
    PutI32(out, static_cast<std::int32_t>(static_cast<std::int64_t>(deviceX) * 25400 / dpiX_));
    PutI32(out, static_cast<std::int32_t>(static_cast<std::int64_t>(deviceY) * 25400 / dpiY_));
    out.insert(out.end(), records_.begin(), records_.end());
    // The end record has no palette entries and repeats its own size of 20 in its last field.
    Put32(out, EMR_EOF);
    Put32(out, 20);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 20);
    // The total is known only now, so the placeholder in the header is filled in last.
    Set32(out, bytesAt, static_cast<std::uint32_t>(out.size()));
    return out;
}

// ---- Recording Windows metafiles ----

WmfRecorder::WmfRecorder(std::int32_t width, std::int32_t height) {
    Record(META_SETWINDOWORG, {0, 0});
    // Windows metafile parameters are stored in reverse order, hence height before width.
    Record(META_SETWINDOWEXT, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)});
}

void WmfRecorder::Record(std::uint16_t function, const std::vector<std::uint16_t>& words,
                         std::string_view tail) {
    // Sizes are in 16-bit words and include the three words of size and function. A comment of 5
    // bytes takes 3 + 2 + 3 = 8 words, its last byte being padding.
    const std::uint32_t size = static_cast<std::uint32_t>(3 + words.size() + (tail.size() + 1) / 2);
    Put32(records_, size);
    Put16(records_, function);
    for (std::uint16_t w : words)
        Put16(records_, w);
    records_.insert(records_.end(), tail.begin(), tail.end());
    if (tail.size() % 2) records_.push_back(0);
    largest_ = std::max(largest_, size);
}

bool WmfRecorder::Comment(std::string_view data) {
    // The length is stored in one 16-bit word, so longer data cannot be described.
    if (data.size() > 65535) return false;
    Record(META_ESCAPE, {MFCOMMENT, static_cast<std::uint16_t>(data.size())}, data);
    return true;
}

bool WmfRecorder::StretchDIB(const Rect& d, const Rect& s, const std::vector<std::uint8_t>& dib) {
    std::size_t info = 0, bits = 0;
    std::int32_t w = 0, h = 0;
    if (!SplitDib(dib, info, bits, w, h)) return false;
    auto word = [](std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); };
    Record(META_STRETCHDIB,
           {0x0020, 0x00CC, 0, word(s.Height()), word(s.Width()), word(h - s.bottom), word(s.left),
            word(d.Height()), word(d.Width()), word(d.top), word(d.left)},
           std::string_view(reinterpret_cast<const char*>(dib.data()), dib.size()));
    return true;
}

std::vector<std::uint8_t> WmfRecorder::Finish() const {
    std::vector<std::uint8_t> out;
    // Record pads each record to an even length, so halving loses nothing. The 9 words are the
    // header and the 3 words the end record.
    const std::uint32_t words = 9 + static_cast<std::uint32_t>(records_.size() / 2) + 3;
    Put16(out, 1);      // in memory
    Put16(out, 9);      // header words
    Put16(out, 0x0300); // version
    Put32(out, words);
    Put16(out, 0); // no objects
    // The constructor has already recorded entries of five words, so the three-word end record can
    // never be the largest.
    Put32(out, largest_);
    Put16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    Put32(out, 3);
    Put16(out, META_EOF);
    return out;
}

// ---- Walking ----

bool WalkEnhMetafile(std::string_view m, const RecordVisitor& visit, std::string* error, EmfInfo* info) {
    if (m.size() < 88) return Fail(error, "too short for an enhanced-metafile header");
    if (Get32(m, 0) != EMR_HEADER) return Fail(error, "the first record is no header");
    const std::uint32_t headerSize = Get32(m, 4);
    if (Get32(m, 40) != kEmfSignature) return Fail(error, "no enhanced-metafile signature");
    const std::uint32_t stated = Get32(m, 48);
    const std::uint32_t records = Get32(m, 52);
    if (headerSize < 88 || headerSize % 4 || headerSize > stated)
        return Fail(error, "a header size out of range");
    if (stated > m.size()) return Fail(error, "the stated size exceeds the data");
    // Filled in before the records are walked, so `info` is set even if a later record makes the
    // walk fail.
    if (info) {
        auto rect = [&](std::size_t at) {
            return Rect{static_cast<std::int32_t>(Get32(m, at)), static_cast<std::int32_t>(Get32(m, at + 4)),
                        static_cast<std::int32_t>(Get32(m, at + 8)),
                        static_cast<std::int32_t>(Get32(m, at + 12))};
        };
        *info = {rect(8), rect(24), stated, records};
    }
    // The walk starts at zero: the header is itself a record, is visited first and is counted.
    std::size_t at = 0;
    std::uint32_t seen = 0;
    while (at < stated) {
        if (stated - at < 8) return Fail(error, "a record cut short at byte " + std::to_string(at));
        const std::uint32_t type = Get32(m, at);
        const std::uint64_t size = Get32(m, at + 4);
        // The minimum of 8 guarantees progress, as a size of zero would loop forever. Comparing
        // with the bytes left, not adding to the position, avoids overflow.
        if (size < 8 || size % 4 || size > stated - at)
            return Fail(error, "a record size out of range at byte " + std::to_string(at));
        if (++seen > records) return Fail(error, "more records than the header counts");
        // Records are handed over as they are checked, so the visitor may already have seen some
        // when the walk returns false.
        if (visit) visit({type, m.substr(at, static_cast<std::size_t>(size))});
        at += static_cast<std::size_t>(size);
        if (type == EMR_EOF) return true;
    }
    return Fail(error, "no end record");
}

bool WalkMetafile(std::string_view m, const RecordVisitor& visit, std::string* error) {
    std::size_t at = 0;
    // The optional placeable header takes 22 bytes before the standard one. Positions in error
    // messages include it, whereas the stated size does not.
    if (m.size() >= 22 && Get32(m, 0) == kPlaceableKey) at = 22;
    if (m.size() < at + 18) return Fail(error, "too short for a metafile header");
    const std::uint16_t type = Get16(m, at);
    const std::uint16_t headerWords = Get16(m, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9) return Fail(error, "no metafile header");
    // Words are doubled in 64 bits, so a huge count cannot wrap round to a small size that passes
    // the check.
    const std::uint64_t stated = 2ull * Get32(m, at + 6);
    if (stated < 18 || stated > m.size() - at) return Fail(error, "the stated size exceeds the data");
    const std::size_t end = at + static_cast<std::size_t>(stated);
    // The header here is not a record, so the visitor does not see it, unlike in the enhanced
    // walk.
    at += 18;
    while (at < end) {
        if (end - at < 6) return Fail(error, "a record cut short at byte " + std::to_string(at));
        const std::uint64_t bytes = 2ull * Get32(m, at);
        const std::uint16_t function = Get16(m, at + 4);
        if (bytes < 6 || bytes > end - at)
            return Fail(error, "a record size out of range at byte " + std::to_string(at));
        if (visit) visit({function, m.substr(at, static_cast<std::size_t>(bytes))});
        at += static_cast<std::size_t>(bytes);
        if (function == META_EOF) return true;
    }
    return Fail(error, "no end record");
}

// Gives the data of a comment escape without its padding byte; `data` is left untouched when the
// result is false. The ten bytes before the data are the size, the function, the escape number and
// the length.
bool MetafileComment(const MetaRecord& record, std::string_view& data) {
    const std::string_view r = record.bytes;
    if (record.type != META_ESCAPE || r.size() < 10 || Get16(r, 6) != MFCOMMENT) return false;
    const std::uint16_t n = Get16(r, 8);
    // The stated length is checked against the record, since substr would silently shorten data
    // that runs past the end.
    if (10u + n > r.size()) return false;
    data = r.substr(10, n);
    return true;
}

} // namespace compat::metafile
