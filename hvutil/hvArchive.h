// The binary archive stream through which objects serialise themselves: variable-length counts,
// length-prefixed strings and named marks over the raw byte moves of a concrete stream.
//
// Wire format (little-endian): a count 0-254 is one byte; 255-65533 is 0xFF and a 16-bit value; 65534 and
// above is 0xFF, 0xFFFF and a 32-bit value. A string is its length as a count, then its bytes. A mark is '$'
// followed by its name as a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class hvArchive {
public:
    // Bits of the mode word.
    static constexpr unsigned kReading = 1;
    static constexpr unsigned kWriting = 2;

    explicit hvArchive(unsigned mode) : m_mode(mode) {}
    virtual ~hvArchive() = default;

    hvArchive(const hvArchive&) = delete;
    hvArchive& operator=(const hvArchive&) = delete;

    // Raw byte moves, supplied by the concrete stream. Read must deliver exactly `count` bytes or report the
    // failure itself (by throwing).
    virtual void Write(const void* data, std::size_t count) = 0;
    virtual void Read(void* data, std::size_t count) = 0;

    // Bytes still available for reading, or nullopt when the stream cannot tell. Lengths read from the stream
    // are checked against it before anything is allocated.
    virtual std::optional<std::uint64_t> RemainingBytes() const { return std::nullopt; }

    unsigned Mode() const { return m_mode; }
    bool IsReading() const { return (m_mode & kReading) != 0; }
    bool IsWriting() const { return (m_mode & kWriting) != 0; }

    // Writes `value` in the shortest form (65534 and 65535 take the 7-byte form).
    void WriteCount(std::uint32_t value);
    // Reads a count in any of the three forms; `consumed` receives the number of bytes read (1, 3 or 7).
    std::uint32_t ReadCount(std::size_t* consumed = nullptr);

    void WriteString(std::string_view text);
    // Reads a length-prefixed string into `text`. A length beyond the bytes the stream still holds throws
    // std::runtime_error ("Stream read error (...)") before anything is allocated.
    void ReadString(std::string& text);

    // Writing: writes '$' and the name. Reading: checks that '$' and exactly this name follow; a mismatch
    // throws std::runtime_error "Stream read error (at mark \"name\")".
    void Mark(std::string_view name);

    // The version byte of a class: reading takes it from the stream, writing writes the given one; either
    // way it is recorded under the key and returned.
    int SetClassVersion(const std::string& key, std::uint8_t version);
    // The recorded version of a class, -1 when none.
    int GetClassVersion(const std::string& key) const;

protected:
    unsigned m_mode;
    std::map<std::string, std::uint8_t> m_classVersions;
};

// An archive over bytes in memory: writing appends to them, reading takes them in order. A read beyond the
// end throws std::out_of_range ("short read"). With `knowsSize` false the remaining length is hidden, as a
// stream over a pipe would hide it.
class hvMemoryArchive : public hvArchive {
public:
    explicit hvMemoryArchive(unsigned mode, std::string bytes = {}, bool knowsSize = true)
        : hvArchive(mode), m_bytes(std::move(bytes)), m_knowsSize(knowsSize) {}
    hvMemoryArchive(unsigned mode, const void* data, std::size_t size, bool knowsSize = true)
        : hvMemoryArchive(mode, std::string(static_cast<const char*>(data), size), knowsSize) {}

    void Write(const void* data, std::size_t count) override;
    void Read(void* data, std::size_t count) override;
    std::optional<std::uint64_t> RemainingBytes() const override;

    const std::string& Bytes() const { return m_bytes; }
    std::size_t Position() const { return m_pos; }
    // The largest single read so far (a reader must not ask for more than the data holds).
    std::size_t LargestRead() const { return m_largestRead; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
    bool m_knowsSize;
    std::size_t m_largestRead = 0;
};
