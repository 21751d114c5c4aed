// The exception of the structure text readers and writers: a message, the 1-based number of the offending
// line and a copy of that line. Readers give their current line; writers and document converters give
// line -1 and an empty line text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class ffTextError : public std::runtime_error {
public:
    ffTextError(const std::string& message, std::int32_t lineNumber, std::string lineText)
        : std::runtime_error(message), m_lineNumber(lineNumber), m_lineText(std::move(lineText)) {}

    std::int32_t GetLineNumber() const { return m_lineNumber; }
    void SetLineNumber(std::int32_t lineNumber) { m_lineNumber = lineNumber; }
    const std::string& GetLineText() const { return m_lineText; }

private:
    std::int32_t m_lineNumber;
    std::string m_lineText;
};
