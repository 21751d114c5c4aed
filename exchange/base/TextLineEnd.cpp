/*
 * Holds the process-wide line end in one function-local static shared by both accessors.
 */
#include "exchange/base/TextLineEnd.h"

namespace {
std::string& Current() {
    static std::string text = "\r\n";
    return text;
}
} // namespace

std::string TextLineEnd::Get() {
    return Current();
}

void TextLineEnd::Set(std::string lineEnd) {
    Current() = std::move(lineEnd);
}
