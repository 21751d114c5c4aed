// Lists of object IDs and of numbers as the drawing objects carry them: binary frames of 32-bit IDs and XML
// texts of blank-separated numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PLXDataSource;
class PLXDataSink;

using PLXIDList = std::vector<std::uint32_t>;

// Replaces `list` by the length / 4 IDs of an attribute value. A length that is not a multiple of 4 throws
// std::runtime_error `badLength`; an ID that is negative as a signed number throws `negativeID` (the IDs read
// before it stay in the list).
void PLXReadCheckedIDList(PLXDataSource& source, std::uint32_t length, PLXIDList& list, const char* badLength,
                          const char* negativeID);
// Appends the whole IDs of an attribute value (a partial ID at the end is left unread).
void PLXAppendIDList(PLXDataSource& source, std::uint32_t length, PLXIDList& list);
// Tag, length 4 k (the long length form when it needs it) and the k IDs.
void PLXPutIDListAttribute(PLXDataSink& sink, std::uint16_t tag, const PLXIDList& list);

// The IDs in decimal, each preceded by one blank (" 5 9") or separated by single blanks ("5 9").
std::string PLXIDListText(const PLXIDList& list, bool leadingBlank);

// The numbers of an XML value: the white-space separated words in order, up to the end of the text or the
// first word that does not begin with a number. IDs are read as unsigned 32-bit values ("-1" is 0xFFFFFFFF),
// integers saturate to the signed 32-bit range.
PLXIDList PLXParseIDList(std::string_view text);
std::vector<std::int32_t> PLXParseIntList(std::string_view text);
std::vector<double> PLXParseNumberList(std::string_view text);
