/*
 * Reads and writes attribute values in binary form on top of the exchange source and sink. The
 * read functions expect the source to stand at the start of the value, with the attribute's tag
 * and length already consumed; those for texts and lists take that length from the caller. The
 * write functions put out the whole attribute, either as a header followed by the value or through
 * a sink call that does both. Nothing is kept between calls, so the position of the source or sink
 * is the one state that moves.
 */
#include "xmlmodel/VrxBinaryForms.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXTypes.h"

// Takes no length: it consumes four bytes whatever length the attribute header gave, so a caller
// has to use it on a four-byte value.
VrxColor GetVrxColor(PLXDataSource& source) {
    VrxColor color;
    source.Read(color.c, 4);
    return color;
}

void PutVrxColorAttribute(PLXDataSink& sink, std::uint16_t tag, const VrxColor& color) {
    // The length in the header must equal the number of bytes written after it, since a reader
    // relies on it to find the end of the value. The same pairing holds for the double and the
    // lists below.
    sink.PutAttributeHeader(tag, 4);
    sink.Write(color.c, 4);
}

// Lets PLXString parse the styled-string layout and keeps the characters; whatever else it read is
// dropped with the local object.
std::string GetVrxText(PLXDataSource& source, std::uint32_t length) {
    PLXString text;
    text.Read(source, length);
    // The explicit move is needed because text.text is a member and not a whole local variable; a
    // plain return would copy the string.
    return std::move(text.text);
}

// The string_view is copied into a std::string to build the PLXString, so the caller's buffer
// needs to live no longer than this call.
void PutVrxTextAttribute(PLXDataSink& sink, std::uint16_t tag, std::string_view text) {
    sink.PutStyledStringAttribute(tag, PLXString(std::string(text)));
}

void PutVrxDoubleAttribute(PLXDataSink& sink, std::uint16_t tag, double value) {
    sink.PutAttributeHeader(tag, 8);
    sink.PutDouble(value);
}

// Writes false as an explicit 0, so a reader can tell it from an attribute that was left out. The
// value 4 selects the 32-bit form, and any other size gives the one-byte form.
void PutVrxBoolAttribute(PLXDataSink& sink, std::uint16_t tag, bool value, int size) {
    if (size == 4)
        sink.PutUINT32Attribute(tag, value ? 1 : 0);
    else
        sink.PutUINT8Attribute(tag, value ? 1 : 0);
}

std::vector<double> GetVrxDoubleList(PLXDataSource& source, std::uint32_t length) {
    std::vector<double> values;
    // The count comes from the length by integer division: 24 bytes give 3 doubles, 20 bytes give
    // 2 and leave the last 4 bytes unread here, and a length below 8 gives an empty list. The
    // vector is not reserved from the length, so a large length claims no memory ahead of the
    // values themselves.
    for (std::uint32_t n = length / 8; n > 0; --n)
        values.push_back(source.GetDouble());
    return values;
}

std::vector<std::uint32_t> GetVrxUInt32List(PLXDataSource& source, std::uint32_t length) {
    std::vector<std::uint32_t> values;
    // Works like the list of doubles with 4 bytes to a value: a length of 12 gives 3 values, and 0
    // gives an empty list.
    for (std::uint32_t n = length / 4; n > 0; --n)
        values.push_back(source.GetUINT32());
    return values;
}

void PutVrxDoubleListAttribute(PLXDataSink& sink, std::uint16_t tag, std::span<const double> values) {
    // An empty list leaves no trace in the output, not even a header of length 0, so on reading it
    // appears as a missing attribute.
    if (values.empty()) return;
    // The count is widened before the multiplication, so the byte length is computed in 64 bits
    // even where size_t has 32. Three doubles give a length of 24.
    sink.PutAttributeHeader(tag, 8 * static_cast<std::uint64_t>(values.size()));
    for (double v : values)
        sink.PutDouble(v);
}

void PutVrxUInt32ListAttribute(PLXDataSink& sink, std::uint16_t tag, std::span<const std::uint32_t> values) {
    if (values.empty()) return;
    // The reader gets the count back by dividing this length by 4, so no separate count is stored:
    // five values give a length of 20.
    sink.PutAttributeHeader(tag, 4 * static_cast<std::uint64_t>(values.size()));
    for (std::uint32_t v : values)
        sink.PutUINT32(v);
}
