// The binary forms of XML model attribute values (tag, length, value; little-endian) beyond the exchange
// sink's and source's own: colours, texts as styled strings without runs, and lists whose count is the
// attribute's length divided by the value size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmlmodel/VrxValueForms.h"

class PLXDataSink;
class PLXDataSource;

// Four bytes c0 c1 c2 c3.
VrxColor GetVrxColor(PLXDataSource& source);
void PutVrxColorAttribute(PLXDataSink& sink, std::uint16_t tag, const VrxColor& color);
// The text of a styled-string value of `length` bytes.
std::string GetVrxText(PLXDataSource& source, std::uint32_t length);
void PutVrxTextAttribute(PLXDataSink& sink, std::uint16_t tag, std::string_view text);
void PutVrxDoubleAttribute(PLXDataSink& sink, std::uint16_t tag, double value);
// A boolean written as one byte 1 when true, or as `size` bytes 0 or 1 when `size` is given.
void PutVrxBoolAttribute(PLXDataSink& sink, std::uint16_t tag, bool value, int size = 1);

// Lists: length / 8 doubles or length / 4 32-bit values; the list grows with the values actually read.
std::vector<double> GetVrxDoubleList(PLXDataSource& source, std::uint32_t length);
std::vector<std::uint32_t> GetVrxUInt32List(PLXDataSource& source, std::uint32_t length);
// Written only when not empty.
void PutVrxDoubleListAttribute(PLXDataSink& sink, std::uint16_t tag, std::span<const double> values);
void PutVrxUInt32ListAttribute(PLXDataSink& sink, std::uint16_t tag, std::span<const std::uint32_t> values);
