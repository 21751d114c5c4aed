// Attribute values shared by the annotation, arrow, biology, laboratory, bracket and spectrum classes:
// doubles of a fixed width, lists of numbers, texts written without code-page conversion and the tagged
// texts of sequences and cross references.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class PLXDataSource;
class PLXDataSink;

namespace plxattr {

// A FLOAT64 value; any length other than 8 throws invalid_plx_error for the object and attribute.
double ReadDouble(PLXDataSource& source, std::uint32_t length, std::uint32_t objectID,
                  std::uint16_t objectTag, std::uint16_t attribTag);
// A value of `want` bytes that the class reads as a whole (points); other lengths throw invalid_plx_error.
void ExpectLength(std::uint32_t length, std::uint32_t want, std::uint32_t objectID, std::uint16_t objectTag,
                  std::uint16_t attribTag);

// xml-double with eight significant digits (the laboratory classes and the spectrum's x values).
std::string Double8(double value);
void PutDouble8Attribute(std::ostream& out, std::uint16_t tag, double value);

// The decimal integers of an XML value, separated by white space, up to the end of the text or the first
// word that is not an integer (a number outside the 32-bit range ends the list too).
std::vector<std::int32_t> ParseIntList(std::string_view text);
// The same for decimal numbers.
std::vector<double> ParseNumberList(std::string_view text);
// The numbers as signed decimal, each preceded by one blank (" 3 7") or separated by single blanks ("3 7").
std::string IntListText(const std::vector<std::int32_t>& list, bool leadingBlank);
std::string IDListText(const std::vector<std::uint32_t>& list, bool leadingBlank);

// A text that is written to XML as it stands: its bytes when they are UTF-8 already, else the text taken in
// the system code page, so that the document stays well-formed.
std::string PlainTextForXML(std::string_view text);
void PutPlainTextAttribute(std::ostream& out, std::uint16_t tag, std::string_view text);

// A tagged text: written as a styled string without runs; read from all the attribute's bytes, dropping a
// run header when the second byte is 0 (the first byte then counts the runs).
std::string ReadTaggedText(PLXDataSource& source, std::uint32_t length);
void PutTaggedTextAttribute(PLXDataSink& sink, std::uint16_t tag, std::string_view text);

// A FLAG or BOOLEAN: true for length 0, otherwise the unsigned value is non-zero.
bool ReadFlag(PLXDataSource& source, std::uint32_t length);

} // namespace plxattr
