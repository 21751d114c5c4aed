// A writer of bit fields of any width into a growing byte string, most significant bit first: plain n-bit
// fields, a variable-length unsigned number with a unary width prefix, byte strings, six-bit texts and the
// compact forms of bit sets and optional integer ranges. The canonical code is built with it.
#pragma once

#include <cstdint>
#include <vector>

class mkSet;

// A byte string with the number of bits used in its last byte (0 to 8; stored modulo 8).
struct mkBitString {
    std::vector<std::uint8_t> bytes;
    int tail = 0;
};

class mkStreamPacker_Base {
public:
    virtual bool IsPacker() const = 0;
    virtual int GetBitPosition() const = 0;

protected:
    ~mkStreamPacker_Base() = default;

    std::int32_t m_bitCount = 0;
    std::uint8_t m_current = 0;
};

class mkStreamPacker final : public mkStreamPacker_Base {
public:
    mkStreamPacker() = default;
    mkStreamPacker(const mkStreamPacker&) = default;
    mkStreamPacker& operator=(const mkStreamPacker&) = default;

    bool IsPacker() const override { return true; }
    int GetBitPosition() const override { return m_bitCount; }

    // The low n bits of value (n from 0 to 8); bits above n are dropped.
    void WriteBits(int n, std::uint8_t value);
    void WriteBits16(int n, std::uint16_t value);
    void WriteBits32(int n, std::uint32_t value);
    void WriteBit(bool flag) { WriteBits(1, flag ? 1 : 0); }
    // nbits / 8 whole bytes, then the top nbits % 8 bits of the next byte.
    void WriteBitRun(int nbits, const std::uint8_t* bytes);
    // The four bytes of a 32-bit value in their order in memory.
    void WriteRaw32(const void* p);
    // value in mkBitsNeeded(max) bits.
    void WriteBounded(std::uint32_t value, std::uint32_t max);
    // k zero bits, a one bit and the value in the k-th width (see the .cpp); returns the bits written.
    int WriteVarUInt(std::uint32_t value, std::uint32_t initMax, int step);
    // The count as a variable-length number (initMax 0 means 31, step 0 means 3), then the bytes.
    void WriteByteString(const std::uint8_t* data, int count, std::uint32_t initMax = 31, int step = 3);
    // The count, then each character c in 6 bits as (c & 0x7F) - 0x20 (space to underscore).
    void WriteText6(const char* chars, int count, std::uint32_t initMax = 31, int step = 3);
    // The bytes as a byte string, then the tail in 3 bits.
    void WriteBitString(const mkBitString& bs, std::uint32_t initMax = 31, int step = 3);
    // Finishes the other packer and appends exactly its bits.
    void WritePacker(mkStreamPacker& other);
    // Moves the bit count up to the next multiple of 8 (zero bits).
    void AlignToByte();
    // Appends the current byte when some bit has been written; the current byte becomes 0.
    void FlushByte();
    // Appends the last byte; later calls do nothing.
    void Finish();
    bool IsFinished() const { return m_finished; }
    const std::vector<std::uint8_t>& DataAsVector(bool finish = true);
    // The completed bytes (all of them once finished).
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The bytes and the bits used in the last byte (1 to 8; 0 when empty); finishes the packer.
    mkBitString TakeBitString();

private:
    std::vector<std::uint8_t> m_bytes;
    bool m_finished = false;
};

// The number of significant bits of x, at least 1.
int mkBitsNeeded(std::uint32_t x);
// The set form: n > 0 says a reader knows the size to be n, 0 stores the set's size, n < 0 stores the
// smallest size that holds the members.
void mkPackSet(mkStreamPacker& p, const mkSet& s, int n, bool sizeFirst);
// One bit (the low value is defined), then low and high as variable-length numbers.
void mkPackRange(mkStreamPacker& p, const std::int32_t range[2], std::uint32_t loMax, int loStep,
                 std::uint32_t hiMax, int hiStep);
int mkPopCount32(std::uint32_t x);
