#include "platform/ReadReport.h"

std::string ReadNote(std::int32_t line, std::string_view text) {
    if (line <= 0) return std::string(text);
    return "line " + std::to_string(line) + ": " + std::string(text);
}

std::string LeftOutBondText(std::string_view bond, std::string_view key, std::string_view missing) {
    return "the " + std::string(bond) + " is left out: no atom has " + std::string(key) + " " +
           std::string(missing);
}
