/*
 * Splits text into lines that end in LF or CR, as the caller chooses, and copes with CR files that
 * also carry LFs. PeekLineEnd finds the character to use; ReadLine and ReadStreamLine split with
 * getline and leave the bytes behind a CR to AfterCarriageReturn. ReadLine remembers in crlfSeen
 * that an LF followed a CR, while ReadStreamLine returns that fact to its caller.
 */
#include "formats/mdl/TextLineReader.h"

#include <algorithm>

#include "formats/sketch/ffTextError.h"

namespace {
// The byte after the line without touching the stream's state (a peek at the end would set end-of-file
// for a line that did end with its line end).
int NextByte(std::istream& stream) {
    std::streambuf* buffer = stream.rdbuf();
    return buffer ? buffer->sgetc() : std::char_traits<char>::eof();
}

bool AfterCarriageReturn(std::istream& stream, bool swallowCRs) {
    if (!stream.good()) return false;
    // Only once CR LF pairs are known does CR CR LF count as one line end; before that, CR CR
    // encloses an empty line that must be kept.
    if (swallowCRs)
        while (NextByte(stream) == '\r')
            stream.rdbuf()->sbumpc();
    if (NextByte(stream) == '\n') {
        stream.rdbuf()->sbumpc();
        return true;
    }
    return false;
}
} // namespace

TextLineReader::TextLineReader(std::istream& input, char end, bool seen)
    : stream(&input), lineEnd(end), crlfSeen(seen) {
    line.reserve(256);
}

const std::string& TextLineReader::ReadLine() {
    ++lineNumber;
    line.clear();
    std::getline(*stream, line, lineEnd);
    if (lineEnd == '\r' && AfterCarriageReturn(*stream, crlfSeen)) crlfSeen = true;
    return line;
}

std::string TextLineReader::Substring(std::size_t column, std::size_t count) const {
    if (column >= line.size()) return {};
    return line.substr(column, count);
}

void TextLineReader::Fail(const std::string& message) const {
    throw ffTextError(message, lineNumber, line);
}

bool ReadStreamLine(std::istream& stream, std::string& target, char lineEnd, bool swallowCRs) {
    target.clear();
    std::getline(stream, target, lineEnd);
    return lineEnd == '\r' && AfterCarriageReturn(stream, swallowCRs);
}

char PeekLineEnd(std::istream& stream, std::string* head, bool* hasZeroByte) {
    const bool failed = stream.fail();
    const std::streampos start = failed ? std::streampos(-1) : stream.tellg();
    char bytes[1024];
    stream.read(bytes, sizeof bytes);
    const std::size_t got = static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0));
    if (head) head->assign(bytes, got);
    // A read that gets fewer than 1024 bytes sets end-of-file and fail, and seekg does nothing on
    // a failed stream, so the state is cleared first.
    stream.clear(stream.rdbuf() ? std::ios::goodbit : std::ios::badbit);
    if (start != std::streampos(-1)) stream.seekg(start);
    const char* begin = bytes;
    const char* end = bytes + got;
    const char* zero = std::find(begin, end, '\0');
    if (hasZeroByte) *hasZeroByte = zero != end;
    const char* lf = std::find(begin, zero, '\n');
    const char* cr = std::find(begin, zero, '\r');
    return (lf != zero && (cr == zero || lf < cr)) ? '\n' : '\r';
}
