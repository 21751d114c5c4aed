/*
 * Turns counts, strings, marks and class versions into bytes and back, all through the virtual
 * Write and Read of the concrete stream. Strings and marks are built on counts, so a change to the
 * count form changes both. Nothing is rewound here: the reader must make the same calls in the
 * same order as the writer, and after a failure the stream stays where it stopped. The memory
 * stream at the end keeps its bytes in one string with a read position.
 */
#include "hvutil/hvArchive.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint8_t kLongForm = 0xFF;
constexpr std::uint16_t kLongerForm = 0xFFFF;
constexpr char kMarkByte = '$';
// Strings whose stream cannot tell its size are read in steps of this size, so that a bogus length costs at
// most one step of memory beyond the bytes that really arrive.
constexpr std::size_t kStringStep = 64 * 1024;

[[noreturn]] void ThrowMarkError(std::string_view name) {
    std::string text = "Stream read error (at mark \"";
    text.append(name);
    text += "\")";
    throw std::runtime_error(text);
}

} // namespace

// For example, 200 gives C8, 300 gives FF 2C 01 and 65534 gives FF FF FF FE FF 00 00.
void hvArchive::WriteCount(std::uint32_t value) {
    std::uint8_t bytes[7];
    std::size_t n = 0;
    if (value < kLongForm) {
        bytes[n++] = static_cast<std::uint8_t>(value);
    } else {
        bytes[n++] = kLongForm;
        // 0xFFFF in the 16-bit field announces the 32-bit form, so it cannot stand for a value
        // there. 0xFFFE goes the long way too, though ReadCount would accept it in the short form.
        if (value < 0xFFFEu) {
            bytes[n++] = static_cast<std::uint8_t>(value & 0xFF);
            bytes[n++] = static_cast<std::uint8_t>(value >> 8);
        } else {
            bytes[n++] = 0xFF;
            bytes[n++] = 0xFF;
            for (int shift = 0; shift < 32; shift += 8)
                bytes[n++] = static_cast<std::uint8_t>((value >> shift) & 0xFF);
        }
    }
    Write(bytes, n);
}

// Forms longer than needed are accepted: FF 05 00 gives 5 with `consumed` 3. If a Read throws,
// `consumed` is left untouched.
std::uint32_t hvArchive::ReadCount(std::size_t* consumed) {
    std::uint8_t first = 0;
    Read(&first, 1);
    if (first != kLongForm) {
        if (consumed) *consumed = 1;
        return first;
    }
    std::uint8_t b16[2] = {};
    Read(b16, 2);
    const std::uint16_t v16 = static_cast<std::uint16_t>(b16[0] | (b16[1] << 8));
    if (v16 != kLongerForm) {
        if (consumed) *consumed = 3;
        return v16;
    }
    std::uint8_t b32[4] = {};
    Read(b32, 4);
    if (consumed) *consumed = 7;
    return static_cast<std::uint32_t>(b32[0]) | (static_cast<std::uint32_t>(b32[1]) << 8) |
           (static_cast<std::uint32_t>(b32[2]) << 16) | (static_cast<std::uint32_t>(b32[3]) << 24);
}

void hvArchive::WriteString(std::string_view text) {
    if (text.size() > 0xFFFFFFFFu) throw std::length_error("String too long for the archive stream");
    WriteCount(static_cast<std::uint32_t>(text.size()));
    if (!text.empty()) Write(text.data(), text.size());
}

void hvArchive::ReadString(std::string& text) {
    const std::uint64_t length = ReadCount();
    // When the stream cannot tell its size this check is skipped, and an excessive length shows
    // only when Read fails in the loop below, with `text` already partly filled.
    if (const auto remaining = RemainingBytes(); remaining && length > *remaining) {
        throw std::runtime_error("Stream read error (string of " + std::to_string(length) + " bytes, " +
                                 std::to_string(*remaining) + " left)");
    }
    text.clear();
    std::size_t done = 0;
    while (done < length) {
        // A length of 150000 is read in steps of 65536, 65536 and 18928 bytes.
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kStringStep));
        text.resize(done + step);
        Read(text.data() + done, step);
        done += step;
    }
}

void hvArchive::Mark(std::string_view name) {
    if (IsWriting()) {
        const char mark = kMarkByte;
        Write(&mark, 1);
        WriteString(name);
        return;
    }
    char mark = 0;
    Read(&mark, 1);
    // A length other than the name's is a mismatch already; its bytes need not be read.
    const std::uint32_t length = ReadCount();
    if (mark != kMarkByte || length != name.size()) ThrowMarkError(name);
    std::string read(name.size(), '\0');
    if (!read.empty()) Read(read.data(), read.size());
    if (read != name) ThrowMarkError(name);
}

int hvArchive::SetClassVersion(const std::string& key, std::uint8_t version) {
    if (IsReading())
        Read(&version, 1);
    else
        Write(&version, 1);
    m_classVersions[key] = version;
    return version;
}

int hvArchive::GetClassVersion(const std::string& key) const {
    auto it = m_classVersions.find(key);
    // The result is an int so that -1 stays distinct from a recorded version 255.
    return it == m_classVersions.end() ? -1 : it->second;
}

void hvMemoryArchive::Write(const void* data, std::size_t count) {
    m_bytes.append(static_cast<const char*>(data), count);
}

void hvMemoryArchive::Read(void* data, std::size_t count) {
    // Noted before the bounds check, so that a refused read counts as well.
    m_largestRead = std::max(m_largestRead, count);
    // m_pos never passes the size, so this subtraction cannot wrap, whereas m_pos + count could.
    if (count > m_bytes.size() - m_pos) throw std::out_of_range("short read");
    if (count) std::memcpy(data, m_bytes.data() + m_pos, count);
    m_pos += count;
}

std::optional<std::uint64_t> hvMemoryArchive::RemainingBytes() const {
    if (!m_knowsSize) return std::nullopt;
    return m_bytes.size() - m_pos;
}
