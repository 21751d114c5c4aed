/*
 * Turns typed values into little-endian bytes and passes them to the virtual Write, which each
 * concrete sink implements. An attribute is a tag and a length followed by the value, so the
 * length is stated first and the writes after it must add up to exactly that many bytes. The
 * checks on length and run count throw before their frame is begun, while a storage or stream
 * failure can leave part of a frame behind.
 */
#include "exchange/base/PLXDataSink.h"

#include <ostream>

#include "platform/StorageRecord.h"

namespace {

// The longest attribute value a reader accepts.
constexpr std::uint64_t kMaxAttributeLength = 0x10000000;

} // namespace

PLXDataSink::~PLXDataSink() = default;

void PLXDataSink::PutUINT8(std::uint8_t value) {
    Write(&value, 1);
}

void PLXDataSink::PutUINT16(std::uint16_t value) {
    // Shifting puts the low byte first whatever the host's byte order: 0x0AB0 is written as B0 0A.
    unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    Write(b, 2);
}

void PLXDataSink::PutUINT32(std::uint32_t value) {
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    Write(b, 4);
}

void PLXDataSink::PutDouble(double value) {
    Write(&value, sizeof value);
}

void PLXDataSink::PutAttributeHeader(std::uint16_t tag, std::uint64_t length) {
    if (length > kMaxAttributeLength) throw PLXWriteError("PLX attribute too long to write");
    PutUINT16(tag);
    // 0xFFFF in the short field announces the long form, so it cannot be a short length itself:
    // 65534 is written in two bytes, 65535 as 0xFFFF and then a UINT32. The limit above keeps the
    // cast to 32 bits exact.
    if (length < 0xFFFF) {
        PutUINT16(static_cast<std::uint16_t>(length));
    } else {
        PutUINT16(0xFFFF);
        PutUINT32(static_cast<std::uint32_t>(length));
    }
}

void PLXDataSink::PutStyleRun(const PLXStyleRun& run) {
    // Five UINT16 values make 10 bytes per run, the size ReadTaggedText counts on; the order must
    // match GetStyleRun.
    PutUINT16(run.start);
    PutUINT16(run.font);
    PutUINT16(run.face);
    PutUINT16(run.size);
    PutUINT16(run.color);
}

void PLXDataSink::PutStyleRuns(const PLXString& text) {
    for (const PLXStyleRun& run : text.runs)
        PutStyleRun(run);
}

void PLXDataSink::PutStringAttribute(std::uint16_t tag, std::string_view text) {
    PutAttributeHeader(tag, text.size());
    PutBytes(text);
}

void PLXDataSink::PutStyledStringAttribute(std::uint16_t tag, const PLXString& text) {
    if (text.runs.size() > 0xFFFF) throw PLXWriteError("Too many style runs to write");
    // BinaryLength must equal what text.Write sends, or a reader would look for the next attribute
    // at the wrong byte.
    PutAttributeHeader(tag, text.BinaryLength());
    text.Write(*this);
}

void PLXDataSink::PutFontStyleAttribute(std::uint16_t tag, const PLXFontStyle& style) {
    PutAttributeHeader(tag, 8);
    PutUINT16(style.font);
    PutUINT16(style.face);
    PutUINT16(style.size);
    PutUINT16(style.color);
}

void PLXDataSink::PutPropertyList(const PLXPropertyList& list) {
    // Each property becomes an attribute under its own tag, with no count around them; an empty
    // list writes nothing.
    for (const PLXDocumentProperty& p : list)
        PutStyledStringAttribute(p.tag, p.value);
}

void PLXDataSink::PutRectangleAttribute(std::uint16_t tag, const PLXRect& rect) {
    PutAttributeHeader(tag, 16);
    // The casts keep the bits of negative coordinates: -1 is written as four bytes FF.
    PutUINT32(static_cast<std::uint32_t>(rect.top));
    PutUINT32(static_cast<std::uint32_t>(rect.left));
    PutUINT32(static_cast<std::uint32_t>(rect.bottom));
    PutUINT32(static_cast<std::uint32_t>(rect.right));
}

void PLXDataSink::PutPoint2DAttribute(std::uint16_t tag, const PLXPoint2D& point) {
    PutAttributeHeader(tag, 8);
    PutUINT32(static_cast<std::uint32_t>(point.y));
    PutUINT32(static_cast<std::uint32_t>(point.x));
}

void PLXDataSink::PutPoint3DAttribute(std::uint16_t tag, const PLXPoint3D& point) {
    PutAttributeHeader(tag, 12);
    PutUINT32(static_cast<std::uint32_t>(point.x));
    PutUINT32(static_cast<std::uint32_t>(point.y));
    PutUINT32(static_cast<std::uint32_t>(point.z));
}

void PLXDataSink::PutUINT8Attribute(std::uint16_t tag, std::uint8_t value) {
    PutAttributeHeader(tag, 1);
    PutUINT8(value);
}

void PLXDataSink::PutUINT16Attribute(std::uint16_t tag, std::uint16_t value) {
    PutAttributeHeader(tag, 2);
    PutUINT16(value);
}

void PLXDataSink::PutUINT32Attribute(std::uint16_t tag, std::uint32_t value) {
    PutAttributeHeader(tag, 4);
    PutUINT32(value);
}

// ---- Concrete sinks ----

void PLXStorageDataSink::Write(const void* bytes, std::size_t n) {
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        // The record takes a 32-bit count, so large writes are split: 0x50000000 bytes go as
        // 0x40000000 and then 0x10000000. If a later piece fails, the earlier ones have already
        // been written.
        std::uint32_t piece = n > 0x40000000 ? 0x40000000u : static_cast<std::uint32_t>(n);
        ErrCode err = record_.Write(p, piece);
        if (err != 0)
            throw PLXWriteError("Unable to write PLX data (error " + std::to_string(err) + ")", err);
        p += piece;
        n -= piece;
    }
}

void PLXostream::Write(const void* bytes, std::size_t n) {
    // An empty write returns before the stream is tested, so it does not throw even on a failed
    // stream.
    if (n == 0) return;
    out_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(n));
    if (!out_) throw PLXWriteError("Unable to write PLX data");
}
