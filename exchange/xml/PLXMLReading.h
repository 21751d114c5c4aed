// Reading the value forms of the exchange XML dialect. Every number is read locale-free; values outside the
// range of their target saturate, and NaN reads as 0, so no text gives an undefined conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/base/PLXTypes.h"

// A leading integer: leading blanks, an optional sign, decimal digits up to the first other character; 0
// without digits; saturated to the 32-bit range.
std::int32_t PLXMLLeadingInt(std::string_view text);
// The same taken as an unsigned 32-bit value (object IDs are written in signed decimal): "-1" is 0xFFFFFFFF.
std::uint32_t PLXMLLeadingID(std::string_view text);
// A leading number: as a leading integer, with an optional fraction and exponent; 0 without digits.
double PLXMLLeadingNumber(std::string_view text);

// value x scale truncated toward zero, saturated to the 32-bit range (NaN gives 0).
std::int32_t PLXMLScaledInt(double value, double scale);
// Saturating truncations of a double (NaN gives 0).
std::int32_t PLXMLSaturateInt32(double value);
std::uint16_t PLXMLSaturateUInt16(double value);
// xml-coordinate: the leading number times 65536, truncated toward zero.
std::int32_t ParseCoordinate(std::string_view text);
// xml-point2d, xml-point3d, xml-rectangle (left top right bottom): blank-separated numbers, each times
// 65536 and truncated; numbers that are missing count as 0.
PLXPoint2D ParsePoint2D(std::string_view text);
PLXPoint3D ParsePoint3D(std::string_view text);
PLXRect ParseRectangle(std::string_view text);
// xml-int-pair: two blank-separated integers; missing ones count as 0.
void ParseIntPair(std::string_view text, std::int32_t& x, std::int32_t& y);
// xml-bool: true for exactly "yes" or "true".
bool ParseXMLBool(std::string_view text);

// The value of a raw attribute: "|x|" and hexadecimal digits (an even number of them, otherwise
// std::runtime_error "hex strings must have an even number of characters"), or any other text as its bytes.
std::string PLXMLRawValueBytes(std::string_view value);
// Hexadecimal digits, two per byte, high digit first (an odd count throws as above); a character that is
// not a hexadecimal digit counts as 0.
std::string PLXMLHexToBytes(std::string_view hex);
