// The process-wide line end that the XML writers put after each line: "\r\n" unless a caller changed it.
#pragma once

#include <string>
#include <string_view>

std::string GetXmlLineEnd();
void SetXmlLineEnd(std::string_view lineEnd);
