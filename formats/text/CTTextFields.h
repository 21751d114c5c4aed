// White-space separated fields of one line, read in order as a stream reads them: a field that cannot be
// read leaves its target as it was, and so do all fields after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hvutil/TextUtil.h"

// The line is held as a view, not copied, so the text behind it must stay alive and unchanged
// while fields are being read.
class CTFields {
public:
    explicit CTFields(std::string_view line) : m_line(line) {}

    bool Word(std::string& out) {
        std::string_view word;
        if (!Next(word)) return false;
        out.assign(word);
        return true;
    }
    // Reads 64 bits wide and clamps to the 32-bit range, so that 3000000000 is stored as
    // 2147483647 instead of wrapping to a negative number.
    bool Int(std::int32_t& out) {
        std::int64_t value = 0;
        if (!Int64(value)) return false;
        out = static_cast<std::int32_t>(value < INT32_MIN   ? INT32_MIN
                                        : value > INT32_MAX ? INT32_MAX
                                                            : value);
        return true;
    }
    bool Int64(std::int64_t& out) { return Number(out); }
    bool Real(double& out) { return Number(out); }

private:
    // ScanNumber returns how many characters it used, and 0 stands for no number. The position
    // moves past just those characters, so the next field starts right after the number even
    // without a blank between.
    template <class T> bool Number(T& out) {
        if (m_failed) return false;
        Skip();
        T value{};
        const std::size_t used = hv::ScanNumber(m_line.substr(m_pos), value);
        if (used == 0) {
            m_failed = true;
            return false;
        }
        m_pos += used;
        out = value;
        return true;
    }
    // The word is a view into the line. Finding nothing but blanks up to the end sets m_failed,
    // which makes later reads fail too.
    bool Next(std::string_view& word) {
        if (m_failed) return false;
        Skip();
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && !IsBlank(m_line[m_pos]))
            ++m_pos;
        if (m_pos == start) {
            m_failed = true;
            return false;
        }
        word = m_line.substr(start, m_pos - start);
        return true;
    }
    static bool IsBlank(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }
    void Skip() {
        while (m_pos < m_line.size() && IsBlank(m_line[m_pos]))
            ++m_pos;
    }

    std::string_view m_line;
    std::size_t m_pos = 0;
    bool m_failed = false;
};
