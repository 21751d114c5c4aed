#include "slatepen/SideFile.h"

#include <algorithm>

#include "slatepen/DrawState.h"

namespace slatepen {
namespace {

std::size_t CharAt(std::string_view s, std::size_t i) {
    return std::max<std::size_t>(CharacterBytes(s.substr(i)), 1);
}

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
        }
        out.append(line.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

std::string EncodeSideFile(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = CharAt(text, i);
            const char c = text[i];
            if (n == 1 && (c == '\n' || c == '\r' || c == '\\')) {
                out.push_back('\\');
                out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
            } else {
                out.append(text, i, n);
            }
            i += n;
        }
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> DecodeSideFile(std::string_view bytes) {
    // A line feed is never part of a double-byte character, so the lines are found byte by byte.
    std::vector<std::string> lines;
    std::size_t start = 0;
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
    const std::size_t keep = recordPath.size() >= 3 ? recordPath.size() - 3 : 0;
    return recordPath.substr(0, keep) + u"xyp";
}

} // namespace slatepen
