/*
 * Turns a list of strings into lines of text and back, keeping the line breaks and backslashes
 * inside them. Both directions step through the bytes by whole characters with CharAt, because the
 * second byte of a double-byte character can equal a backslash and must not be taken for an
 * escape. EncodeSideFile and Unescape have to stay in step: an escape added to one needs its
 * counterpart in the other.
 */
#include "slatepen/SideFile.h"

#include <algorithm>

#include "slatepen/DrawState.h"

namespace slatepen {
namespace {

// The result is at least 1, so the loops that add it to their index move on even if CharacterBytes
// gives 0.
std::size_t CharAt(std::string_view s, std::size_t i) {
    return std::max<std::size_t>(CharacterBytes(s.substr(i)), 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Escaped(char c) {
    return c == '\n' || c == '\r' || c == '\\';
}

// A backslash that starts no known escape, or stands last in the line, is kept as it is.
std::string Unescape(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = CharAt(line, i);
        if (n == 1 && line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[i + 1];
            if (next == 'n' || next == 'r' || next == '\\') {
                out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : '\\');
                i += 2;
                continue;
            }
            if (next == 'x' && i + 3 < line.size() && HexDigit(line[i + 2]) >= 0 &&
                HexDigit(line[i + 3]) >= 0) {
                // The digits 8 and 1 give 8 * 16 + 1 = 129, the byte 0x81.
                out.push_back(static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3])));
                i += 4;
                continue;
            }
        }
        out.append(line.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

std::string EncodeSideFile(const std::vector<std::string>& texts) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const std::string& text : texts) {
        std::vector<std::string> pieces;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = CharAt(text, i);
            pieces.push_back(text.substr(i, n));
            i += n;
        }
        // From the end: a byte that is no whole character would take the backslash of what follows it as its
        // second byte, so it is written by its value then, which starts with a backslash in turn.
        bool backslashFollows = false;
        for (std::size_t k = pieces.size(); k-- > 0;) {
            std::string& p = pieces[k];
            const unsigned char c = static_cast<unsigned char>(p[0]);
            if (p.size() == 1 && Escaped(p[0])) {
                p = p[0] == '\n' ? "\\n" : p[0] == '\r' ? "\\r" : "\\\\";
            } else if (p.size() == 1 && c >= 0x80 && backslashFollows) {
                p = std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
            }
            // A byte just written by its value starts with a backslash too, so a run of such bytes
            // is escaped back to its first.
            backslashFollows = p[0] == '\\';
        }
        for (const std::string& p : pieces)
            out += p;
        // An empty string still gets its line end, which keeps the count of lines equal to the
        // count of strings.
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> DecodeSideFile(std::string_view bytes) {
    // A line feed is never part of a double-byte character, so the lines are found byte by byte.
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Data ending in a line feed gives no extra empty line, and empty data gives no lines at all.
    while (start < bytes.size() && lines.size() < kMaxSideFileLines) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(Unescape(line));
        start = next;
    }
    return lines;
}

std::u16string SideFilePath(const std::u16string& recordPath) {
    // A path shorter than three characters is replaced as a whole.
    const std::size_t keep = recordPath.size() >= 3 ? recordPath.size() - 3 : 0;
    return recordPath.substr(0, keep) + u"xyp";
}

} // namespace slatepen
