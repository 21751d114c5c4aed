#include "fileio/macromol/ExReader.h"

#include <algorithm>

#include "hvutil/TextUtil.h"
#include "platform/ReadReport.h"

std::unique_ptr<ExMacroMol> IReader::ReadMacroMol() {
    auto molecule = std::make_unique<ExMacroMol>();
    if (!Read(molecule.get())) return nullptr;
    return molecule;
}

char ExReader::DetectLineEnding() {
    if (stream.eof()) return 0;
    // Looks at the first characters and puts them back: the first LF, else the first CR, decides; a text
    // without either that ends within a line's length reads as one LF-ended line.
    // Read in pieces, so that a reader of long lines pays for what the first line holds, not for its limit.
    IOStateBackup peek(stream);
    char buffer[4096];
    std::size_t got = 0;
    bool sawCR = false;
    while (got < maxLine + 1) {
        stream.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, maxLine + 1 - got)));
        const std::size_t n = static_cast<std::size_t>(stream.gcount());
        if (std::find(buffer, buffer + n, '\n') != buffer + n) return '\n';
        sawCR = sawCR || std::find(buffer, buffer + n, '\r') != buffer + n;
        got += n;
        if (!stream) break;
    }
    if (sawCR) return '\r';
    const bool ended = stream.eof() && !stream.bad();
    return ended && got > 0 && got <= maxLine ? '\n' : 0;
}

ExMacroMol* ExReader::Read(ExMacroMol* into) {
    if (!into) return nullptr;
    const char found = DetectLineEnding();
    if (!found) {
        errorText = "Cannot recognize line return.";
        return nullptr;
    }
    lineEnd = found;
    target = into;
    return target;
}

bool ExReader::ReadLine(std::string& out) {
    std::string_view text;
    const bool read = ReadLineView(text);
    out.assign(text.data(), text.size());
    return read;
}

bool ExReader::ReadLineView(std::string_view& out, std::size_t padTo) {
    ++lineNumber;
    out = {};
    lastLineLength = 0;
    if (!stream.rdbuf() || !stream.good()) return stream.eof() && !stream.bad();
    // The stream scans its own buffer up to the line end, which it consumes; room for one character past
    // the limit shows an overlong line (a CR before the LF may take that place).
    const std::size_t room = maxLine + 2;
    if (lineBuffer.size() < std::max(room, padTo)) lineBuffer.resize(std::max(room, padTo));
    stream.getline(lineBuffer.data(), static_cast<std::streamsize>(room), lineEnd);
    std::size_t length = static_cast<std::size_t>(stream.gcount());
    if (stream.bad()) return false;
    bool full = false;
    if (stream.fail()) {
        if (!stream.eof()) {
            full = true; // the buffer filled before a line end came
        } else {
            stream.clear(std::ios::eofbit); // the end of the data, nothing read: an empty last line
        }
    } else if (!stream.eof()) {
        --length; // the line end, counted but not stored
    }
    if (lineEnd == '\n' && length > 0 && lineBuffer[length - 1] == '\r') {
        if (!full) --length;
    }
    lastLineLength = std::min(length, maxLine);
    if (full || length > maxLine) {
        // Its first characters stay in `out`.
        out = std::string_view(lineBuffer.data(), lastLineLength);
        stream.setstate(std::ios::failbit);
        return false;
    }
    if (length < padTo)
        std::fill(lineBuffer.begin() + static_cast<std::ptrdiff_t>(length),
                  lineBuffer.begin() + static_cast<std::ptrdiff_t>(padTo), ' ');
    out = std::string_view(lineBuffer.data(), std::max(length, padTo));
    return true;
}

void ExReader::AddNote(const std::string& text) {
    const std::string line = hv::IntToString(lineNumber);
    messageLog += "Line " + line + ": " + text + "\n";
    notes.push_back(ReadNote(lineNumber, text));
}

std::string ExReader::GetErrorText() const {
    if (errorText.empty()) return {};
    return ReadErrorText(errorText, GetErrorPlace());
}

ReadPlace ExReader::GetErrorPlace() const {
    if (lineNumber <= 0) return {};
    return {{}, lineNumber, std::string(lineBuffer.data(), lastLineLength)};
}

std::int64_t BondedPairKey(int a, int b) {
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    return low * (std::int64_t{1} << 32) + high;
}
