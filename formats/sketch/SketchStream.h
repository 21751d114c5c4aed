// The byte source of the sketch readers: a seekable view of bytes in memory (a whole sketch, or one record's
// payload) with the end-of-data and failure flags of a standard stream. A read that runs into the end sets
// the end flag; a number that cannot be read in the text form sets the failure flag.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/sketch/ffBinaryError.h"

inline constexpr const char* kSketchUnexpectedEnd = "Unexpected end of file.";

class SketchStream {
public:
    explicit SketchStream(std::string_view data) : m_data(data) {}

    // The next byte (0 to 255), or -1 with the end flag set.
    int Get() {
        if (m_pos >= m_data.size()) {
            m_eof = true;
            return -1;
        }
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    // The next byte without taking it, or -1 with the end flag set.
    int Peek() {
        if (m_pos >= m_data.size()) {
            m_eof = true;
            return -1;
        }
        return static_cast<unsigned char>(m_data[m_pos]);
    }
    void Unget() {
        if (m_pos > 0) --m_pos;
    }
    // Up to `count` bytes; fewer set the end flag.
    std::string_view Read(std::size_t count) {
        const std::size_t n = count < Remaining() ? count : Remaining();
        const std::string_view part = m_data.substr(m_pos, n);
        m_pos += n;
        if (n < count) m_eof = true;
        return part;
    }
    std::size_t Remaining() const { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }
    std::size_t Tell() const { return m_pos; }
    void Seek(std::size_t pos) { m_pos = pos < m_data.size() ? pos : m_data.size(); }
    bool Eof() const { return m_eof; }
    bool Failed() const { return m_failed; }
    void SetFailed() { m_failed = true; }
    // Neither flag: the end is no longer reached, and the stream may be read again.
    bool Good() const { return !m_eof && !m_failed; }
    std::string_view Rest() const { return m_data.substr(m_pos < m_data.size() ? m_pos : m_data.size()); }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
};
