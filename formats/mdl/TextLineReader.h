// The line source of the structure text readers: lines of a borrowed text stream without their line end,
// numbered from 1, with the line-end character found at the head of the data. Carriage-return files read
// correctly whether or not a line feed follows each carriage return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

class TextLineReader {
public:
    TextLineReader(std::istream& stream, char lineEnd, bool crlfSeen = false);

    // Reads the next line into the current line and returns it. At the end of the data the line is what
    // was read and the stream's end-of-file state is set.
    const std::string& ReadLine();
    // True when the stream's end-of-file state is set.
    bool AtEnd() const { return stream->eof(); }
    // At most `count` characters of the current line from `column`; empty at or beyond its end.
    std::string Substring(std::size_t column, std::size_t count) const;
    // Throws ffTextError with the message, the current line number and the current line.
    [[noreturn]] void Fail(const std::string& message) const;

    std::istream* stream; // borrowed
    std::string line;     // the last line read
    std::int32_t lineNumber = 0;
    char lineEnd;
    bool crlfSeen;
};

// Reads one line up to the line-end character into `target`; for a carriage return it swallows further
// carriage returns when `swallowCRs` is set, then one line feed. True when a line feed followed a carriage
// return.
bool ReadStreamLine(std::istream& stream, std::string& target, char lineEnd, bool swallowCRs);

// The line-end character of the data at the stream's position, from its first 1024 bytes: line feed when a
// line feed comes before any carriage return, else carriage return. `head` receives the bytes looked at;
// `hasZeroByte` is set when one of them is 0. The stream is left where it was.
char PeekLineEnd(std::istream& stream, std::string* head = nullptr, bool* hasZeroByte = nullptr);
